// Categories and pad files: the first run, applying lists, the list file's encodings, selection.
#include "CategoryButton.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.TextFile.h"
#include "WrenVcl.Common.ExeVersion.h"
#include "WrenVcl.Visual.Memo.h"
#include "support_MainFormTest.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using Snipcase::TCategoryButton;
using WrenTest::Q;

// The helpers read the button captions in their order, and apply a list by typing it into the
// categories memo and clicking Apply. Apply must be enabled once the text is set; a click on a
// disabled button would do nothing and the test would check a list that was never applied.
class MainFormCategoriesTest : public WrenTest::MainFormTest {
protected:
    std::vector<QString> Captions() const {
        std::vector<QString> captions;
        for (TCategoryButton* button : Form->CategoryButtons())
            captions.push_back(button->text());
        return captions;
    }
    void Apply(std::u16string_view list) {
        Form->mmoCategories->SetText(list);
        ASSERT_TRUE(Form->btnApplyCateg->isEnabled());
        Form->btnApplyCateg->click();
    }
};

// A first run, with no settings and no category files.
TEST_F(MainFormCategoriesTest, FirstRunCreatesTheDesignCategoriesAndCapturesIntoTheFirst) {
    Clipboard.CopyText(u"hello");
    StartForm();

    // The first run opens on the settings tab.
    EXPECT_EQ(Form->PageControl->currentWidget(), Form->tabSettings);
    EXPECT_EQ(Form->windowTitle(), Q(u"Wren Snipcase " + WrenVcl::GetVersionInfoV()));
    EXPECT_EQ(Form->lblVersion->text(), Q(u"Version: " + WrenVcl::GetVersionInfoV()));
    // The four design categories are listed in order, and every one but the first gets a file
    // headed by its name in brackets.
    EXPECT_EQ(ReadCategory("Categories.list"),
              "Main category\r\nCategory 2\r\nCategory 3\r\netc\r\n");
    EXPECT_EQ(ReadCategory("Category 2.txt"), "[Category 2]\r\n");
    EXPECT_EQ(ReadCategory("Category 3.txt"), "[Category 3]\r\n");
    EXPECT_EQ(ReadCategory("etc.txt"), "[etc]\r\n");
    // Monitoring started at once, emptied the welcome text and captured the clipboard.
    EXPECT_TRUE(Form->Monitoring());
    ASSERT_NE(Form->GetPressedButton(), nullptr);
    EXPECT_EQ(Form->GetPressedButton()->text(), QStringLiteral("Main category"));
    // The first file holds only the capture: the welcome text was emptied before "hello" was
    // written, with no heading line.
    EXPECT_EQ(ReadCategory("Main category.txt"), "hello\r\n");
    EXPECT_EQ(Form->StatusText(), u"Collected items: 1");
    EXPECT_EQ(Form->CategoryButtons().size(), 4u);
}

// Settings lost, category files kept (a new system, a cleaned configuration): the greeting of a
// first run must not take the place of earlier captures.
TEST_F(MainFormCategoriesTest, FirstRunKeepsTheCapturesOfAnEarlierInstallation) {
    WriteBytes(CategoryPath("Categories.list"), "Work\r\nHome\r\n");
    WriteBytes(CategoryPath("Work.txt"), "[Work]\r\nolder capture\r\n");
    Clipboard.CopyText(u"hello");
    StartForm();
    ASSERT_TRUE(Form->Monitoring());
    // The capture is appended to the kept file, below its earlier content, and the list written
    // before is used.
    EXPECT_EQ(ReadCategory("Work.txt"), "[Work]\r\nolder capture\r\nhello\r\n");
}

