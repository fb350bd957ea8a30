// The categories folder changed by other programs (a sync engine bringing another machine's
// captures): the pad follows its file, a list changed elsewhere changes the buttons only, and a
// first start in a folder filled by a sync engine uses what is there.
#include "CategoryButton.h"
#include "CategoryFolder.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.LogTypes.h"
#include "WrenCore.TextFile.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.Memo.h"
#include "support_MainFormTest.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Snipcase::TCategoryButton;
using WrenCore::U16;
using WrenCore::U8;

class MainFormCategoryFolderTest : public WrenTest::MainFormTest {
protected:
    // What a sync engine does: the new content goes to a temporary file that is renamed over the
    // category's file.
    void ReplaceElsewhere(const std::string& name, const std::string& bytes) {
        const std::string temporary = CategoryPath(".syncthing." + name + ".tmp");
        WriteBytes(temporary, bytes);
        std::filesystem::rename(temporary, CategoryPath(name));
    }
    std::vector<std::string> FilesLike(const std::string& part) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(CategoryPath("")))
            if (entry.path().filename().string().find(part) != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (TCategoryButton* button : Form->CategoryButtons())
            captions.push_back(button->text().toStdString());
        return captions;
    }
    std::string Pad() const { return U8(Form->mmoClipboard->Text()); }
    // The text the pad shows for a file: decoded, every break CR LF.
    static std::u16string ShownAsPad(const std::string& bytes) {
        const std::u16string text = WrenCore::DecodeTextBytes(bytes);
        std::u16string shown;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
                shown += u'\r';
            shown += text[i];
        }
        return shown;
    }
    // A first run whose monitoring does not start by itself, so that the greeting shows.
    void StartFirstRunWithoutMonitoring() {
        Form = new Snipcase::TMainForm;
        Form->setAttribute(Qt::WA_DeleteOnClose);
        Frame.Main = Form;
        Form->SetAutoState(WrenCore::asFull);
        Form->LoadForm();
        Form->chkAutoMonitor->setChecked(false);
        Form->show();
        WrenVcl::TWrenForm::PostInitialize(Form);
        QCoreApplication::sendPostedEvents(Form, WrenVcl::TWrenForm::PostInitializeEvent);
        ASSERT_FALSE(Form->Monitoring());
    }
    // A file arriving from another machine after the greeting (and, when StartMonitoring, the
    // start of monitoring that empties the pad) is shown and captured into, with no conflict file.
    void ExpectAFileFromElsewhereFollowedAfterTheGreeting(bool StartMonitoring) {
        ASSERT_EQ(Form->mmoClipboard->Text(), Snipcase::WelcomeText);
        if (StartMonitoring) {
            Form->StartMonitoring();
            ASSERT_EQ(Pad(), "");
        }
        EXPECT_FALSE(Form->PadHasOwnEdits());
        ReplaceElsewhere("Main category.txt", "[Main category]\r\nfrom A\r\n");
        Form->OnCategoryFolderChanged();
        EXPECT_EQ(Pad(), "[Main category]\r\nfrom A\r\n");

        Form->StartMonitoring();
        Copy(u"from B");
        EXPECT_EQ(ReadCategory("Main category.txt"), "[Main category]\r\nfrom A\r\nfrom B\r\n");
        EXPECT_TRUE(FilesLike("(conflict ").empty());
    }
    void StartWithMainAndOther() {
        WriteBytes(CategoryPath("Categories.list"), "Main\r\nOther\r\n");
        WriteBytes(CategoryPath("Main.txt"), "[Main]\r\nold\r\n");
        Clipboard.CopyText(u"first");
        StartForm();
        ASSERT_TRUE(Form->Monitoring());
        ASSERT_EQ(Pad(), "[Main]\r\nold\r\nfirst\r\n");
    }
};

