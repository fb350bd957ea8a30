// The window on the user's desktop: its fixed colours on a light and a dark palette (every pair of
// text and background reads, at the contrast WCAG 2 asks of body text), the Help items and the
// manual they open, the files kept instead of saved, and a category that cannot be opened.
#include "CategoryButton.h"
#include "KeptFiles.h"
#include "ProductAddresses.h"
#include "WrenVcl.Common.ThemeColours.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.PathEdit.h"
#include "support_MainFormTest.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Snipcase::TCategoryButton;
using WrenVcl::ContrastRatio;
using WrenVcl::MinimumTextContrast;

class MainFormDesktopTest : public WrenTest::MainFormTest {
protected:
    void TearDown() override {
        // Reset before the base teardown runs, because QApplication::setPalette is process-wide
        // and a dark palette left here would carry into every later test.
        QApplication::setPalette(QApplication::style()->standardPalette());
        WrenTest::MainFormTest::TearDown();
    }
};

// A dark theme as desktops give it: dark grounds, light text.
QPalette DarkPalette() {
    // Only these roles are overridden; the rest keep QPalette's defaults. Window at (53, 53, 53)
    // has an HSL lightness of 53, the value the hue test later expects each recoloured ground to
    // reach.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

// One readability check: a name for the failure message, then the text colour and the ground
// colour it is painted on.
struct RPairing {
    const char* What;
    QColor Text;
    QColor Ground;
};

// Every widget of the window with a colour of its own, as it paints: text over ground.
std::vector<RPairing> FixedPairings(const Snipcase::TMainForm& form) {
    // The path box's text sits in its inner QLineEdit, so that child's Text over Base is read.
    // PathBackup must contain a QLineEdit child, since the pointer is used without a check.
    const QLineEdit* path = form.PathBackup->findChild<QLineEdit*>();
    // Hints take their colours from QToolTip's application-wide palette, not from any widget, so
    // that pair is read from there.
    const QPalette tips = QToolTip::palette();
    // Label2 is checked against the role it actually paints its background with, which need not be
    // Window.
    const auto window = [](const QWidget* widget) {
        return widget->palette().color(widget->backgroundRole());
    };
    // The roles differ per widget. Panel and group box use WindowText over Window, the path box
    // uses Text over Base, and hints use ToolTipText over ToolTipBase.
    return {
        {"pnlLeft", form.pnlLeft->palette().color(QPalette::WindowText),
         form.pnlLeft->palette().color(QPalette::Window)},
        {"grpAuto", form.grpAuto->palette().color(QPalette::WindowText),
         form.grpAuto->palette().color(QPalette::Window)},
        {"PathBackup", path->palette().color(QPalette::Text),
         path->palette().color(QPalette::Base)},
        {"hints", tips.color(QPalette::ToolTipText), tips.color(QPalette::ToolTipBase)},
        {"Label2", form.Label2->palette().color(QPalette::WindowText), window(form.Label2)},
    };
}

void ExpectReadable(const Snipcase::TMainForm& form, const std::string& palette) {
    // EXPECT_GE rather than ASSERT, so every unreadable pair is reported in one run. The message
    // gives the palette label, the widget and both colours in QColor::name() form.
    for (const RPairing& pair : FixedPairings(form))
        EXPECT_GE(ContrastRatio(pair.Text, pair.Ground), MinimumTextContrast)
            << palette << " " << pair.What << ": " << pair.Text.name().toStdString() << " on "
            << pair.Ground.name().toStdString();
}

} // namespace

