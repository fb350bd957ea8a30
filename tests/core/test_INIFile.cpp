/*
 * Tests TIniFileEx on files in a temporary folder from TempEnvTest, reading and writing the files
 * as raw bytes around each object. The object creates the folder chain when it is built but
 * creates the file only on its first write. Its reads follow changes made on disk. A write is
 * refused at once when the file cannot be written, but the file itself is written by UpdateFile or
 * when the object is freed. The tests cover typed reads and defaults, warnings for unusable
 * values, the read length limit, fonts, keeping an existing file's comments, order and encoding,
 * two objects on one file, and failures to create or write.
 */
#include "WrenCore.Encoding.h"
#include "WrenCore.INIFile.h"
#include "support_TempEnv.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

using namespace WrenCore;

namespace {

// FPath sits three folders deep under the temporary root, none of which exists before a test;
// FName is the same path in UTF-16, as the object takes it.
class IniFile : public WrenTest::TempEnvTest {
protected:
    std::string FPath;
    std::u16string FName;
    void SetUp() override {
        TempEnvTest::SetUp();
        FPath = Path("cfg/deep/er/App.ini");
        FName = Utf8ToUtf16(FPath);
    }
};

// Keys compare without case: opacity replaces the value of Opacity in place and keeps the first
// spelling. A font is stored as an empty Pad entry followed by its name, color, size and style,
// and false is stored as 0.
TEST_F(IniFile, WrittenFromScratch) {
    {
        TIniFileEx ini(u"AppData Settings", FName);
        EXPECT_TRUE(Exists(Path("cfg/deep/er"))) << "the folder chain comes with Create";
        EXPECT_FALSE(Exists(FPath)) << "the file comes with the first write";
        ini.Write(u"AutoStartUp", false);
        ini.Write(u"Opacity", 250);
        ini.Write(u"LastFile", u"/home/u/notes.txt");
        ini.Write(u"Ratio", 0.5);
        ini.WriteString(u"Log Settings", u"ShowOnError", u"1");
        ini.Write(u"opacity", -1); // the same key, another spelling
        FontStruct pad{u"Arial", 10, {fsBold}, 0};
        ini.WriteFont(u"Pad", pad);
    }
    // Freeing the object at the end of the block wrote the file: one section per name in the order
    // first written, every line ending in CR LF.
    EXPECT_EQ(ReadBytes(FPath), "[AppData Settings]\r\n"
                                "AutoStartUp=0\r\n"
                                "Opacity=-1\r\n"
                                "LastFile=/home/u/notes.txt\r\n"
                                "Ratio=0.5\r\n"
                                "Pad=\r\n"
                                "PadName=Arial\r\n"
                                "PadColor=0\r\n"
                                "PadSize=10\r\n"
                                "PadStyle=1\r\n"
                                "[Log Settings]\r\n"
                                "ShowOnError=1\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("cfg/deep/er")), {}), 1);
}

// Reads of a file that does not exist give each default, find no key or section, and leave nothing
// behind on disk.
TEST_F(IniFile, ReadingAMissingFileGivesDefaultsAndCreatesNothing) {
    {
        TIniFileEx ini(u"S", FName);
        EXPECT_EQ(ini.Read(u"k", u"def"), u"def");
        EXPECT_EQ(ini.Read(u"k", 7), 7);
        EXPECT_TRUE(ini.Read(u"k", true));
        EXPECT_EQ(ini.Read(u"k", 1.5), 1.5);
        EXPECT_EQ(ini.ReadDate(u"k", 3.0), 3.0);
        EXPECT_FALSE(ini.ValueExists(u"k"));
        EXPECT_FALSE(ini.SectionExists(u"S"));
        EXPECT_TRUE(ini.ReadSections().empty());
    }
    EXPECT_FALSE(Exists(FPath));
}

// The section is looked up as s while the file says S, so section names also ignore case.
TEST_F(IniFile, TypedReadsOfStoredTexts) {
    WriteBytes(FPath, "[S]\r\nhex=0x1F\r\nbare=0x\r\nmixed=12abc\r\nempty=\r\ntwo=2\r\nzero=0\r\n"
                      "yes=yes\r\nneg=-17\r\nf=2.25\r\nfbad=2,25\r\nd=03/15/2023\r\n");
    TIniFileEx ini(u"s", FName);
    // Whole numbers take a 0x prefix for hex; 0x alone, trailing letters and an empty value all
    // give the default.
    EXPECT_EQ(ini.Read(u"hex", 5), 31);
    EXPECT_EQ(ini.Read(u"bare", 5), 5);
    EXPECT_EQ(ini.Read(u"mixed", 5), 5);
    EXPECT_EQ(ini.Read(u"empty", 5), 5);
    EXPECT_EQ(ini.Read(u"NEG", 5), -17);
    // A Boolean is an integer: any non-zero number is true, whatever the default.
    EXPECT_TRUE(ini.Read(u"two", false));
    EXPECT_TRUE(ini.Read(u"NEG", false));
    EXPECT_TRUE(ini.Read(u"hex", false));
    EXPECT_FALSE(ini.Read(u"zero", true));
    // yes is no number, so whichever default is passed comes back.
    EXPECT_TRUE(ini.Read(u"yes", true));
    EXPECT_FALSE(ini.Read(u"yes", false));
    // A decimal comma is not accepted, and an empty value is no number either.
    EXPECT_EQ(ini.Read(u"f", 0.0), 2.25);
    EXPECT_EQ(ini.Read(u"fbad", 9.0), 9.0);
    EXPECT_EQ(ini.Read(u"empty", 9.0), 9.0);
    // Dates are stored as month/day/year text and read back as a day count in a double.
    EXPECT_EQ(ini.ReadDate(u"d", 1.0), 45000.0);
    EXPECT_EQ(ini.ReadDate(u"mixed", 1.0), 1.0);
    EXPECT_TRUE(ini.ValueExists(u"EMPTY"));
    EXPECT_EQ(ini.ReadInteger(u"S", u"hex", 0), 31);
    // Eleven keys, the empty one included.
    EXPECT_EQ(ini.ReadSection(u"s").size(), 11u);

    // The fraction of the day is dropped when a date is written, so only the date text is stored.
    ini.WriteDate(u"when", 45000.5);
    EXPECT_EQ(ini.Read(u"when", u""), u"03/15/2023");
    ini.WriteFloat(u"T", u"x", -0.125);
    EXPECT_EQ(ini.ReadFloat(u"T", u"x", 0), -0.125);
    ini.WriteBool(u"T", u"b", true);
    EXPECT_EQ(ini.ReadString(u"T", u"b", u""), u"1");
}

// A value that is there but cannot be used gives the default and one warning that names the
// section, the key and the value; a missing or empty value is no damage.
TEST_F(IniFile, UnusableValuesAreReportedWithSectionKeyAndValue) {
    WriteBytes(FPath, "[S]\r\nmixed=12abc\r\nyes=yes\r\nbig=70000\r\nlow=-3\r\nok=7\r\n"
                      "fbad=2,25\r\nfbig=1e9\r\nd=31/31/2023\r\nempty=\r\ntwo=2\r\n"
                      "PadName=Mono\r\nPadSize=0\r\n");
    // Warnings go to the sink set here; each case clears the list, reads once and expects either
    // no warning or exactly one.
    TIniFileEx ini(u"S", FName);
    std::vector<std::u16string> warnings;
    ini.SetBadValueSink([&](const std::u16string& m) { warnings.push_back(m); });
    struct RCase {
        std::function<bool()> ReadGivesDefault;
        std::u16string Warning; // empty: none
    };
    // The two extra numbers of a read are an inclusive range, and a value outside it is unusable
    // like a malformed one. PadSize=0 is outside a font size's own range, so only the size falls
    // back to 8 while the stored name is used. An empty or missing value gives the default without
    // a warning, even when that default lies outside the range.
    const std::vector<RCase> cases = {
        {[&] { return ini.Read(u"mixed", 5) == 5; }, u"[S] mixed=12abc is not a whole number"},
        {[&] { return ini.Read(u"yes", true); }, u"[S] yes=yes is not a whole number"},
        {[&] { return ini.Read(u"two", false); }, u""},
        {[&] { return ini.ReadFont(u"Pad").Size == 8; },
         u"[S] PadSize=0 is not within 1..2147483647"},
        {[&] { return ini.Read(u"big", 9, 0, 65535) == 9; },
         u"[S] big=70000 is not within 0..65535"},
        {[&] { return ini.ReadInteger(u"S", u"low", 4, 0, 10) == 4; },
         u"[S] low=-3 is not within 0..10"},
        {[&] { return ini.ReadFloat(u"S", u"fbad", 1.5) == 1.5; },
         u"[S] fbad=2,25 is not a number"},
        {[&] { return ini.ReadFloat(u"S", u"fbig", 1.5, 0, 100) == 1.5; },
         u"[S] fbig=1e9 is not within 0..100"},
        {[&] { return ini.ReadDate(u"d", 2.0) == 2.0; }, u"[S] d=31/31/2023 is not a date"},
        {[&] { return ini.Read(u"ok", 0, 0, 10) == 7; }, u""},
        {[&] { return ini.Read(u"empty", 3, 5, 6) == 3; }, u""},
        {[&] { return ini.Read(u"missing", 3, 5, 6) == 3; }, u""},
    };
    for (const RCase& item : cases) {
        SCOPED_TRACE(Utf16ToUtf8(item.Warning));
        warnings.clear();
        EXPECT_TRUE(item.ReadGivesDefault());
        if (item.Warning.empty()) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        // Each warning names the file, then the section, key and value, and ends by saying the
        // default is kept.
        EXPECT_EQ(warnings[0], u"Bad value in the settings file " + FName + u": " + item.Warning +
                                   u"; the default is kept.");
    }
    // A whole paragraph in a value is quoted only in part.
    WriteBytes(FPath, "[S]\r\nlong=" + std::string(500, 'x') + "\r\n");
    // The file was rewritten on disk under the same object, which reads the new value without
    // being built again.
    warnings.clear();
    EXPECT_EQ(ini.Read(u"long", 1), 1);
    ASSERT_EQ(warnings.size(), 1u);
    // Only the first 80 units of the value are quoted, followed by three dots.
    EXPECT_NE(warnings[0].find(u"long=" + std::u16string(80, u'x') + u"... is"),
              std::u16string::npos);
}

// The whole value is written to the file, but a read gives at most 2047 units, whether from the
// object that wrote it or from a new one.
TEST_F(IniFile, LongValuesAreCutOnReadOnly) {
    const std::u16string longValue(3000, u'v');
    {
        TIniFileEx ini(u"S", FName);
        ini.Write(u"long", longValue);
        EXPECT_EQ(ini.Read(u"long", u""), longValue.substr(0, 2047));
    }
    EXPECT_EQ(TIniFileEx(u"S", FName).Read(u"long", u"").size(), 2047u);
    EXPECT_NE(ReadBytes(FPath).find(U8(longValue)), std::string::npos) << "the file keeps it all";

    // A cut never leaves half of a surrogate pair.
    const std::u16string emoji = std::u16string(2046, u'a') + u"\U0001F600";
    TIniFileEx ini(u"S", FName);
    ini.Write(u"pair", emoji);
    // 2046 units plus a pair would be cut inside the pair at 2047, so the read stops before the
    // whole pair.
    EXPECT_EQ(ini.Read(u"pair", u""), std::u16string(2046, u'a'));
}

// Without a stored name, a font is the default: size 8, no style, color 0. The Pad entry itself is
// written empty, so reading it as a string gives nothing.
TEST_F(IniFile, Fonts) {
    TIniFileEx ini(u"Form", FName);
    EXPECT_EQ(ini.ReadFont(u"Pad"), (FontStruct{u"Arial", 8, {}, 0}));
    EXPECT_FALSE(ini.ValueExists(u"Pad"));
    const FontStruct font{u"DejaVu Sans", 11, {fsItalic, fsStrikeOut}, 0x00FF8000};
    ini.WriteFont(u"Pad", font);
    EXPECT_TRUE(ini.ValueExists(u"Pad"));
    EXPECT_EQ(ini.Read(u"Pad", u"x"), u"");
    EXPECT_EQ(ini.ReadFont(u"Pad"), font);
    // Italic and strikeout give 10; with bold as 1 and all four styles as 0xF, the bits are bold
    // 1, italic 2, underline 4 and strikeout 8.
    EXPECT_EQ(ini.Read(u"PadStyle", 0), 10);
    // Only the name decides whether a font is there; other keys fall back one by one.
    ini.WriteString(u"Form", u"LoneName", u"Mono");
    ini.WriteString(u"Form", u"LoneStyle", u"0xF");
    EXPECT_EQ(ini.ReadFont(u"Lone"),
              (FontStruct{u"Mono", 8, {fsBold, fsItalic, fsUnderline, fsStrikeOut}, 0}));
    // Bits beyond the four styles are damage: no style is guessed from them.
    ini.WriteString(u"Form", u"LoneStyle", u"0x1FF");
    EXPECT_EQ(ini.ReadFont(u"Lone"), (FontStruct{u"Mono", 8, {}, 0}));
}

// The file uses bare LF breaks and has a comment between keys. The changed key keeps its spelling
// and place, and a new key goes after the section's last key, before the blank line. A new section
// goes at the end, and all of these keep LF.
TEST_F(IniFile, CommentsAndOrderOfAnExistingFileAreKept) {
    WriteBytes(FPath, "; written by hand\n"
                      "[MainForm]\n"
                      "Top = 10\n"
                      "; the width\n"
                      "Width=300\n"
                      "\n"
                      "[Translator]\n"
                      "Last_Language=Deutsch\n");
    {
        TIniFileEx ini(u"MainForm", FName);
        ini.Write(u"width", 640);
        ini.Write(u"Height", 480);
        ini.WriteString(u"Log Settings", u"Verbosity", u"2");
    }
    EXPECT_EQ(ReadBytes(FPath), "; written by hand\n"
                                "[MainForm]\n"
                                "Top = 10\n"
                                "; the width\n"
                                "Width=640\n"
                                "Height=480\n"
                                "\n"
                                "[Translator]\n"
                                "Last_Language=Deutsch\n"
                                "[Log Settings]\n"
                                "Verbosity=2\n");
}

// A file that starts with the UTF-16 little-endian byte order mark is read as such and written
// back the same way, mark included.
TEST_F(IniFile, Utf16FilesStayUtf16) {
    const std::u16string text = u"; \u00dcbersicht\r\n[Main]\r\nName=\u65e5\u672c\r\n";
    WriteBytes(FPath, "\xFF\xFE" + Utf16ToUtf16LE(text));
    {
        TIniFileEx ini(u"Main", FName);
        EXPECT_EQ(ini.Read(u"name", u""), u"\u65e5\u672c");
        ini.Write(u"Path", u"/home/\u00e9l\u00e8ve");
    }
    const std::string bytes = ReadBytes(FPath);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Utf16LEToUtf16(bytes.substr(2)), text + u"Path=/home/\u00e9l\u00e8ve\r\n");
    EXPECT_EQ(TIniFileEx(u"Main", FName).Read(u"Path", u""), u"/home/\u00e9l\u00e8ve");
}

// A file that is not well-formed UTF-8 is read byte by byte with the Windows1252 table, then
// written back as UTF-8 with no mark.
TEST_F(IniFile, Windows1252FileIsReadAndRewrittenAsUtf8) {
    WriteBytes(FPath, "[S]\r\nName=Caf\xE9\r\n");
    {
        TIniFileEx ini(u"S", FName);
        EXPECT_EQ(ini.Read(u"Name", u""), u"Caf\u00e9");
        ini.Write(u"Sign", u"\u20ac");
    }
    EXPECT_EQ(ReadBytes(FPath), "[S]\r\nName=Caf\xC3\xA9\r\nSign=\xE2\x82\xAC\r\n");
    EXPECT_EQ(TIniFileEx(u"S", FName).Read(u"Name", u""), u"Caf\u00e9");
}

// The second object spells the path with ./ and a double slash; both objects reach the same state,
// so each sees the other's write at once.
TEST_F(IniFile, InstancesOnOneFileSeeEachOthersWrites) {
    TIniFileEx second(u"S", Utf8ToUtf16(Path("cfg/deep/./er//App.ini"))); // another spelling
    {
        TIniFileEx first(u"S", FName);
        first.Write(u"k", u"from first");
        EXPECT_EQ(second.Read(u"k", u""), u"from first");
        second.Write(u"other", 2);
        EXPECT_EQ(first.Read(u"other", 0), 2);
    } // freeing first writes both objects' changes
    EXPECT_EQ(ReadBytes(FPath), "[S]\r\nk=from first\r\nother=2\r\n");
    // second is still alive and reads what first wrote.
    EXPECT_FALSE(second.Read(u"k", u"").empty());
}

// The object's own write, not yet in the file, and the other program's rewrite are merged. Reads
// see both, and UpdateFile writes the other program's keys and section with the object's own key
// added to S.
TEST_F(IniFile, ChangesOfAnotherProcessAreReadAndKept) {
    TIniFileEx ini(u"S", FName);
    ini.Write(u"mine", 1);
    // Another program rewrites the file meanwhile.
    WriteBytes(FPath, "[S]\r\ntheirs=2\r\n[T]\r\nx=y\r\n");
    EXPECT_EQ(ini.Read(u"theirs", 0), 2);
    EXPECT_EQ(ini.Read(u"mine", 0), 1);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(FPath), "[S]\r\ntheirs=2\r\nmine=1\r\n[T]\r\nx=y\r\n");
    // Once written, the object's own value no longer wins: the read gives what the next outside
    // rewrite holds.
    WriteBytes(FPath, "[S]\r\nmine=5\r\n");
    EXPECT_EQ(ini.Read(u"mine", 0), 5);
}