TEST_F(MainFormCategoryFolderTest, APadWithoutEditsShowsItsFileAsChangedElsewhere) {
    StartWithMainAndOther();
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"lines added at the end", "[Main]\r\nold\r\nfirst\r\nfrom B\r\nand more\r\n"},
        {"rewritten", "[Main]\r\nmerged\r\nfirst\r\n"},
        {"LF breaks, no final break", "one\ntwo"},
        {"non-ASCII with a mark", "\xEF\xBB\xBF[Main]\r\ncaf\xC3\xA9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceElsewhere("Main.txt", c.bytes);
        Form->OnCategoryFolderChanged();
        EXPECT_EQ(Form->mmoClipboard->Text(), ShownAsPad(c.bytes));
        EXPECT_FALSE(Form->PadHasOwnEdits());
        EXPECT_TRUE(FilesLike("(conflict ").empty());
    }
    // Lines from elsewhere are not captures: the counter did not move, and the next capture goes
    // on at the end of the file as it is now.
    EXPECT_EQ(Form->TotalCollectedItems(), 1);
    Copy(u"second");
    EXPECT_EQ(ReadCategory("Main.txt"), "\xEF\xBB\xBF[Main]\r\ncaf\xC3\xA9\r\nsecond\r\n");
}

TEST_F(MainFormCategoryFolderTest, EditsOfThePadGoToAConflictFileOnceAndCapturesGoOnIntoTheFile) {
    StartWithMainAndOther();
    Form->mmoClipboard->SetText(u"mine\r\n");
    ReplaceElsewhere("Main.txt", "theirs\r\n");
    Form->OnCategoryFolderChanged();

    const std::vector<std::string> conflicts = FilesLike("(conflict ");
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(ReadCategory(conflicts[0]), "mine\r\n");
    EXPECT_EQ(Pad(), "theirs\r\n");
    EXPECT_FALSE(Form->PadHasOwnEdits());
    EXPECT_NE(Form->StatusText().find(U16(conflicts[0])), std::u16string::npos)
        << U8(Form->StatusText());

    // Nothing sticks to the conflict file: captures, a later change elsewhere and the exit save
    // all go to the category's file.
    Copy(u"second");
    ReplaceElsewhere("Main.txt", "theirs\r\nsecond\r\nfrom B\r\n");
    Form->OnCategoryFolderChanged();
    Copy(u"third");
    CloseForm();
    EXPECT_EQ(ReadCategory("Main.txt"), "theirs\r\nsecond\r\nfrom B\r\nthird\r\n");
    EXPECT_EQ(FilesLike("(conflict "), conflicts);
    EXPECT_EQ(ReadCategory(conflicts[0]), "mine\r\n");
}

TEST_F(MainFormCategoryFolderTest, TheViewStaysAtTheEndOrOnTheCaretsLine) {
    std::string many = "[Main]\r\n";
    for (int i = 0; i < 300; ++i)
        many += "line " + std::to_string(i) + "\r\n";
    WriteBytes(CategoryPath("Categories.list"), "Main\r\n");
    WriteBytes(CategoryPath("Main.txt"), many);
    StartForm();
    WrenVcl::TTesselMemo* pad = Form->mmoClipboard;
    QScrollBar* bar = pad->verticalScrollBar();
    ASSERT_EQ(bar->value(), bar->maximum());

    ReplaceElsewhere("Main.txt", many + "from B\r\n");
    Form->OnCategoryFolderChanged();
    EXPECT_EQ(bar->value(), bar->maximum()) << "at the end, it stays at the end";

    pad->MoveCaretToChar(pad->LineToCharNo(40));
    pad->EnsureCaretVisible();
    ASSERT_LT(bar->value(), bar->maximum());
    ReplaceElsewhere("Main.txt", many + "from B\r\nagain\r\n");
    Form->OnCategoryFolderChanged();
    EXPECT_EQ(pad->CurrentLine(), 40);
    EXPECT_LT(bar->value(), bar->maximum());
}

