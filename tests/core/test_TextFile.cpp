/*
 * Tests writing text through StringToFile and reading it through StringFromFile and
 * DecodeTextBytes. The write tests cover replacing versus appending, byte order mark modes,
 * creating folders, keeping modes, owners and symbolic links, and errors and lock waits. The read
 * tests cover encoding detection and the error messages. The TextFile fixture gives each test its
 * own TempFolder and builds each path twice: as bytes for the POSIX calls and as UTF-16 for the
 * WrenCore calls.
 */
#include "FileTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.SafeFile.h"
#include "WrenCore.TextFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace WrenCore;
using FileTestSupport::ListNames;
using FileTestSupport::ReadBytes;
using FileTestSupport::TempFolder;
using FileTestSupport::WriteBytes;

namespace {

// The mask keeps setuid, setgid and sticky bits as well as the permissions. A failed stat is
// recorded as a test failure and yields 0 from the zeroed struct.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// temp lives as long as one test, so tests can reuse names such as "pad.txt".
class TextFile : public ::testing::Test {
protected:
    std::string Raw(const char* name) const { return temp / name; }
    std::u16string Name(const char* name) const { return U16(temp / name); }
    TempFolder temp;
};

} // namespace

TEST(TextFileBom, HasNonAsciiChars) {
    EXPECT_FALSE(HasNonAsciiChars(u""));
    EXPECT_FALSE(HasNonAsciiChars(u"plain \x7f text"));
    EXPECT_TRUE(HasNonAsciiChars(u"caf\u00e9"));
    EXPECT_TRUE(HasNonAsciiChars(u"\x80"));
}