// Each name must be rejected while the object is built, with the message the table gives; a path
// that cannot be parsed has no folder part and is reported like a bare file name.
TEST_F(IniFile, CreationFailures) {
    struct Case {
        std::string file;
        std::u16string message;
    };
    // A plain file in the middle of a folder chain makes creating the chain fail with ENOTDIR.
    WriteBytes(Path("plain"), "a file where a folder is needed");
    const Case cases[] = {
        {"Q:/Program Files/App.ini", u"The drive cannot be found"},
        {"Q:\\Program Files\\App.ini", u"The drive cannot be found"},
        {"App.ini", u"Path is empty"},
        {"", u"Path is empty"},
        {Path("a|b/App.ini"), u"Path is empty"}, // not a valid path: no folder part
        {Path("plain/sub/App.ini"), SysErrorMessage(ENOTDIR)},
    };
    for (const Case& c : cases) {
        try {
            TIniFileEx ini(u"S", Utf8ToUtf16(c.file));
            ADD_FAILURE() << "created on " << c.file;
        } catch (const Exception& e) {
            EXPECT_EQ(U8(e.Message()), U8(c.message)) << c.file;
        }
    }
    // A relative name raises EArgumentException, and a file standing where the only folder should
    // be raises EInOutError.
    EXPECT_THROW(TIniFileEx(u"S", u"rel"), EArgumentException);
    EXPECT_THROW(TIniFileEx(u"S", Utf8ToUtf16(Path("plain/x.ini"))), EInOutError);
}

