/*
 * Checks TTranslator, which applies language INI files to live Qt widgets. Each file has one
 * section per form's object name, with keys made of an object name and a property such as Caption,
 * Hint or TextHint. The tests show that section and key names match regardless of case and that
 * the marker CRLF becomes a line break. They also show that English is applied before the chosen
 * language as a fallback, and that objects tagged DontTranslateTag and buttons bound to an action
 * are left alone. The chosen file is kept as Last_Language in the app INI, and SaveTranslation
 * writes the shown texts back. TextForm builds the widgets, and the fixture supplies the app
 * folder and the INI.
 */
#include "support_FrameTest.h"

#include "WrenVcl.Common.TextProperties.h"
#include "WrenVcl.Common.Translate.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using namespace WrenVcl;
using WrenTest::Q;

// The main window's texts, in part, as designed.
struct TextForm {
    // Builds a parented tree under one form named MainForm; the object names set here are the
    // prefixes of the keys in the language files.
    TextForm() : Form(std::make_unique<QWidget>()) {
        Form->setObjectName(QStringLiteral("MainForm"));
        auto* menuBar = new QMenuBar(Form.get());
        mnuFile = menuBar->addMenu(QStringLiteral("&File"));
        mnuFile->setObjectName(QStringLiteral("mnuFile"));
        // The separator also gets a name, yet SaveTranslation writes no key for it.
        mnuFile->addSeparator()->setObjectName(QStringLiteral("N2"));
        actSave = new QAction(QStringLiteral("Save"), Form.get());
        actSave->setObjectName(QStringLiteral("actSave"));
        tabs = new QTabWidget(Form.get());
        // Created without a parent; addTab below reparents it under the tab widget, and its
        // Caption key maps to the tab text.
        tabMain = new QWidget;
        tabMain->setObjectName(QStringLiteral("tabMain"));
        tabs->addTab(tabMain, QStringLiteral("Main"));
        chkTrim = new QCheckBox(QStringLiteral("&Trim"), tabMain);
        chkTrim->setObjectName(QStringLiteral("chkTrim"));
        // This CRLF pair is saved as "line1 CRLF line2"; after translation the status tip matches
        // the hint.
        SetHint(chkTrim, QStringLiteral("line1\r\nline2"));
        edtName = new QLineEdit(tabMain);
        edtName->setObjectName(QStringLiteral("edtName"));
        edtName->setPlaceholderText(QStringLiteral("Name"));
        btnSave = new QPushButton(QStringLiteral("Save it"), tabMain);
        btnSave->setObjectName(QStringLiteral("btnSave"));
        // Setting Action to actSave marks the button as action-bound, so its caption is neither
        // translated nor saved.
        btnSave->setProperty("Action", QVariant::fromValue<QObject*>(actSave));
        lblKeep = new QLabel(QStringLiteral("@keep"), tabMain);
        lblKeep->setObjectName(QStringLiteral("lblKeep"));
        // The tag keeps lblKeep out of translation and out of the saved file.
        lblKeep->setProperty("Tag", TTranslator::DontTranslateTag);
    }

    // Owns the whole tree: deleting the form deletes its Qt children, so the raw pointers below
    // are valid only while this object lives.
    std::unique_ptr<QWidget> Form;
    QMenu* mnuFile;
    QAction* actSave;
    QTabWidget* tabs;
    QWidget* tabMain;
    QCheckBox* chkTrim;
    QLineEdit* edtName;
    QPushButton* btnSave;
    QLabel* lblKeep;
};

class TranslatorTest : public WrenTest::FrameTest {
protected:
    void WriteLanguage(const std::string& name, const std::string& bytes) {
        WriteBytes(Path("app/Lang/" + name), bytes);
    }
    std::u16string LangPath(const std::string& name) { return UPath("app/Lang/" + name); }
    std::string LastLanguageInIni() {
        const std::string text = IniText();
        // 28 is the length of the searched text: 12 for "[Translator]", 2 for CRLF and 14 for
        // "Last_Language=".
        const size_t at = text.find("[Translator]\r\nLast_Language=");
        // Returns the value up to the next CR, or to the end if no CR follows, and returns empty
        // when the section and key are absent.
        return at == std::string::npos ? ""
                                       : text.substr(at + 28, text.find('\r', at + 28) - at - 28);
    }
};