// A first run on a second machine: the greeting, and the empty pad that replaces it when
// monitoring starts, are the program's, so a file arriving from the other machine is shown and
// captured into, with no conflict file.
TEST_F(MainFormCategoryFolderTest, TheGreetingIsNoEditOfTheUser) {
    StartFirstRunWithoutMonitoring();
    ExpectAFileFromElsewhereFollowedAfterTheGreeting(false);
}

TEST_F(MainFormCategoryFolderTest, ThePadEmptiedOfTheGreetingIsNoEditOfTheUser) {
    StartFirstRunWithoutMonitoring();
    ExpectAFileFromElsewhereFollowedAfterTheGreeting(true);
}

// The greeting is never written over the file it stands in for, and a file changed between the
// greeting and the start of monitoring is not emptied by it.
TEST_F(MainFormCategoryFolderTest, TheGreetingNeverReachesTheFile) {
    StartFirstRunWithoutMonitoring();
    ASSERT_EQ(Form->mmoClipboard->Text(), Snipcase::WelcomeText);
    ReplaceElsewhere("Main category.txt", "[Main category]\r\nfrom A\r\n");
    Form->actSave->trigger();
    EXPECT_EQ(ReadCategory("Main category.txt"), "[Main category]\r\nfrom A\r\n");
    Form->StartMonitoring();
    EXPECT_EQ(Pad(), "[Main category]\r\nfrom A\r\n");
    CloseForm();
    EXPECT_EQ(ReadCategory("Main category.txt"), "[Main category]\r\nfrom A\r\n");
}

TEST_F(MainFormCategoryFolderTest, AListChangedElsewhereChangesTheButtonsOnly) {
    StartWithMainAndOther();
    Form->CategoryButtons()[0]->click();
    ASSERT_EQ(Form->GetPressedButton()->text(), QStringLiteral("Main"));
    const std::string pad = Pad();

    ReplaceElsewhere("Categories.list", "Other\r\nWork\r\nMain\r\n");
    Form->OnCategoryFolderChanged();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Other", "Work", "Main"}));
    EXPECT_EQ(Form->GetPressedButton()->text(), QStringLiteral("Main"));
    EXPECT_EQ(Pad(), pad);
    EXPECT_EQ(U8(Form->mmoCategories->Text()), "Other\r\nWork\r\nMain\r\n");
    EXPECT_FALSE(Form->btnApplyCateg->isEnabled());
    EXPECT_EQ(ReadCategory("Categories.list"), "Other\r\nWork\r\nMain\r\n") << "not rewritten";
    EXPECT_FALSE(std::filesystem::exists(CategoryPath("Work.txt"))) << "its file comes by itself";

    // The list the user is editing stays; the selected category keeps its button when the other
    // machine's list no longer names it.
    Form->mmoCategories->SetText(u"Other\r\nWork\r\nMain\r\nMine\r\n");
    ReplaceElsewhere("Categories.list", "Other\r\nWork\r\n");
    Form->OnCategoryFolderChanged();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Other", "Work", "Main"}));
    EXPECT_EQ(Form->GetPressedButton()->text(), QStringLiteral("Main"));
    EXPECT_EQ(U8(Form->mmoCategories->Text()), "Other\r\nWork\r\nMain\r\nMine\r\n");
    EXPECT_TRUE(Form->btnApplyCateg->isEnabled());
    Copy(u"still here");
    EXPECT_TRUE(ReadCategory("Main.txt").ends_with("still here\r\n"));
}