// Write refuses at once when the file is read-only; the object then keeps the old value, and
// freeing it writes nothing.
TEST_F(IniFile, RefusedWritesRaiseAndLeaveTheFileAlone) {
    WriteBytes(FPath, "[S]\r\nk=old\r\n");
    chmod(FPath.c_str(), 0444);
    {
        TIniFileEx ini(u"S", FName);
        try {
            ini.Write(u"k", u"new");
            ADD_FAILURE() << "a read-only file took a write";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), u"Unable to write to " + FName);
        }
        EXPECT_EQ(ini.Read(u"k", u""), u"old");
    }
    EXPECT_EQ(ReadBytes(FPath), "[S]\r\nk=old\r\n");
}

// Here the file turns read-only after a write was accepted, so the failure comes from the
// destructor and reaches the catch outside the block.
TEST_F(IniFile, AFailingFinalWriteRaisesFromTheFree) {
    WriteBytes(FPath, "[S]\r\nk=old\r\n");
    bool raised = false;
    try {
        TIniFileEx ini(u"S", FName);
        ini.Write(u"k", u"new");
        chmod(FPath.c_str(), 0444); // the file becomes read-only before it is written
        // leaving the scope frees the object, which writes
    } catch (const EIniFileException& e) {
        raised = true;
        EXPECT_EQ(e.Message(), u"Unable to write to " + FName);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadBytes(FPath), "[S]\r\nk=old\r\n");

    // UpdateFile reports the same; the destructor then stays quiet while the stack unwinds.
    const auto failWhileUnwinding = [&] {
        TIniFileEx again(u"S", FName);
        chmod(FPath.c_str(), 0644);
        again.Write(u"k", u"newer");
        chmod(FPath.c_str(), 0444);
        try {
            // UpdateFile throws the same exception. Turning it into another exception unwinds
            // through again, whose destructor must not throw then, since a second exception during
            // unwinding ends the program.
            again.UpdateFile();
        } catch (const EIniFileException&) {
            throw std::runtime_error("unwinding");
        }
    };
    EXPECT_THROW(failWhileUnwinding(), std::runtime_error);
    EXPECT_EQ(ReadBytes(FPath), "[S]\r\nk=old\r\n");
}