TEST_F(MainFormCategoriesTest, WithoutACategoriesFolderSavesFailButTheRestOfTheExitRuns) {
    // A file stands at home/Documents, where the categories folder would have to be made, so the
    // program runs with no categories.
    WriteBytes(Path("home/Documents"), "in the way of the folder");
    Clipboard.CopyText(u"x");
    StartForm();
    // The form is still shown and monitoring still starts, with no error reaching the frame.
    ASSERT_EQ(Boxes.Shown.size(), 2u) << "the folder once, then the capture at start";
    EXPECT_EQ(Boxes.Shown[1].Text, u"No category selected!");
    EXPECT_TRUE(Form->CategoryButtons().empty());
    EXPECT_TRUE(Frame.Errors.empty());
    EXPECT_TRUE(Form->Monitoring());

    Form->mmoSeparator->SetText(u"--");
    // The exit save fails with the error and the window stays open, yet the separator is saved,
    // the clipboard handlers are removed and the hot keys are released.
    Form->close();
    EXPECT_EQ(Frame.Errors, std::vector<std::u16string>{u"No category selected!"});
    EXPECT_TRUE(Form->isVisible()) << "the pad is still there to be saved elsewhere";
    EXPECT_EQ(ReadBytes(Path("home/.config/Wren Snipcase/Separator.data")), "--");
    EXPECT_EQ(Clipboard.HandlerCount(), 0u);
    EXPECT_TRUE(HotKeys.Grabbed.empty());
}

// typed is the memo text; files holds the expected names and contents; captions the expected
// buttons; listFile the list as written; cleanedUp whether Apply stays enabled afterwards.
struct ListCase {
    const char* name;
    std::u16string typed;
    std::vector<std::pair<std::string, std::string>> files; // name, content
    std::vector<const char16_t*> captions;
    std::string listFile;
    bool cleanedUp;
};

TEST_F(MainFormCategoriesTest, ApplyCreatesAFileAndAButtonPerName) {
    // The cases run in order on one form, each Apply replacing the list before. An empty list
    // gives one default category. Blanks are trimmed and empty lines dropped; ':' and '/' become
    // '_' in file names and captions but stay in the list and headings; a dot is kept as part of
    // the name; the 25-letter caption is cut to 19 letters; '&' is doubled so Qt shows it rather
    // than taking it as a mnemonic. A name above 127 makes UTF-8 with a mark in both its file and
    // the list.
    const ListCase cases[] = {
        {"empty list",
         u"",
         {{"My clipboard.txt", "[My clipboard]\r\n"}},
         {u"My clipboard"},
         "My clipboard\r\n",
         false},
        {"blanks, forbidden characters, extensions, long names",
         u"  a:b/c \r\n  \r\nNotes 1.2\r\nABCDEFGHIJKLMNOPQRSTUVWXY\r\nTom & Jerry",
         {{"a_b_c.txt", "[a:b/c]\r\n"},
          {"Notes 1.2.txt", "[Notes 1.2]\r\n"},
          {"ABCDEFGHIJKLMNOPQRSTUVWXY.txt", "[ABCDEFGHIJKLMNOPQRSTUVWXY]\r\n"},
          {"Tom & Jerry.txt", "[Tom & Jerry]\r\n"}},
         {u"a_b_c", u"Notes 1.2", u"ABCDEFGHIJKLMNOPQRS", u"Tom && Jerry"},
         "a:b/c\r\nNotes 1.2\r\nABCDEFGHIJKLMNOPQRSTUVWXY\r\nTom & Jerry\r\n",
         true},
        {"a name with a character above 127 gets a byte-order mark",
         u"Café\r\nPlain\r\n",
         {{"Café.txt", "\xEF\xBB\xBF[Caf\xC3\xA9]\r\n"}, {"Plain.txt", "[Plain]\r\n"}},
         {u"Café", u"Plain"},
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9\r\nPlain\r\n",
         false},
    };
    // A clipboard text gives the start something to capture.
    Clipboard.CopyText(u"x");
    StartForm();
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(c.typed);
        for (const auto& [file, content] : c.files)
            EXPECT_EQ(ReadCategory(file), content) << file;
        std::vector<QString> expected;
        for (const char16_t* caption : c.captions)
            expected.push_back(QString::fromUtf16(caption));
        EXPECT_EQ(Captions(), expected);
        EXPECT_EQ(ReadCategory("Categories.list"), c.listFile);
        // Apply turns itself off, and on again only when its clean-up changed the list.
        EXPECT_EQ(Form->btnApplyCateg->isEnabled(), c.cleanedUp);
        // The last category ends selected; its hint is the full path of its file.
        TCategoryButton* pressed = Form->GetPressedButton();
        ASSERT_NE(pressed, nullptr);
        EXPECT_EQ(pressed, Form->CategoryButtons().back());
        // The hint holds the full path of the last listed file.
        EXPECT_EQ(pressed->FileName(), WrenCore::Utf8ToUtf16(CategoryPath(c.files.back().first)));
        // The pad shows the contents of the selected file.
        EXPECT_EQ(Form->mmoClipboard->Text(), WrenCore::StringFromFile(pressed->FileName()));
    }
}

