/*
 * Tests the life cycle of a TWrenForm through CountingForm, a subclass that counts its hook calls
 * and can refuse a close or throw from its pre-release hook. The release step runs the pre-release
 * hook and saves the form's state to the INI file. The tests show it is triggered by a close query
 * or a close, succeeds at most once per form, is skipped while the application is still
 * initializing, and sends errors raised inside Qt event handling to the top-level handler. Other
 * tests cover late initialization, the main form's caption, warnings raised while saving, and
 * dropped files. FormBaseTest tracks every form through a QPointer and frees the survivors in
 * TearDown.
 */
#include "support_FrameTest.h"

#include "WrenVcl.Common.ExeVersion.h"
#include "WrenVcl.Visual.AppDataForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace WrenVcl;
using WrenCore::TAppDataCore;
using WrenTest::Q;

class CountingForm : public TWrenForm {
public:
    // FDestroys refers to the fixture's counter, so the count can still be read after the form is
    // deleted. The object name MainForm becomes the INI section, and chkTrim becomes the key the
    // tests look for.
    CountingForm(WrenCore::TAutoState state, int& destroys)
        : TWrenForm(nullptr, state), FDestroys(destroys) {
        setObjectName(QStringLiteral("MainForm"));
        chkTrim = new QCheckBox(this);
        chkTrim->setObjectName(QStringLiteral("chkTrim"));
    }

    void FormPostInitialize() override { ++PostInits; }
    // The count is taken before the throw, so a failed attempt counts too; the retry tests rely on
    // this to see PreReleases reach 2.
    void FormPreRelease() override {
        ++PreReleases;
        if (FailPreRelease)
            throw WrenCore::Exception(u"pre-release failed");
    }
    // Counts the save, then lets the base class write the INI data, so a test can see both the
    // count and the file.
    void SaveForm() override {
        ++Saves;
        TWrenForm::SaveForm();
    }

    int PostInits = 0, PreReleases = 0, Saves = 0;
    // RefuseClose vetoes FormCloseQuery, and FailPreRelease makes FormPreRelease throw until it is
    // cleared again.
    bool RefuseClose = false, FailPreRelease = false;
    QCheckBox* chkTrim;

protected:
    void FormCloseQuery(bool& CanClose) override { CanClose = !RefuseClose; }
    // Counted through the reference because the form no longer exists by the time the test reads
    // the number.
    void FormDestroy() override { ++FDestroys; }

private:
    int& FDestroys;
};

class FormBaseTest : public WrenTest::FrameTest {
protected:
    // Each form is recorded so that TearDown can free whatever a test left alive.
    CountingForm* NewForm(WrenCore::TAutoState state) {
        auto* form = new CountingForm(state, Destroys);
        Forms.push_back(form);
        return form;
    }
    // A QPointer turns null once its form has been deleted, by FreeForm or by WA_DeleteOnClose.
    // Only live forms are freed here, and none is freed twice.
    void TearDown() override {
        for (const QPointer<CountingForm>& form : Forms)
            if (form)
                TWrenForm::FreeForm(form);
        FrameTest::TearDown();
    }

    int Destroys = 0;
    std::vector<QPointer<CountingForm>> Forms;
};

// A refused close already runs the release, including the pre-release hook and the save. The later
// accepted close and FreeForm do not repeat it; FreeForm only destroys the form.
TEST_F(FormBaseTest, ReleaseRunsOnceAcrossCloseQueryCloseAndDestroy) {
    TAppDataCore::EndInitialization();
    CountingForm* form = NewForm(WrenCore::asFull);
    form->show();
    form->chkTrim->setChecked(true);

    // A refused close has released the form all the same.
    form->RefuseClose = true;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->PreReleases, 1);
    EXPECT_EQ(form->Saves, 1);
    EXPECT_TRUE(form->Released());
    // The form's object name heads the section and the checked box is stored as 1; the lines end
    // in CRLF.
    EXPECT_NE(IniText().find("[MainForm]\r\nWindowState=0\r\n"), std::string::npos);
    EXPECT_NE(IniText().find("chkTrim=1\r\n"), std::string::npos);

    form->RefuseClose = false;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    TWrenForm::FreeForm(form);
    EXPECT_EQ(Destroys, 1);

    // A form freed on close: the close releases it, the deferred delete only destroys it.
    CountingForm* closing = NewForm(WrenCore::asPosOnly);
    // WA_DeleteOnClose makes close() post a deferred delete. Sending the posted DeferredDelete
    // events runs it at once, so the QPointer in Forms becomes null.
    closing->setAttribute(Qt::WA_DeleteOnClose);
    closing->show();
    closing->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Forms.back().isNull());
    EXPECT_EQ(Destroys, 2);
    // Frame.Errors gathers the errors that reach the top-level handler, and none were raised here.
    EXPECT_TRUE(Frame.Errors.empty());
}