// A folder at the file's path cannot be read, so reads give defaults, and a write is refused
// rather than replacing the folder.
TEST_F(IniFile, UnreadableFileIsNeverOverwritten) {
    MakeFolder(FPath); // a folder where the file should be
    TIniFileEx ini(u"S", FName);
    EXPECT_EQ(ini.Read(u"k", 3), 3);
    EXPECT_THROW(ini.Write(u"k", 4), EIniFileException);
    EXPECT_TRUE(std::filesystem::is_directory(FPath));
}

// The folder chain is checked again at write time: a file now standing where a folder was makes
// the write fail.
TEST_F(IniFile, AFolderRemovedAfterCreationFailsTheWrite) {
    TIniFileEx ini(u"S", FName);
    std::filesystem::remove_all(Path("cfg/deep"));
    WriteBytes(Path("cfg/deep"), "now a file");
    EXPECT_THROW(ini.Write(u"k", 1), EIniFileException);
}

// The file holds control bytes, invalid sequences and a value made of 100000 NULs. The missing key
// and the NUL value give their defaults, and the string read is cut at 2047 units. A new key is
// still written and is read back by a fresh object.
TEST_F(IniFile, DamagedFilesReadAsDefaultsAndStayUsable) {
    std::string garbage("\x00\x01[\xFF\xFE=\x00\r\n", 10);
    for (int i = 0; i < 20000; ++i)
        garbage.push_back(static_cast<char>(i % 251));
    garbage += "\r\n[S]\r\nk=" + std::string(100000, '\0') + "\r\n";
    WriteBytes(FPath, garbage);
    {
        TIniFileEx ini(u"S", FName);
        EXPECT_EQ(ini.Read(u"missing", 9), 9);
        EXPECT_EQ(ini.Read(u"k", 9), 9);
        EXPECT_EQ(ini.Read(u"k", u"").size(), 2047u);
        ini.Write(u"fresh", 1);
    }
    EXPECT_EQ(TIniFileEx(u"S", FName).Read(u"fresh", 0), 1);
}

} // namespace