// stored is written as the list file before a start; added is appended to the list shown in the
// memo; firstName is the first caption expected.
struct EncodingCase {
    const char* name;
    std::string stored;
    std::u16string added; // typed as a further line, then applied
    std::string written;  // the list file afterwards
    const char16_t* firstName;
};

// No name the user typed is ever lost in the list file, whatever encoding it was read in.
TEST_F(MainFormCategoriesTest, TheListFileKeepsEveryNameAcrossRuns) {
    // "Main\r\n" as UTF-16 little-endian, twelve bytes; the length is given because the zero bytes
    // inside would end a C string.
    const std::string utf16Main = std::string("M\0a\0i\0n\0\r\0\n\0", 12);
    // A UTF-16 list with its mark stays UTF-16, and U+65E5 is appended as its two bytes E5 65 with
    // a UTF-16 break. A list that is not UTF-8 is read as Windows-1252 and rewritten as UTF-8 with
    // a mark, as is unmarked UTF-8; plain ASCII is written back without a mark.
    const EncodingCase cases[] = {
        {"UTF-16 with its mark stays UTF-16", "\xFF\xFE" + utf16Main, u"\u65E5",
         "\xFF\xFE" + utf16Main + std::string("\xE5\x65\r\0\n\0", 6), u"Main"},
        {"Windows-1252 becomes marked UTF-8", "Caf\xE9\r\n", u"\u65E5",
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9\r\n\xE6\x97\xA5\r\n",
         u"Café"},
        {"unmarked UTF-8 gains a mark", "Caf\xC3\xA9\r\n", u"x",
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9\r\nx\r\n",
         u"Café"},
        {"plain ASCII stays plain", "One\r\n", u"Two", "One\r\nTwo\r\n", u"One"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the list and then starts a new form, so the list is read from the file
        // at start.
        CloseForm();
        WriteBytes(CategoryPath("Categories.list"), c.stored);
        Clipboard.CopyText(u"x");
        StartForm();
        ASSERT_FALSE(Form->CategoryButtons().empty());
        EXPECT_EQ(Form->CategoryButtons().front()->text(), QString::fromUtf16(c.firstName));
        // The memo text ends with a line break, so the added name becomes a further line:
        // "One\r\n" plus "Two" is written as "One\r\nTwo\r\n".
        Apply(Form->mmoCategories->Text() + c.added);
        EXPECT_EQ(ReadCategory("Categories.list"), c.written);
    }
}

TEST_F(MainFormCategoriesTest, SelectingReloadsTheFileAndALoneCategoryStaysPressed) {
    Clipboard.CopyText(u"x");
    StartForm();
    Apply(u"One\r\nTwo");
    TCategoryButton* one = Form->CategoryButtons().front();
    TCategoryButton* two = Form->CategoryButtons().back();
    EXPECT_TRUE(two->isChecked());
    one->click();
    EXPECT_TRUE(one->isChecked());
    EXPECT_FALSE(two->isChecked());
    // Selecting One loads its file, which holds only the heading.
    EXPECT_EQ(Form->mmoClipboard->Text(), u"[One]\r\n");
    // Clicking the pressed button keeps it pressed and discards unsaved edits.
    Form->mmoClipboard->SetText(u"unsaved");
    one->click();
    EXPECT_TRUE(one->isChecked());
    EXPECT_EQ(Form->mmoClipboard->Text(), u"[One]\r\n");

    // With a single category, clicking its button reloads nothing, so the unsaved edit stays in
    // the pad.
    Apply(u"Alone");
    TCategoryButton* alone = Form->CategoryButtons().front();
    Form->mmoClipboard->SetText(u"unsaved");
    alone->click();
    EXPECT_TRUE(alone->isChecked());
    EXPECT_EQ(Form->mmoClipboard->Text(), u"unsaved");
}

TEST_F(MainFormCategoriesTest, SaveAsWritesTheChosenFileAndKeepsTheCategory) {
    Clipboard.CopyText(u"x");
    StartForm();
    const std::string before = ReadCategory("Main category.txt");
    Form->mmoClipboard->SetText(u"not saved");
    // No file name is queued on the fake dialogs, so the save is abandoned: the status says so and
    // the category file keeps its content.
    Form->actSaveAs->trigger();
    EXPECT_EQ(Form->StatusText(), u"File not saved!");
    EXPECT_EQ(ReadCategory("Main category.txt"), before);
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    // The dialog proposes the category file, in its folder.
    const WrenPlatform::RFileDialogRequest& asked = Dialogs.Requests[0];
    EXPECT_EQ(asked.Title, u"Save as...");
    EXPECT_EQ(asked.Filter, u"TXT file|*.TXT");
    EXPECT_EQ(asked.DefaultExt, u"txt");
    EXPECT_EQ(asked.FileName, WrenCore::Utf8ToUtf16(CategoryPath("Main category.txt")));
    // The initial folder is the categories folder, the path with an empty name.
    EXPECT_EQ(asked.InitialDir, WrenCore::Utf8ToUtf16(CategoryPath("")));

    const std::u16string chosen = UPath("elsewhere/copy.txt");
    MakeFolder(Path("elsewhere"));
    Dialogs.SetNextFileName(chosen);
    Form->mmoClipboard->SetText(u"pad text");
    Form->actSaveAs->trigger();
    EXPECT_EQ(Form->StatusText(), u"File saved as: " + chosen);
    // The pad text is written as it is, with no break added.
    EXPECT_EQ(ReadBytes(Path("elsewhere/copy.txt")), "pad text");
    // Saving elsewhere does not change the current category file.
    EXPECT_EQ(Form->CurrentCategoryFile(),
              WrenCore::Utf8ToUtf16(CategoryPath("Main category.txt")));
}

} // namespace

namespace {

// Returns the permission bits, or 0 when stat fails, so a missing file fails a later 0600
// comparison instead of passing it.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The list names the user's categories and the separator is theirs: neither is open to others,
// even under a umask that opens everything. The list follows the category files' rule.
TEST_F(MainFormCategoriesTest, TheListAndTheSeparatorArePrivateWhateverTheUmask) {
    // Under umask 0 the mask removes no bits, so the modes checked below are those the program
    // sets. The old mask is restored after the form closes.
    const mode_t old = ::umask(0);
    StartForm();
    Apply(u"Main category\r\nWork\r\n");
    Form->mmoSeparator->SetText(u"----");
    CloseForm();
    ::umask(old);
    EXPECT_EQ(ModeOf(CategoryPath("Categories.list")), 0600u);
    EXPECT_EQ(ModeOf(Path("home/.config/Wren Snipcase/Separator.data")), 0600u);
    // The configuration folder is made 0700, so it can be entered only by its owner.
    EXPECT_EQ(ModeOf(Path("home/.config/Wren Snipcase")), 0700u);
}

} // namespace
