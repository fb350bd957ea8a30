// "Ignore copies from:": copies of the programs it names are not captured, not backed up and not
// beeped for, whether monitoring is on or off; the log names the program, never the text.
#include "WrenCore.Encoding.h"
#include "WrenCore.LogTypes.h"
#include "WrenVcl.Common.Translate.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "support_MainFormTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using WrenPlatform::RProgramIdentity;
using WrenPlatform::RToneEvent;

// Identities with different fields filled. KeePass fills only the first two, Terminal only the
// last two, and Editor all four. RProgramIdentity{} stands for a copier nothing is known of.
const RProgramIdentity KeePass{"keepassxc", "keepassxc", "", ""};
const RProgramIdentity Terminal{"", "", "xterm", "XTerm"};
const RProgramIdentity Editor{"gedit", "gedit", "gedit", "Gedit"};

// The exact verbose line expected for each ignored copy. It names the program and never the copied
// text.
constexpr const char16_t* KeePassLine =
    u"Ignored a clipboard text copied by keepassxc (named in \"Ignore copies from:\").";

class MainFormIgnoreListTest : public WrenTest::MainFormTest {
protected:
    // Each test starts monitoring with Editor holding the clipboard and "first" already on the
    // pad. Backup is then switched on, so that ignored copies can be checked against the backup
    // file too.
    void SetUp() override {
        MainFormTest::SetUp();
        Clipboard.CopyText(u"first");
        Clipboard.Program = Editor;
        StartForm();
        ASSERT_TRUE(Form->Monitoring());
        Form->chkBackup->setChecked(true);
    }
    void CopyFrom(const RProgramIdentity& program, std::u16string_view text) {
        Clipboard.Program = program;
        Copy(text);
    }
    // Returns the backup's bytes, or an empty string while the file does not exist, so
    // before-and-after comparisons also work from nothing.
    std::string Backup() const {
        const std::string path = CategoryPath(" ClipboardItems backup.temp");
        return Exists(path) ? ReadBytes(path) : std::string();
    }
    // Every log line at every level, to look for a text that must not be there.
    bool LogMentions(std::u16string_view text) const {
        for (auto level :
             {WrenCore::lvDebug, WrenCore::lvVerbose, WrenCore::lvHints, WrenCore::lvInfos,
              WrenCore::lvImportant, WrenCore::lvWarnings, WrenCore::lvErrors})
            for (const std::u16string& line : LogLines(level))
                if (line.find(text) != std::u16string::npos)
                    return true;
        return false;
    }
    // Counts whole lines equal to the given text, not lines that merely contain it.
    long VerboseCount(std::u16string_view line) const {
        const auto lines = LogLines(WrenCore::lvVerbose);
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_F(MainFormIgnoreListTest, CopiesOfAListedProgramReachNeitherPadNorBackupAndNeverBeep) {
    // The names carry surrounding blanks and different case from "keepassxc". The test expects
    // them trimmed at ";" and matched regardless of case.
    Form->edtIgnoreCopiesFrom->setText(QStringLiteral(" firefox ;KeePassXC; "));
    const std::string pad = ReadCategory("Main category.txt");
    for (bool monitoring : {true, false}) {
        SCOPED_TRACE(monitoring ? "monitoring" : "not monitoring");
        if (Form->Monitoring() != monitoring)
            Form->actToggleMonitor->trigger();
        const std::string backup = Backup();
        Tones.Events.clear();
        CopyFrom(KeePass, u"hunter2");
        // A duplicate of a pad line would beep; from an ignored program it does not.
        CopyFrom(KeePass, u"first");
        EXPECT_EQ(ReadCategory("Main category.txt"), pad);
        EXPECT_EQ(Backup(), backup);
        EXPECT_TRUE(Tones.Events.empty()) << "neither the duplicate nor the not-monitoring beep";
    }
    // Two ignored copies in each of the two passes gives 2 × 2 = 4 log lines.
    EXPECT_EQ(VerboseCount(KeePassLine), 4);
    EXPECT_FALSE(LogMentions(u"hunter2")) << "the log names the program, not what it copied";

    // Other programs, and programs nothing is known of, are captured as ever.
    Form->actToggleMonitor->trigger();
    ASSERT_TRUE(Form->Monitoring());
    CopyFrom(Editor, u"from the editor");
    CopyFrom(RProgramIdentity{}, u"from somewhere");
    EXPECT_EQ(ReadCategory("Main category.txt"), pad + "from the editor\r\nfrom somewhere\r\n");
    // "\r\nfrom the editor\r\nfrom somewhere" is 2 + 15 + 2 + 14 = 33 characters, so the backup's
    // last 33 characters must be exactly the two new entries, each led by CRLF.
    EXPECT_EQ(Backup().substr(Backup().size() - 33), "\r\nfrom the editor\r\nfrom somewhere");
}

TEST_F(MainFormIgnoreListTest, AWindowClassNamesAProgramAndTheListIsReadAtEachCopy) {
    const std::string pad = ReadCategory("Main category.txt");
    CopyFrom(Terminal, u"token one");
    EXPECT_EQ(ReadCategory("Main category.txt"), pad + "token one\r\n") << "nothing listed yet";

    // No apply step follows, because the list is read again at each copy.
    Form->edtIgnoreCopiesFrom->setText(QStringLiteral("xterm"));
    CopyFrom(Terminal, u"token two");
    EXPECT_EQ(ReadCategory("Main category.txt"), pad + "token one\r\n");
    EXPECT_EQ(VerboseCount(u"Ignored a clipboard text copied by XTerm (named in \"Ignore copies "
                           u"from:\")."),
              1);

    // Separators and blanks alone name nobody.
    Form->edtIgnoreCopiesFrom->setText(QStringLiteral(" ; ;"));
    CopyFrom(Terminal, u"token three");
    EXPECT_EQ(ReadCategory("Main category.txt"), pad + "token one\r\ntoken three\r\n");
}

TEST_F(MainFormIgnoreListTest, StartingMonitoringLeavesAListedProgramsTextAlone) {
    Form->actToggleMonitor->trigger();
    Form->edtIgnoreCopiesFrom->setText(QStringLiteral("keepassxc"));
    CopyFrom(KeePass, u"hunter2");
    const std::string pad = ReadCategory("Main category.txt");
    Tones.Events.clear();
    Form->actToggleMonitor->trigger();
    ASSERT_TRUE(Form->Monitoring());
    EXPECT_EQ(ReadCategory("Main category.txt"), pad);
    EXPECT_TRUE(Tones.Events.empty());
    // Two lines are expected: one for the copy made while monitoring was off, and one when
    // starting monitoring looks at the clipboard again and leaves the text out.
    EXPECT_EQ(VerboseCount(KeePassLine), 2);
}

TEST_F(MainFormIgnoreListTest, AListedProgramThatTakesTheClipboardDuringTheReadIsLeftOutToo) {
    Form->edtIgnoreCopiesFrom->setText(QStringLiteral("keepassxc"));
    const std::string pad = ReadCategory("Main category.txt");
    const std::string backup = Backup();
    // The owner changes between the first look at it and the read; the read then gets the new
    // owner's text.
    Clipboard.BeforeRead = [this] {
        Clipboard.Program = KeePass;
        Clipboard.Data = {{"text/plain", "hunter2"}};
    };
    CopyFrom(Editor, u"from the editor");
    Clipboard.BeforeRead = nullptr;
    EXPECT_EQ(ReadCategory("Main category.txt"), pad);
    EXPECT_EQ(Backup(), backup);
    EXPECT_EQ(VerboseCount(KeePassLine), 1);
}

TEST_F(MainFormIgnoreListTest, ASnapshotOfAListedProgramIsLeftOutAmongOthers) {
    // The reader names the program when it takes the snapshot; by the time the snapshot is
    // handled that program may be gone, so the snapshot's own record decides.
    Form->edtIgnoreCopiesFrom->setText(QStringLiteral("keepassxc"));
    const std::string pad = ReadCategory("Main category.txt");
    const std::string backup = Backup();
    // Builds a text snapshot that carries its own program record, which the test expects to decide
    // over whoever holds the clipboard.
    const auto snapshot = [](std::u16string text, const RProgramIdentity& program) {
        WrenPlatform::RClipboardSnapshot taken;
        taken.Kind = WrenPlatform::RClipboardSnapshot::TKind::Text;
        taken.Text = std::move(text);
        taken.Formats = {"UTF8_STRING"};
        taken.Program = program;
        return taken;
    };
    Clipboard.Program = Editor; // who holds the clipboard now does not matter
    Clipboard.QueueSnapshot(snapshot(u"before", Editor));
    Clipboard.QueueSnapshot(snapshot(u"hunter2", KeePass));
    Clipboard.QueueSnapshot(snapshot(u"first", KeePass)); // would beep as a duplicate
    Clipboard.QueueSnapshot(snapshot(u"after", RProgramIdentity{}));
    Tones.Events.clear();
    // One change notice is sent, then the four queued snapshots are delivered in order. Only
    // Editor's and the unknown copier's snapshots are expected on the pad and in the backup.
    Clipboard.NotifyChange();
    DeliverClipboardEvents();
    EXPECT_EQ(ReadCategory("Main category.txt"), pad + "before\r\nafter\r\n");
    EXPECT_EQ(Backup(), backup + "\r\nbefore\r\nafter");
    EXPECT_TRUE(Tones.Events.empty());
    EXPECT_EQ(VerboseCount(KeePassLine), 2);
    EXPECT_FALSE(LogMentions(u"hunter2"));
}

TEST_F(MainFormIgnoreListTest, TheListIsKeptInTheSettingsFileAsTyped) {
    // Mixed scripts and inner blanks must be kept byte for byte in the settings file. The Cyrillic
    // name is later matched against a lower-case identity field.
    const QString typed = QStringLiteral("keepassxc; Банк-Клиент ;xterm");
    Form->edtIgnoreCopiesFrom->setText(typed);
    CloseForm();
    EXPECT_NE(IniText().find("edtIgnoreCopiesFrom=" + typed.toStdString()), std::string::npos)
        << IniText();
    RestartCore();
    StartForm();
    EXPECT_EQ(Form->edtIgnoreCopiesFrom->text(), typed);
    const std::string pad = ReadCategory("Main category.txt");
    CopyFrom(RProgramIdentity{"bank", "банк-клиент", "", ""}, u"account 123");
    EXPECT_EQ(ReadCategory("Main category.txt"), pad);
}

TEST_F(MainFormIgnoreListTest, TheFieldHoldsNoMoreThanTheSettingsFileGivesBack) {
    // Names up to the very end of what the settings file keeps, then more that would be lost.
    QString list = QStringLiteral(" ");
    // Builds " program0; program1; ..." until it is within 20 characters of 2047. It then pads
    // with blanks, so that ";keepass" (8 characters) ends exactly at character 2047.
    for (int i = 0; list.size() < 2047 - 20; ++i)
        list += QStringLiteral("program%1; ").arg(i);
    list += QString(2047 - list.size() - 8, QLatin1Char(' ')) + QStringLiteral(";keepass");
    ASSERT_EQ(list.size(), 2047);
    // The extra "xc; never kept" runs past 2047 characters and is expected to be cut. The last
    // kept name is then "keepass", which after the restart ignores a copier with that identity.
    Form->edtIgnoreCopiesFrom->setText(list + QStringLiteral("xc; never kept"));
    EXPECT_EQ(Form->edtIgnoreCopiesFrom->text(), list) << "what is shown is what is kept";
    CloseForm();
    RestartCore();
    StartForm();
    EXPECT_EQ(Form->edtIgnoreCopiesFrom->text(), list);
    const std::string pad = ReadCategory("Main category.txt");
    CopyFrom(RProgramIdentity{"keepass", "", "", ""}, u"hunter2");
    EXPECT_EQ(ReadCategory("Main category.txt"), pad);
}

TEST_F(MainFormIgnoreListTest, ItsLabelHintAndExampleAreTranslatedByName) {
    WrenVcl::TTranslator translator(Core.get());
    const std::u16string file = WrenVcl::TTranslator::GetLangFolder() + u"Test.ini";
    // Writes a translation file of every translatable text, which the loop then searches for the
    // three lines by component name.
    translator.SaveTranslation(file, true);
    std::string text = ReadBytes(WrenCore::Utf16ToUtf8(file));
    for (const char* line : {"lblIgnoreCopiesFrom.Caption=Ignore copies from:",
                             "edtIgnoreCopiesFrom.TextHint=keepassxc; xterm",
                             "edtIgnoreCopiesFrom.Hint=Texts copied by these programs"}) {
        SCOPED_TRACE(line);
        ASSERT_NE(text.find(line), std::string::npos) << text;
    }
    const auto replace = [&text](const std::string& from, const std::string& to) {
        // Replaces the first occurrence only; the ASSERT above has already shown the texts are
        // present.
        text.replace(text.find(from), from.size(), to);
    };
    replace("=Ignore copies from:", "=Kopien ignorieren von:");
    replace("=keepassxc; xterm", "=keepassxc; konsole");
    WriteBytes(WrenCore::Utf16ToUtf8(file), text);
    translator.SetCurLanguage(file);
    EXPECT_EQ(Form->lblIgnoreCopiesFrom->text(), QStringLiteral("Kopien ignorieren von:"));
    EXPECT_EQ(Form->edtIgnoreCopiesFrom->placeholderText(), QStringLiteral("keepassxc; konsole"));
    // Only the caption, hint and placeholder are translated; the field's own text stays empty.
    EXPECT_EQ(Form->edtIgnoreCopiesFrom->text(), QString()) << "the list itself is not a text";
}

} // namespace