TEST_F(FormBaseTest, WhatTheReleaseStepSaves) {
    TAppDataCore::EndInitialization();
    // asNone and asUndefined still run the pre-release hook but save nothing.
    for (WrenCore::TAutoState state : {WrenCore::asNone, WrenCore::asUndefined}) {
        CountingForm* form = NewForm(state);
        EXPECT_TRUE(form->CloseQuery());
        EXPECT_EQ(form->PreReleases, 1);
        EXPECT_EQ(form->Saves, 0) << "never saved with AutoState " << state;
    }
    // Neither form wrote anything, so the INI text is still empty.
    EXPECT_EQ(IniText(), "");

    // An error in the pre-release step reaches the caller, and the form's states are saved all
    // the same; the release has not happened, so the next trigger runs it again.
    CountingForm* failing = NewForm(WrenCore::asFull);
    failing->FailPreRelease = true;
    // Called directly, CloseQuery lets the exception out to the caller, unlike close() below.
    EXPECT_THROW(failing->CloseQuery(), WrenCore::Exception);
    EXPECT_FALSE(failing->Released());
    EXPECT_EQ(failing->Saves, 1);
    failing->FailPreRelease = false;
    EXPECT_TRUE(failing->CloseQuery());
    EXPECT_TRUE(failing->Released());
    EXPECT_EQ(failing->PreReleases, 2);
    EXPECT_TRUE(failing->CloseQuery());
    EXPECT_EQ(failing->PreReleases, 2) << "once it succeeded, the release never runs again";

    // Inside Qt's event handling the error goes to the top-level handler.
    CountingForm* viaClose = NewForm(WrenCore::asNone);
    viaClose->FailPreRelease = true;
    viaClose->show();
    EXPECT_FALSE(viaClose->close());
    ASSERT_EQ(Frame.Errors.size(), 1u);
    EXPECT_EQ(Frame.Errors[0], u"pre-release failed");
    EXPECT_TRUE(viaClose->isVisible()) << "a failed release keeps the window";
    viaClose->FailPreRelease = false;
    EXPECT_TRUE(viaClose->close());
    // The failed first attempt also counted, so the successful second one makes 2.
    EXPECT_EQ(viaClose->PreReleases, 2);
}

// Without EndInitialization the application is still initializing. Closing the main form therefore
// skips the release entirely, and no INI file is created.
TEST_F(FormBaseTest, NothingIsSavedWhileInitializing) {
    CountingForm* form = NewForm(WrenCore::asFull);
    // Frame.Main marks this form as the application's main form.
    Frame.Main = form;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(form->PreReleases, 0);
    EXPECT_FALSE(form->Released());
    TWrenForm::FreeForm(form);
    EXPECT_EQ(Destroys, 1);
    EXPECT_FALSE(Exists(WrenCore::Utf16ToUtf8(TAppDataCore::IniFile())));

    // On the developer's machine a save in that state says so.
    WriteBytes(Path("app/RunningHome"), "");
    CountingForm* main = NewForm(WrenCore::asFull);
    Frame.Main = main;
    main->SaveForm();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Last().Text, u"Closing application while still initializing!");
    EXPECT_FALSE(Exists(WrenCore::Utf16ToUtf8(TAppDataCore::IniFile())));
}