TEST_F(TranslatorTest, SwitchesCaptionsAndHintsWithEnglishAsFallback) {
    // In English, " CRLF " inside a hint becomes a line break, so the chkTrim hint reads "Trim
    // empty spaces\r\nat the ends."; the Authors name also comes from here.
    WriteLanguage("English.ini", "[Authors]\r\nName=Wren Team\r\n"
                                 "[MainForm]\r\n"
                                 "MainForm.Hint=The main window\r\n"
                                 "chkTrim.Caption=Trim spaces\r\n"
                                 "chkTrim.Hint=Trim empty spaces CRLF at the ends.\r\n"
                                 "edtName.TextHint=Your name\r\n"
                                 "actSave.Caption=Save\r\n"
                                 "btnSave.Caption=Bound to an action\r\n"
                                 "lblKeep.Caption=Tagged\r\n"
                                 "tabMain.Caption=Main\r\n"
                                 "mnuFile.Caption=File\r\n"
                                 "[frmRamLog]\r\nfrmRamLog.Hint=Log window\r\n");
    // Windows-1252 without a mark: "Ä" is one byte.
    WriteLanguage("German.ini", "[mainform]\r\n"
                                "CHKTRIM.Caption=Leerzeichen entfernenxCRLFy\r\n"
                                "actSave.Caption=Speichern\r\n"
                                "tabMain.Caption=Haupt\xC4\r\n");
    // German's section and key use different case and still match; its bare CRLF also becomes a
    // break, giving "entfernenx\r\ny"; and it has no [Authors], so Authors falls back to
    // "TesselWorks".
    TextForm main;
    QWidget log;
    log.setObjectName(QStringLiteral("frmRamLog"));
    // The tag keeps the [frmRamLog] hint off this window.
    log.setProperty("Tag", TTranslator::DontTranslateTag);

    int loads = 0;
    {
        // A new translator starts on the full path of English.ini.
        TTranslator translator(Core.get());
        EXPECT_EQ(translator.CurLanguage(), LangPath("English.ini"));
        translator.OnTranslationLoaded = [&](TTranslator& sender) {
            EXPECT_EQ(&sender, &translator);
            ++loads;
        };
        // Loads the last language once, and OnTranslationLoaded fires once.
        translator.LoadLastTranslation();
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(translator.Authors, u"Wren Team");
        EXPECT_EQ(translator.LastLanguage(), u"English.ini");
        EXPECT_EQ(main.Form->toolTip(), QStringLiteral("The main window"));
        EXPECT_EQ(main.chkTrim->text(), QStringLiteral("Trim spaces"));
        EXPECT_EQ(main.chkTrim->toolTip(), QStringLiteral("Trim empty spaces\r\nat the ends."));
        EXPECT_EQ(main.chkTrim->statusTip(), main.chkTrim->toolTip());
        EXPECT_EQ(main.edtName->placeholderText(), QStringLiteral("Your name"));
        EXPECT_EQ(main.tabs->tabText(0), QStringLiteral("Main"));
        EXPECT_EQ(main.mnuFile->title(), QStringLiteral("File"));
        // The English file does name btnSave, but the action binding wins.
        EXPECT_EQ(main.btnSave->text(), QStringLiteral("Save it")) << "bound to an action";
        EXPECT_EQ(main.lblKeep->text(), QStringLiteral("@keep")) << "tag 128";
        EXPECT_EQ(log.toolTip(), QString()) << "a form with tag 128";

        // A later request of the same language for one form changes nothing.
        main.chkTrim->setText(QStringLiteral("changed"));
        // The language is the same, so this request for MainForm applies nothing again.
        translator.LoadTranslation(main.Form.get(), false);
        EXPECT_EQ(main.chkTrim->text(), QStringLiteral("changed"));

        translator.SetCurLanguage(LangPath("German.ini"));
        // Switching loads English and then German, two more loads, so keys that German lacks get
        // their English text rather than what was on screen.
        EXPECT_EQ(loads, 3) << "English first, then German";
        EXPECT_EQ(main.chkTrim->text(), QStringLiteral("Leerzeichen entfernenx\r\ny"));
        EXPECT_EQ(main.chkTrim->toolTip(), QStringLiteral("Trim empty spaces\r\nat the ends."))
            << "missing from German: English, not the previous text";
        EXPECT_EQ(main.actSave->text(), QStringLiteral("Speichern"));
        // The single Windows-1252 byte is read as Ä.
        EXPECT_EQ(main.tabs->tabText(0), QString::fromUtf8("Haupt\xC3\x84"));
        // German has no [Authors], so the default author name comes back.
        EXPECT_EQ(translator.Authors, u"TesselWorks");
        EXPECT_EQ(translator.CurLanguageName(), u"German.ini");

        // A bare file name is rejected with this assertion text from the translator's unit.
        WrenTest::ExpectAssertion([&] { translator.SetCurLanguage(u"German.ini"); },
                                  u"CurLanguage var must contain the full path!",
                                  "WrenVcl.Common.Translate");
    }
    // By the time the translator is destroyed, its choice is in the INI, and the next translator
    // starts from it.
    EXPECT_EQ(LastLanguageInIni(), "German.ini");
    TTranslator again(Core.get());
    EXPECT_EQ(again.CurLanguage(), LangPath("German.ini"));
}

