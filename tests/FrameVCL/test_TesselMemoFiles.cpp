/*
 * Checks how TTesselMemo reads and writes text files. The memo's LoadFromFile picks the encoding
 * from a byte-order mark, from valid UTF-8 or from an ANSI fallback. It turns every line break
 * into CRLF. It returns false and keeps the old text when the file is missing, is a folder, has an
 * empty path or is locked. Lines() saves in the encoding it loaded, saves text with characters
 * outside the ANSI code page as UTF-8 with a mark, and throws EFileError instead of returning
 * false. The fixture gives each test a fresh temporary folder and helpers for raw bytes.
 */
#include "WrenVcl.Visual.Memo.h"

#include "Platform.FileLock.h"
#include "Platform.FileLockFake.h"
#include "WrenCore.Errors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace WrenVcl;

namespace {

class MemoFiles : public ::testing::Test {
protected:
    // Every path below lies in this folder, so a folder that could not be made stops the test
    // here.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    std::u16string PathOf(const char* name) const {
        // Paths are built as UTF-16 strings, the form that the memo's file methods take.
        return folder.filePath(QString::fromUtf8(name)).toStdU16String();
    }
    std::u16string Write(const char* name, const std::string& bytes) const {
        const std::u16string path = PathOf(name);
        // Binary mode writes the bytes with no newline translation, and the stream is a temporary,
        // so it is flushed and closed at the end of this statement, before the memo opens the
        // file.
        std::ofstream(QString::fromStdU16String(path).toStdString(), std::ios::binary) << bytes;
        return path;
    }
    std::string Read(const std::u16string& path) const {
        std::ifstream in(QString::fromStdU16String(path).toStdString(), std::ios::binary);
        // Reads the whole file as raw bytes; the empty braces are the end-of-stream iterator.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    QTemporaryDir folder;
    TTesselMemo memo;
};

TEST_F(MemoFiles, LoadFromFileDecodesAndConvertsBreaks) {
    const struct {
        const char* bytes;
        // Lengths are given by hand because the UTF-16 cases hold zero bytes: "\xFF\xFE"
        // "A\0\n\0B\0" is 8 bytes, but strlen would stop after 3.
        std::size_t size;
        std::u16string text;
    } cases[] = {
        {"\xEF\xBB\xBFna\xC3\xAFve\n", 10, u"na\u00efve\r\n"}, // UTF-8 with its mark
        {"caf\xC3\xA9\rx", 7, u"caf\u00e9\r\nx"},              // UTF-8 without a mark
        {"caf\xE9", 4, u"caf\u00e9"},                          // not UTF-8: ANSI
        {"\xFF\xFE"
         "A\0\n\0B\0",
         8, u"A\r\nB"},                            // UTF-16 LE
        {"\xFE\xFF\0A\0\r\0\n\0B", 10, u"A\r\nB"}, // UTF-16 BE
        {"", 0, u""},
    };
    for (const auto& c : cases) {
        // Resetting the text every round lets the empty last case prove that loading an empty file
        // clears the memo instead of keeping "before".
        memo.SetText(u"before");
        ASSERT_TRUE(memo.LoadFromFile(Write("in.txt", std::string(c.bytes, c.size))));
        EXPECT_EQ(memo.Text(), c.text);
    }
}

TEST_F(MemoFiles, LoadFromFileRefusesMissingAndLockedFiles) {
    memo.SetText(u"pad");
    // A missing file, a folder and an empty path all give false instead of throwing.
    EXPECT_FALSE(memo.LoadFromFile(PathOf("missing.txt")));
    EXPECT_FALSE(memo.LoadFromFile(folder.path().toStdU16String())); // a folder
    EXPECT_FALSE(memo.LoadFromFile(u""));

    const std::u16string held = Write("held.txt", "other program's text");
    {
        // Held open elsewhere: the Linux test sees every open handle, ours included.
        std::ifstream open(QString::fromStdU16String(held).toStdString());
        ASSERT_TRUE(open.is_open());
        // The load is refused while this stream still holds the file open.
        EXPECT_FALSE(memo.LoadFromFile(held));
    }
    // A fake lock check whose Locked set names the paths it reports as locked, here the file that
    // was just closed.
    WrenPlatform::TFakeFileLockTest locks;
    locks.Locked.insert(held);
    {
        // The fake answers lock checks only inside this block; after the block, the same file
        // loads at the end of the test.
        WrenPlatform::TScopedService<WrenPlatform::IFileLockTest> useFake(
            WrenPlatform::FileLockTestService(), locks);
        EXPECT_FALSE(memo.LoadFromFile(held));
    }
    // None of the refused loads changed the text.
    EXPECT_EQ(memo.Text(), u"pad");
    EXPECT_TRUE(memo.LoadFromFile(held));
    EXPECT_EQ(memo.Text(), u"other program's text");
}

// The category list is read and written back in the encoding it came in.
TEST_F(MemoFiles, LinesRoundTripKeepsTheEncoding) {
    // Each case gives the file name, its bytes, the encoding Lines() should report, and the bytes
    // after one line is added and the list is saved; every saved line ends in CRLF, so "plain\n"
    // comes back as "plain\r\nx\r\n".
    const struct {
        const char* name;
        std::string bytes;
        TMemoFileEncoding encoding;
        std::string saved; // after adding the line "x"
    } cases[] = {
        {"ansi", "caf\xE9\r\n", TMemoFileEncoding::Ansi, "caf\xE9\r\nx\r\n"},
        {"ascii", "plain\n", TMemoFileEncoding::Ansi, "plain\r\nx\r\n"},
        {"utf8", "caf\xC3\xA9", TMemoFileEncoding::Utf8, "caf\xC3\xA9\r\nx\r\n"},
        {"utf8bom",
         "\xEF\xBB\xBF"
         "a",
         TMemoFileEncoding::Utf8Bom,
         "\xEF\xBB\xBF"
         "a\r\nx\r\n"},
        {"utf16le",
         std::string("\xFF\xFE"
                     "a\0",
                     4),
         TMemoFileEncoding::Utf16LE,
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0x\0\r\0\n\0",
                     14)},
        {"utf16be", std::string("\xFE\xFF\0a", 4), TMemoFileEncoding::Utf16BE,
         std::string("\xFE\xFF\0a\0\r\0\n\0x\0\r\0\n", 14)},
    };
    for (const auto& c : cases) {
        // Names the failing case, because one loop checks all six.
        SCOPED_TRACE(c.name);
        const std::u16string path = Write(c.name, c.bytes);
        // The same file is loaded, extended and overwritten, so Read sees exactly what SaveToFile
        // wrote.
        memo.Lines().LoadFromFile(path);
        // Pure ASCII reports Ansi, not UTF-8, and is saved back unchanged apart from the line
        // breaks.
        EXPECT_EQ(memo.Lines().Encoding(), c.encoding);
        memo.Lines().Add(u"x");
        memo.Lines().SaveToFile(path);
        EXPECT_EQ(Read(path), c.saved);
    }
}