// With overwrite true, the mark depends on the mode. bomIfNeeded writes it only for non-ASCII
// text, bomAlways writes it even for empty text, bomNever never does, and an unknown value such as
// 7 behaves like bomNever.
TEST_F(TextFile, ReplaceWritesTheByteOrderMarkByMode) {
    struct Case {
        std::u16string text;
        TBomMode bom;
        std::string bytes;
    };
    const Case cases[] = {
        {u"abc", bomIfNeeded, "abc"},
        {u"\u00e9", bomIfNeeded, "\xEF\xBB\xBF\xC3\xA9"},
        {u"\u00e9", bomNever, "\xC3\xA9"},
        {u"abc", bomAlways,
         "\xEF\xBB\xBF"
         "abc"},
        {u"", bomIfNeeded, ""},
        {u"", bomAlways, "\xEF\xBB\xBF"},
        {u"\u00e9", static_cast<TBomMode>(7), "\xC3\xA9"},
        {u"a\r\nb\U0001F600", bomNever, "a\r\nb\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        // The old content is longer than every case, so a replace that failed to drop old bytes
        // would leave a tail behind.
        WriteBytes(Raw("pad.txt"), "previous content that is longer than any case");
        StringToFile(Name("pad.txt"), c.text, true, c.bom);
        EXPECT_EQ(ReadBytes(Raw("pad.txt")), c.bytes) << U8(c.text) << " mode " << c.bom;
    }
    EXPECT_EQ(ListNames(temp.Path()), "pad.txt"); // no temporary file left behind
}

// With overwrite false, no mark is written even under bomAlways, and nothing already in the file
// is changed.
TEST_F(TextFile, AppendNeverWritesAMarkAndKeepsTheBeginning) {
    StringToFile(Name("backup.temp"), u"\u00e9", false, bomAlways);
    EXPECT_EQ(ReadBytes(Raw("backup.temp")), "\xC3\xA9");
    StringToFile(Name("backup.temp"), u"\r\nnext \u20ac", false, bomIfNeeded);
    EXPECT_EQ(ReadBytes(Raw("backup.temp")), "\xC3\xA9\r\nnext \xE2\x82\xAC");
    // An empty append creates a missing file and changes nothing else.
    StringToFile(Name("empty.txt"), u"", false, bomIfNeeded);
    EXPECT_EQ(ReadBytes(Raw("empty.txt")), "");
    StringToFile(Name("backup.temp"), u"", false, bomAlways);
    EXPECT_EQ(ReadBytes(Raw("backup.temp")), "\xC3\xA9\r\nnext \xE2\x82\xAC");
}

TEST_F(TextFile, CreatesMissingFolders) {
    const std::u16string file = temp.Path16() + u"Wren Snipcase/sub/My pad.txt";
    StringToFile(file, u"x", true, bomIfNeeded);
    EXPECT_EQ(ReadBytes(U8(file)), "x");
    StringToFile(temp.Path16() + u"other/backup.temp", u"y", false, bomIfNeeded);
    EXPECT_EQ(ReadBytes(temp / "other/backup.temp"), "y");
}

TEST_F(TextFile, ReplaceKeepsPermissionBitsAndNewFilesFollowTheUmask) {
    WriteBytes(Raw("private.txt"), "old");
    ASSERT_EQ(chmod(Raw("private.txt").c_str(), 0640), 0);
    StringToFile(Name("private.txt"), u"new", true, bomIfNeeded);
    // A replaced file keeps the 0640 it had, rather than getting a new file's mode.
    EXPECT_EQ(ModeOf(Raw("private.txt")), 0640u);

    const mode_t oldMask = umask(027);
    StringToFile(Name("fresh.txt"), u"new", true, bomIfNeeded);
    StringToFile(Name("appended.txt"), u"new", false, bomIfNeeded);
    // The umask is process-wide, so it is restored before the checks to keep it from leaking into
    // later tests.
    umask(oldMask);
    // New files get the usual 0666 masked by the umask: 0666 & ~027 = 0640, both for replace and
    // for append.
    EXPECT_EQ(ModeOf(Raw("fresh.txt")), 0640u);
    EXPECT_EQ(ModeOf(Raw("appended.txt")), 0640u);
}

TEST_F(TextFile, ReplaceThroughASymbolicLinkReplacesItsTarget) {
    ASSERT_EQ(mkdir(Raw("real").c_str(), 0777), 0);
    WriteBytes(Raw("real/pad.txt"), "old");
    ASSERT_EQ(symlink("real/pad.txt", Raw("link1").c_str()), 0);       // relative
    ASSERT_EQ(symlink(Raw("link1").c_str(), Raw("link2").c_str()), 0); // a chain
    // The write follows link2 to link1 and then to real/pad.txt. link1 is relative, so it is
    // resolved against its own folder.
    StringToFile(Name("link2"), u"new", true, bomIfNeeded);
    EXPECT_EQ(ReadBytes(Raw("real/pad.txt")), "new");
    struct stat info {};
    ASSERT_EQ(lstat(Raw("link1").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(Raw("link2").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // Only the target is in its folder, so no temporary file was left next to the target.
    EXPECT_EQ(ListNames(Raw("real")), "pad.txt");

    // A dangling link gets its target created, as opening it for writing would.
    ASSERT_EQ(symlink("real/later.txt", Raw("dangling").c_str()), 0);
    StringToFile(Name("dangling"), u"born", true, bomIfNeeded);
    EXPECT_EQ(ReadBytes(Raw("real/later.txt")), "born");

    ASSERT_EQ(symlink("loop", Raw("loop").c_str()), 0);
    // A link that points at itself cannot be resolved, and that is reported as EFileError.
    EXPECT_THROW(StringToFile(Name("loop"), u"x", true, bomIfNeeded), EFileError);
}

TEST_F(TextFile, WritingErrorsNameTheFileAndTheReason) {
    ASSERT_EQ(mkdir(Raw("folder").c_str(), 0777), 0);
    for (bool overwrite : {true, false}) {
        try {
            // Both replacing and appending over a folder fail the same way.
            StringToFile(Name("folder"), u"x", overwrite, bomIfNeeded);
            FAIL() << "writing over a folder succeeded";
        } catch (const EFileError& e) {
            // The message is "Error writing to file <name>: " followed by the system's reason, and
            // Code() carries the errno value.
            EXPECT_EQ(e.Message(),
                      u"Error writing to file " + Name("folder") + u": Is a directory");
            EXPECT_EQ(e.Code(), EISDIR);
        }
    }
}

TEST_F(TextFile, FileNameWithoutFolderFailsTheFolderAssertion) {
    // Neither a bare name nor this name containing '|' gets past folder creation, which raises
    // EAssertionFailed instead of EFileError.
    for (const char16_t* name : {u"relative.txt", u"/tmp/bad|name.txt"}) {
        try {
            StringToFile(name, u"x", true, bomIfNeeded);
            FAIL() << "no assertion";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message(), u"ForceDirectories - Parameter is empty!");
        }
    }
    // Nothing was written relative to the working folder.
    EXPECT_FALSE(FileTestSupport::Exists("relative.txt"));
}

TEST_F(TextFile, WaitsForAnotherWriterAndGivesUpWhenItNeverLetsGo) {
    WriteBytes(Raw("pad.txt"), "old");
    const int holder = open(Raw("pad.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // flock takes an exclusive lock even on a read-only descriptor. StringToFile honours it by
    // waiting for it, not by checking access rights.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    try {
        StringToFile(Name("pad.txt"), u"new", true, bomIfNeeded);
        FAIL() << "wrote through another writer's lock";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), u"Error writing to file " + Name("pad.txt") +
                                   u": The file is locked by another writer");
    }
    // A write that gives up leaves the old bytes and no temporary file.
    EXPECT_EQ(ReadBytes(Raw("pad.txt")), "old");
    EXPECT_EQ(ListNames(temp.Path()), "pad.txt");

    // A writer that lets go in time is waited for.
    std::thread releaser([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(holder);
    });
    StringToFile(Name("pad.txt"), u"new", true, bomIfNeeded);
    releaser.join();
    EXPECT_EQ(ReadBytes(Raw("pad.txt")), "new");
}

// Runs only as root. A replaced file keeps its uid, gid and the setuid bit of 04751 along with its
// permissions.
TEST_F(TextFile, ReplaceKeepsTheOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    WriteBytes(Raw("theirs.txt"), "old");
    ASSERT_EQ(chown(Raw("theirs.txt").c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod(Raw("theirs.txt").c_str(), 04751), 0);
    StringToFile(Name("theirs.txt"), u"new", true, bomIfNeeded);
    struct stat info {};
    ASSERT_EQ(stat(Raw("theirs.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(info.st_mode & 07777, 04751u);
    EXPECT_EQ(ReadBytes(Raw("theirs.txt")), "new");
}

// Detection order: the FF FE or FE FF mark picks UTF-16 little or big endian, the EF BB BF mark
// picks UTF-8, valid UTF-8 without a mark is taken as UTF-8, and anything else is Windows-1252. A
// mark wins even when the bytes after it are invalid, which gives U+FFFD.
TEST(TextFileDecoding, DetectsTheEncoding) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {std::string("\xFF\xFE\x41\x00", 4), u"A"},
        {std::string("\xFE\xFF\x00\x41\x20\xAC", 6), u"A\u20ac"},
        {"\xE9", u"\u00e9"},                         // not UTF-8: Windows-1252
        {"\x80 caf\xE9", u"\u20ac caf\u00e9"},       // Windows-1252 beyond Latin-1
        {"a\xC3", u"a\u00c3"},                       // cut sequence is not UTF-8
        {"\xEF\xBB\xBF", u""},                       // a mark alone
        {"\xEF\xBB\xBF\xC3\xA9", u"\u00e9"},         // mark and UTF-8
        {"\xEF\xBB\xBF\xE9", u"\uFFFD"},             // the mark decides, even if wrong
        {"\xC3\xA9\r\n", u"\u00e9\r\n"},             // UTF-8 without a mark
        {std::string("\xFF\xFE\x41", 3), u"\uFFFD"}, // odd UTF-16 length
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeTextBytes(c.bytes), c.text) << c.bytes.size() << " bytes";
}

TEST(TextFileDecoding, GivenEncodingSkipsOnlyItsOwnMark) {
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF\xC3\xA9", TTextEncoding::Utf8), u"\u00e9");
    // Invalid UTF-8 under an explicit Utf8 becomes U+FFFD instead of falling back to Windows-1252.
    EXPECT_EQ(DecodeTextBytes("\xE9", TTextEncoding::Utf8), u"\uFFFD");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFE\x41\x00", 4), TTextEncoding::Utf16LE), u"A");
    EXPECT_EQ(DecodeTextBytes(std::string("\x41\x00", 2), TTextEncoding::Utf16LE), u"A");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFE\xFF\x00\x41", 4), TTextEncoding::Utf16BE), u"A");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFE\x41\x00", 4), TTextEncoding::Utf16BE),
              u"\uFFFE\u4100");
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF", TTextEncoding::Windows1252), u"\u00ef\u00bb\u00bf");
}

TEST_F(TextFile, ReadsBackWhatItWrote) {
    const std::u16string text = u"first\r\nsecond \u00e9\u20ac\U0001F600\r\n";
    StringToFile(Name("pad.txt"), text, true, bomIfNeeded);
    // The emoji survives the UTF-8 round trip as one surrogate pair.
    EXPECT_EQ(StringFromFile(Name("pad.txt")), text);
    StringToFile(Name("pad.txt"), u"more", false, bomIfNeeded);
    // The append wrote no second mark, so the file still decodes as one text.
    EXPECT_EQ(StringFromFile(Name("pad.txt")), text + u"more");
    WriteBytes(Raw("latin.txt"), "caf\xE9");
    EXPECT_EQ(StringFromFile(Name("latin.txt")), u"caf\u00e9");
    // Without a mark and not valid UTF-8, the file reads the same as with Windows-1252 given
    // explicitly.
    EXPECT_EQ(StringFromFile(Name("latin.txt"), TTextEncoding::Windows1252), u"caf\u00e9");
}

TEST_F(TextFile, ReadingErrors) {
    // The message of the EFileError thrown by StringFromFile, or a marker when nothing is thrown.
    const auto messageOf = [](std::u16string_view name) -> std::u16string {
        try {
            StringFromFile(name);
        } catch (const EFileError& e) {
            return e.Message();
        }
        return u"<nothing thrown>";
    };
    EXPECT_EQ(messageOf(Name("missing.txt")),
              u"Cannot open file \"" + Name("missing.txt") + u"\". No such file or directory");
    // An empty name fails at open, like a missing file.
    EXPECT_EQ(messageOf(u""), u"Cannot open file \"\". No such file or directory");
    // A folder opens but fails at read, so its message says "Cannot read".
    EXPECT_EQ(messageOf(temp.Path16()),
              u"Cannot read file \"" + temp.Path16() + u"\". Is a directory");

    // A sparse file of exactly 2 GiB costs no disk space.
    const int fd = open(Raw("huge.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // A size exactly equal to MaxReadableFileSize is already rejected, so the limit is exclusive.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(MaxReadableFileSize)), 0);
    close(fd);
    EXPECT_EQ(messageOf(Name("huge.bin")), u"The specified file is too long.");
}

TEST_F(TextFile, ReadsFilesWhoseSizeIsNotKnownInAdvance) {
    // Files of /proc report size 0 but have content.
    const std::u16string status = StringFromFile(u"/proc/self/status");
    EXPECT_NE(status.find(u"Name:"), std::u16string::npos);
}