TEST_F(TranslatorTest, NoLanguageAndNoLanguageFolder) {
    TextForm main;
    {
        TTranslator translator(Core.get());
        // There is no Lang folder, yet the default file name is still reported and recorded, and
        // no text changes.
        translator.LoadLastTranslation();
        EXPECT_EQ(translator.LastLanguage(), u"English.ini") << "the missing default file";
        EXPECT_EQ(translator.Authors, u"TesselWorks");
    }
    EXPECT_EQ(main.chkTrim->text(), QStringLiteral("&Trim"));
    EXPECT_EQ(LastLanguageInIni(), "English.ini");

    WriteLanguage("English.ini", "[MainForm]\r\nchkTrim.Caption=Trim spaces\r\n");
    // Writing No_Language into the INI by hand asks for no translation at all.
    WriteBytes(WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile()),
               "[Translator]\r\nLast_Language=No_Language\r\n");
    {
        TTranslator translator(Core.get());
        translator.LoadLastTranslation();
        // With No_Language, LastLanguage is empty and the English file, which now exists, is not
        // applied.
        EXPECT_EQ(translator.LastLanguage(), u"");
    }
    EXPECT_EQ(main.chkTrim->text(), QStringLiteral("&Trim"));
    // The choice stays as it was written.
    EXPECT_EQ(LastLanguageInIni(), "No_Language");
}

TEST_F(TranslatorTest, SaveTranslationWritesTheShownTexts) {
    TextForm main;
    // The lone LF in this hint is dropped on save, giving "ab".
    SetHint(main.edtName, QStringLiteral("a\nb"));
    TTranslator translator(Core.get());
    translator.Authors = u"Tester";
    // With Overwrite the file is written fresh: a UTF-8 mark, [Authors], then the form's section
    // with only objects that show text, so there is no key for the form's empty hint, btnSave,
    // lblKeep or the separator.
    translator.SaveTranslation(LangPath("Out.ini"), true);
    EXPECT_EQ(ReadBytes(Path("app/Lang/Out.ini")), "\xEF\xBB\xBF[Authors]\r\n"
                                                   "Name=Tester\r\n"
                                                   "[MainForm]\r\n"
                                                   "mnuFile.Caption=File\r\n"
                                                   "actSave.Caption=Save\r\n"
                                                   "tabMain.Caption=Main\r\n"
                                                   "chkTrim.Hint=line1 CRLF line2\r\n"
                                                   "chkTrim.Caption=Trim\r\n"
                                                   "edtName.Hint=ab\r\n"
                                                   "edtName.TextHint=Name\r\n");

    // Without Overwrite the file's other keys stay; texts read back as they were shown.
    WriteLanguage("Merge.ini", "[Other]\r\nkey=kept\r\n");
    // Without Overwrite the existing [Other] section stays first and the new sections follow it,
    // and the file gains the UTF-8 mark it did not have.
    translator.SaveTranslation(LangPath("Merge.ini"), false);
    const std::string merged = ReadBytes(Path("app/Lang/Merge.ini"));
    EXPECT_EQ(merged.rfind("\xEF\xBB\xBF[Other]\r\nkey=kept\r\n[Authors]", 0), 0u) << merged;

    TextForm fresh;
    // Clearing the hint shows that the text checked below comes from Out.ini.
    fresh.chkTrim->setToolTip(QString());
    translator.SetCurLanguage(LangPath("Out.ini"));
    // Loading Out.ini turns " CRLF " back into the CRLF pair that the form was built with.
    EXPECT_EQ(fresh.chkTrim->toolTip(), QStringLiteral("line1\r\nline2"));
}

} // namespace