TEST_F(FormBaseTest, LateInitializationEndsTheInitializingPhase) {
    CountingForm* form = NewForm(WrenCore::asFull);
    Frame.Main = form;
    // PostInitialize only posts the work. processEvents delivers it, which calls
    // FormPostInitialize once and ends initialization.
    TWrenForm::PostInitialize(form);
    EXPECT_TRUE(TAppDataCore::Initializing()) << "posted, not yet handled";
    QCoreApplication::processEvents();
    EXPECT_FALSE(TAppDataCore::Initializing());
    EXPECT_EQ(form->PostInits, 1);

    // The caption of the main form, whichever form sets it.
    CountingForm* other = NewForm(WrenCore::asNone);
    // The caption lands on Frame.Main even though another form sets it. The text follows the fixed
    // title and version after " - ".
    other->MainFormCaption(u"Initializing form X");
    EXPECT_EQ(form->windowTitle(),
              Q(u"Wren Snipcase " + GetVersionInfoV() + u" - Initializing form X"));
    // An empty text leaves only the title and version, without the separator.
    other->MainFormCaption(u"");
    EXPECT_EQ(form->windowTitle(), Q(u"Wren Snipcase " + GetVersionInfoV()));
    Frame.Main = nullptr;
    // With no main form the call changes nothing.
    other->MainFormCaption(u"ignored");
    EXPECT_EQ(form->windowTitle(), Q(u"Wren Snipcase " + GetVersionInfoV()));
}

// Saving walks the controls first: the radio button whose TabStop is true but which is unchecked
// gives a warning naming it and its parent panel. Writing the INI file then fails because a folder
// holds its path.
TEST_F(FormBaseTest, SaveWarnings) {
    TAppDataCore::EndInitialization();
    CountingForm* form = NewForm(WrenCore::asFull);
    // The unnamed group box sits between the form and the panel, and the warning names only the
    // panel.
    auto* group = new QGroupBox(form);
    auto* panel = new QWidget(group);
    panel->setObjectName(QStringLiteral("pnlHints"));
    auto* radio = new QRadioButton(panel);
    radio->setObjectName(QStringLiteral("radHintsOff"));
    radio->setProperty("TabStop", true);

    // The INI file's place is taken by a folder: the save fails and is logged.
    MakeFolder(WrenCore::Utf16ToUtf8(TAppDataCore::IniFile()));
    form->SaveForm();
    const std::vector<std::u16string> warnings = LogLines(WrenCore::lvWarnings);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], u"radHintsOff on pnlHints has TabStop=True but is not Checked!");
    EXPECT_EQ(warnings[1], u"Cannot save INI file: " + TAppDataCore::IniFile());
}

// When two local files are dropped, the caption becomes the path of the second, last one.
TEST_F(FormBaseTest, DroppedFilesEndInTheCaption) {
    CountingForm* form = NewForm(WrenCore::asNone);
    form->setAcceptDrops(true);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/two.txt"))});
    // Qt delivers a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "local files are accepted";
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &drop);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("/tmp/two.txt"));
    EXPECT_TRUE(drop.isAccepted());
}

// A drop on a child control splits by content. Files go to the form, which sets the caption and
// leaves the memo's text unchanged even though the data also carries text. Plain text still
// reaches the memo.
TEST_F(FormBaseTest, FilesDroppedOnAControlAreTheFormsTextStaysTheControls) {
    CountingForm* form = NewForm(WrenCore::asNone);
    auto* memo = new QPlainTextEdit(form);
    form->setCentralWidget(memo);
    form->setAcceptDrops(true);
    form->show();
    // Both events are sent to the viewport, the widget inside a QPlainTextEdit that handles drag
    // and drop. The lambda returns whether the drop was accepted.
    const auto dropOnMemo = [memo](const QMimeData& data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(memo->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(memo->viewport(), &drop);
        return drop.isAccepted();
    };
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt"))});
    // The URL is also given as text, so the empty memo afterwards shows that it was not inserted.
    file.setText(QStringLiteral("file:///tmp/one.txt"));
    EXPECT_TRUE(dropOnMemo(file));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("/tmp/one.txt"));
    EXPECT_EQ(memo->toPlainText(), QString());

    QMimeData text;
    text.setText(QStringLiteral("words"));
    // Text without URLs is left to the memo, and the caption keeps the earlier path.
    dropOnMemo(text);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("words"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("/tmp/one.txt"));
}

} // namespace