// A second machine whose categories folder the sync engine filled before its first start.
TEST_F(MainFormCategoryFolderTest, AFirstStartUsesAFolderFilledBySyncAsItIs) {
    WriteBytes(CategoryPath("Main category.txt"), "[Main category]\r\nfrom A\r\n");
    WriteBytes(CategoryPath("Work.txt"), "[Work]\r\n");
    // A sync conflict copy is merged into its file, not shown as a category.
    WriteBytes(CategoryPath("Main category.sync-conflict-20261217-021500-ABCDEFG.txt"),
               "[Main category]\r\nx\r\n");
    const std::string history = "[Main category]\r\nfrom A\r\nx\r\n";
    WriteBytes(CategoryPath("Main category (conflict 2026-12-17 021500).txt"), "y\r\n");
    WriteBytes(CategoryPath(".syncthing.Work.txt.tmp"), "partial");
    WriteBytes(CategoryPath("~syncthing~Work.txt.tmp"), "partial");
    std::filesystem::create_directories(CategoryPath(".stfolder"));
    std::filesystem::create_directories(CategoryPath(".stversions/old.txt"));
    StartForm();

    EXPECT_EQ(Captions(), (std::vector<std::string>{"Main category", "Work"}));
    EXPECT_EQ(Form->GetPressedButton()->text(), QStringLiteral("Main category"));
    EXPECT_EQ(Pad(), history);
    EXPECT_FALSE(std::filesystem::exists(CategoryPath("Categories.list")));
    EXPECT_FALSE(std::filesystem::exists(CategoryPath("Category 2.txt")));
    EXPECT_TRUE(Frame.Errors.empty());
    Copy(u"from B");
    EXPECT_EQ(ReadCategory("Main category.txt"), history + "from B\r\n");

    // The list arriving later is followed.
    ReplaceElsewhere("Categories.list", "Main category\r\nWork\r\nIdeas\r\n");
    Form->OnCategoryFolderChanged();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Main category", "Work", "Ideas"}));
}

TEST(CategoryFolder, SyncEngineFilesAndConflictCopiesAreNoCategories) {
    struct Case {
        std::u16string_view name;
        bool category;
    } const cases[] = {
        {u"Main category.txt", true},
        {u"Notes 1.2.txt", true},
        {u".txt", false},
        {u"Main category.TXT", false},
        {u"Categories.list", false},
        {u".syncthing.Main category.txt.tmp", false},
        {u"~syncthing~Main category.txt.tmp", false},
        {u".hidden.txt", false},
        {u"Main category.sync-conflict-20261217-021500-ABCDEFG.txt", false},
        {u"Main category (conflicted copy 2026-12-17 021500).txt", false},
        {u"Main category (Ann's conflicted copy 2026-12-17).txt", false},
        {u"Main category (conflict 2026-12-17 021500).txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Snipcase::IsCategoryFileName(c.name), c.category) << U8(c.name);
}

// The real folder watch: a file replaced by rename and a file appended to in place are both
// seen, and a burst of writes is followed while it lasts: a sync engine that keeps writing must
// not keep the look (and the merge of a copy it may delete) waiting.
TEST_F(MainFormCategoryFolderTest, TheWatchedFolderIsFollowedWhileABurstGoesOn) {
    StartWithMainAndOther();
    std::string bytes = "[Main]\r\nold\r\nfirst\r\n";
    bool followed = false;
    for (int i = 0; i < 100 && !followed; ++i) {
        bytes += "burst " + std::to_string(i) + "\r\n";
        ReplaceElsewhere("Main.txt", bytes);
        QTest::qWait(Snipcase::TMainForm::CategoryFolderSettleMs / 4);
        followed = Pad().find("burst ") != std::string::npos;
    }
    EXPECT_TRUE(followed) << Pad();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pad() == bytes; }, 5000)) << Pad();

    // A copy made while a change settles sees it: the text another machine has just added is a
    // duplicate, not captured a second time.
    bytes += "just arrived\r\n";
    ReplaceElsewhere("Main.txt", bytes);
    // Long enough for the watch's event, not for the settled look.
    QTest::qWait(Snipcase::TMainForm::CategoryFolderSettleMs / 4);
    Copy(u"just arrived");
    EXPECT_EQ(ReadCategory("Main.txt"), bytes);
    EXPECT_EQ(Pad(), bytes);

    bytes += "appended in place\r\n";
    WriteBytes(CategoryPath("Main.txt"), bytes); // rewrites the same file, no rename
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pad() == bytes; }, 5000)) << Pad();
    EXPECT_TRUE(FilesLike("(conflict ").empty());
}

} // namespace