TEST_F(MainFormDesktopTest, FixedColoursReadOnLightAndDarkPalettes) {
    // The light palette is set before StartForm, so the window is built on it. The ASSERT stops
    // the test if the style's standard palette counts as dark, since the exact design grounds
    // below are only expected on a light palette.
    QApplication::setPalette(QApplication::style()->standardPalette());
    StartForm();
    ASSERT_FALSE(WrenVcl::IsDarkPalette(QApplication::palette()));
    // The design's grounds where the palette is light.
    EXPECT_EQ(Form->pnlLeft->palette().color(QPalette::Window), QColor(211, 213, 218));
    EXPECT_EQ(Form->grpAuto->palette().color(QPalette::Window), QColor(190, 214, 200));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(144, 192, 192));
    ExpectReadable(*Form, "light");
    // Both the found and the missing colour of the path box.
    Form->PathBackup->SetPath(UPath("nowhere/at all.txt"));
    ExpectReadable(*Form, "light, missing path");

    // The desktop turns dark while the window is open.
    const QPalette dark = DarkPalette();
    // The palette changes while the form is open, so the window must follow the change without
    // being rebuilt.
    QApplication::setPalette(dark);
    ExpectReadable(*Form, "dark, missing path");
    // The dark states are checked in the opposite order from the light ones: missing path first,
    // then a found path.
    Form->PathBackup->SetPath(UPath("home"));
    ExpectReadable(*Form, "dark");
    // Each ground keeps its hue and takes the palette's lightness.
    const int lightness = dark.color(QPalette::Window).lightness();
    for (const auto& [ground, design] :
         {std::pair{Form->pnlLeft->palette().color(QPalette::Window), QColor(211, 213, 218)},
          std::pair{Form->grpAuto->palette().color(QPalette::Window), QColor(190, 214, 200)},
          std::pair{QToolTip::palette().color(QPalette::ToolTipBase), QColor(144, 192, 192)}}) {
        EXPECT_NEAR(ground.toHsl().lightness(), lightness, 2) << design.name().toStdString();
        EXPECT_NEAR(ground.toHsl().hslHue(), design.toHsl().hslHue(), 8)
            << design.name().toStdString();
    }

    // And light again.
    QApplication::setPalette(QApplication::style()->standardPalette());
    // Back on the light palette, the exact design colour returns, so the darkened ground is not
    // kept.
    EXPECT_EQ(Form->grpAuto->palette().color(QPalette::Window), QColor(190, 214, 200));
    ExpectReadable(*Form, "light again");
}

TEST_F(MainFormDesktopTest, HelpItemsOpenTheShippedManualAndSayWhenItIsMissing) {
    StartForm();
    // Not installed: the three items say so instead of opening nothing.
    Form->mnuManual->trigger();
    // Desktop.Calls records what the fake shell was asked to open. It stays empty here because the
    // item shows one message box instead.
    EXPECT_TRUE(Desktop.Calls.empty());
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_NE(Boxes.Last().Text.find(u"The user manual is not installed"), std::u16string::npos);

    // Installed in the user's data folder: every Help item opens that one file.
    const std::string manual = Path("home/.local/share/snipcase/manual.html");
    // The folders under the test home are created first, so that the manual file can be written
    // there.
    std::filesystem::create_directories(std::filesystem::path(manual).parent_path());
    WriteBytes(manual, "<html></html>");
    Form->mnuManual->trigger();
    Form->mnuProgramPage->trigger();
    Form->mnuCompanyPage->trigger();
    // Three items were triggered, so three requests are expected, each an OpenUrl of the same
    // local manual file.
    ASSERT_EQ(Desktop.Calls.size(), 3u);
    for (const auto& call : Desktop.Calls) {
        EXPECT_EQ(call.Request, WrenPlatform::TFakeDesktopShell::TRequest::OpenUrl);
        EXPECT_EQ(call.Target, UPath("home/.local/share/snipcase/manual.html"));
    }
    EXPECT_EQ(Snipcase::ProductHomePage(), UPath("home/.local/share/snipcase/manual.html"));
}