TEST_F(MemoFiles, LinesSaveNeverLosesCharacters) {
    // This memo has never loaded a file, so it has no encoding to keep.
    TTesselMemo fresh;
    fresh.SetText(u"caf\u00e9\r\nZ\u0151ld"); // ő is not in the ANSI code page
    const std::u16string path = PathOf("list");
    fresh.Lines().SaveToFile(path);
    // Because ő cannot be written in ANSI, the save uses UTF-8 with a mark and also ends the last
    // line with CRLF.
    EXPECT_EQ(Read(path), "\xEF\xBB\xBF"
                          "caf\xC3\xA9\r\nZ\xC5\x91ld\r\n");
    TTesselMemo back;
    back.Lines().LoadFromFile(path);
    // The trailing CRLF written by the save comes back as part of the text.
    EXPECT_EQ(back.Text(), u"caf\u00e9\r\nZ\u0151ld\r\n");
}

TEST_F(MemoFiles, LinesFailuresLeaveTheText) {
    memo.SetText(u"kept");
    // Unlike the memo's own LoadFromFile, Lines() reports failure by throwing EFileError, and the
    // text is left as it was.
    EXPECT_THROW(memo.Lines().LoadFromFile(PathOf("missing")), WrenCore::EFileError);
    EXPECT_EQ(memo.Text(), u"kept");
    try {
        memo.Lines().SaveToFile(PathOf("no/such/folder/list"));
        FAIL() << "saved into a missing folder";
    } catch (const WrenCore::EFileError& error) {
        // The message begins with the quoted path followed by a full stop and a space.
        EXPECT_TRUE(error.Message().starts_with(u"Cannot create file \"" +
                                                PathOf("no/such/folder/list") + u"\". "));
    }
}

} // namespace