TEST_F(MainFormDesktopTest, KeptFilesAreListedOpenedAndDeletedOnlyWhenConfirmed) {
    StartForm();
    const std::string settings = Path("home/.config/Wren Snipcase/");
    WriteBytes(settings + "Main category (unsaved 2026-12-17 101010).txt", "kept");
    WriteBytes(CategoryPath("Main category (conflict 2026-12-17 101011).txt"), "edits");
    WriteBytes(CategoryPath("Main category.txt.bak"), "not ours");
    // Three files are written but two are expected. The ".bak" file is left out, and the settings
    // folder's file comes before the category folder's file.
    const std::vector<std::u16string> files = Snipcase::ListKeptFiles(
        UPath("home/.config/Wren Snipcase/"), UPath("home/Documents/Wren Snipcase/"));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0],
              UPath("home/.config/Wren Snipcase/Main category (unsaved 2026-12-17 101010).txt"));
    EXPECT_EQ(files[1],
              UPath("home/Documents/Wren Snipcase/Main category (conflict 2026-12-17 101011).txt"));

    Snipcase::TfrmKeptFiles window(UPath("home/.config/Wren Snipcase/"),
                                   UPath("home/Documents/Wren Snipcase/"), Form);
    ASSERT_EQ(window.lstKeptFiles->count(), 2);
    EXPECT_NE(window.lblKeptFiles->text().indexOf(QStringLiteral("delete it when")), -1);
    // Open acts on the first listed file, so the one shell request targets files[0].
    window.btnOpenKept->click();
    ASSERT_EQ(Desktop.Calls.size(), 1u);
    EXPECT_EQ(Desktop.Calls[0].Target, files[0]);

    // Answering No leaves the file on disk. Answering Yes deletes it and drops it from the list,
    // taking the count from 2 to 1.
    Boxes.SetNextAnswer(WrenPlatform::IDNO);
    window.btnDeleteKept->click();
    EXPECT_TRUE(
        std::filesystem::exists(settings + "Main category (unsaved 2026-12-17 101010).txt"));
    Boxes.SetNextAnswer(WrenPlatform::IDYES);
    window.btnDeleteKept->click();
    EXPECT_FALSE(
        std::filesystem::exists(settings + "Main category (unsaved 2026-12-17 101010).txt"));
    ASSERT_EQ(window.lstKeptFiles->count(), 1);
    window.btnDeleteKept->click(); // no answer queued: the default button, No
    EXPECT_EQ(window.lstKeptFiles->count(), 1);
}

TEST_F(MainFormDesktopTest, ACategoryFileReplacedByAFolderIsReportedOnceAndThePadStaysWhereItIs) {
    Clipboard.CopyText(u"first");
    StartForm();
    Form->mmoCategories->SetText(u"Main category\r\nOther");
    Form->btnApplyCateg->click();
    ASSERT_EQ(Form->CategoryButtons().size(), 2u);
    TCategoryButton* main = Form->CategoryButtons()[0];
    TCategoryButton* other = Form->CategoryButtons()[1];
    main->click();
    ASSERT_TRUE(main->isChecked());
    Copy(u"kept in main");
    const std::string mainText = ReadCategory("Main category.txt");
    // A folder now stands where Other.txt was, so that category cannot be opened.
    std::filesystem::remove(CategoryPath("Other.txt"));
    std::filesystem::create_directories(CategoryPath("Other.txt"));
    // A failure may be reported in the frame's error list or as a message box, so both counts are
    // summed and exactly one more report is allowed.
    const size_t errorsBefore = Frame.Errors.size() + Boxes.Shown.size();

    other->click();
    EXPECT_EQ(Frame.Errors.size() + Boxes.Shown.size(), errorsBefore + 1) << "one report";
    EXPECT_TRUE(main->isChecked()) << "the pad's own category stays selected";
    EXPECT_FALSE(other->isChecked());
    // The next capture and the exit save go to the category the pad came from.
    Copy(u"after");
    CloseForm();
    // The capture after the failed switch is appended with CRLF to Main category.txt, and the loop
    // then requires that no "(unsaved " recovery file was written on exit.
    EXPECT_EQ(ReadCategory("Main category.txt"), mainText + "after\r\n");
    for (const auto& entry :
         std::filesystem::directory_iterator(Path("home/.config/Wren Snipcase")))
        EXPECT_EQ(entry.path().filename().string().find("(unsaved "), std::string::npos)
            << entry.path();
}
