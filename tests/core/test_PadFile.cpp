// The save path's record of a pad's file: the identity that writes and reads report, the
// append-only save and its fall-backs, which must give the bytes of a full save every time, and
// the files changed by another program.
#include "FileTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.PadFile.h"
#include "WrenCore.PadText.h"
#include "WrenCore.SafeFile.h"
#include "WrenCore.TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace WrenCore;
using FileTestSupport::ListNames;
using FileTestSupport::ReadBytes;
using FileTestSupport::RunInChild;
using FileTestSupport::TempFolder;
using FileTestSupport::WriteBytes;
using TSaveResult = TPadFile::TSaveResult;

namespace {

// Reads the identity straight from stat so the library's reports can be compared with the disk; a
// failed stat gives a default identity.
RFileIdentity Stat(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return RFileIdentity{true,
                         static_cast<std::uint64_t>(info.st_dev),
                         static_cast<std::uint64_t>(info.st_ino),
                         static_cast<std::uint64_t>(info.st_size),
                         info.st_mtim.tv_sec,
                         info.st_mtim.tv_nsec};
}

} // namespace

TEST(FileIdentity, EveryWriteAndReadReportsTheFileAsItIsOnDisk) {
    TempFolder temp;
    const std::string path = temp / "pad.txt";
    // true replaces the file and gives a new inode each time. false appends in place, and é adds
    // two UTF-8 bytes to the three, giving 5.
    const RFileIdentity first = StringToFile(U16(path), u"abc", true, bomIfNeeded);
    EXPECT_EQ(first, Stat(path));
    EXPECT_EQ(first.Size, 3u);
    const RFileIdentity second = StringToFile(U16(path), u"abc", true, bomIfNeeded);
    EXPECT_EQ(second, Stat(path));
    EXPECT_NE(second.Inode, first.Inode) << "a replace makes a new file";

    const RFileIdentity appended = StringToFile(U16(path), u"\u00e9", false, bomIfNeeded);
    EXPECT_EQ(appended, Stat(path));
    EXPECT_EQ(appended.Size, 5u);
    EXPECT_EQ(appended.Inode, second.Inode) << "an append keeps the file";

    // StringFromFile fills the identity through its out parameter as part of the same read.
    RFileIdentity read;
    EXPECT_EQ(StringFromFile(U16(path), std::nullopt, &read), u"abc\u00e9");
    EXPECT_EQ(read, Stat(path));
    EXPECT_EQ(FileIdentityOf(U16(path)), Stat(path));
    EXPECT_FALSE(FileIdentityOf(U16(temp / "missing.txt")).Exists);
}

TEST(FileIdentity, AConditionalAppendWritesNothingToAFileThatChangedOrWent) {
    TempFolder temp;
    const std::string path = temp / "pad.txt";
    const RFileIdentity written = StringToFile(U16(path), u"abc", true, bomIfNeeded);
    // The append goes through only while the file still matches the passed identity, and it
    // returns the new identity for the next call.
    const RFileIdentity appended = AppendToFileIfUnchanged(U16(path), u"d", written);
    EXPECT_EQ(appended, Stat(path));
    EXPECT_EQ(ReadBytes(path), "abcd");
    // Another program appended: the record is stale and nothing is added.
    WriteBytes(path, "abcdX");
    // A stale record gives back an identity with Exists false, and the file stays as the other
    // program wrote it.
    EXPECT_FALSE(AppendToFileIfUnchanged(U16(path), u"e", appended).Exists);
    EXPECT_EQ(ReadBytes(path), "abcdX");
    // A file that has gone is not created again.
    const RFileIdentity now = Stat(path);
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_FALSE(AppendToFileIfUnchanged(U16(path), u"e", now).Exists);
    // The empty listing shows that the append did not create the deleted file again.
    EXPECT_EQ(ListNames(temp.Path()), "");
}

TEST(PadFile, SavedFormIsWhatAFullSaveWrites) {
    using namespace std::string_view_literals;
    // Saved form means the bytes StringToFile writes with bomIfNeeded: CR LF breaks only, and a
    // UTF-8 byte order mark exactly when the text has non-ASCII characters.
    struct RCase {
        std::string_view bytes;
        bool saved;
    } const cases[] = {
        {""sv, true},
        {"abc\r\ndef"sv, true},
        {"\xEF\xBB\xBF\xC3\xA9\r\n"sv, true},
        {"\xC3\xA9\r\n"sv, false}, // non-ASCII without the mark
        {"\xEF\xBB\xBF"
         "abc"sv,
         false},                // the mark on an ASCII text
        {"a\nb"sv, false},      // a lone LF
        {"a\rb"sv, false},      // a lone CR
        {"a\r"sv, false},       // a CR at the end
        {"\xE9t\xE9"sv, false}, // Windows-1252
        {"\xFF\xFE"
         "a\0"sv,
         false}, // UTF-16
    };
    for (const RCase& c : cases) {
        EXPECT_EQ(IsSavedForm(c.bytes), c.saved) << c.bytes;
        // Loading finds the same in its one pass over the bytes: a capture is appended to a file
        // in the saved form, and any other file is written whole. The model keeps the loaded
        // text's buffer, which has room for the capture.
        {
            TempFolder temp;
            WriteBytes(temp / "pad", std::string(c.bytes));
            TPadFile file;
            std::optional<std::u16string> text = file.Load(U16(temp / "pad"));
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, DecodeTextBytes(c.bytes));
            // The address is taken before the move so the test can see TPadText keep the same
            // buffer after adding a line.
            const char16_t* buffer = text->data();
            TPadText pad(std::move(*text));
            pad.AddLine(u"x");
            EXPECT_EQ(pad.Text().data(), buffer);
            // With appending allowed, Save reports Appended exactly for the saved-form bytes; any
            // other file is replaced, so the result still matches a full save.
            EXPECT_EQ(file.Save(pad.Text(), true) == TSaveResult::Appended, c.saved) << c.bytes;
        }
        if (c.saved) {
            TempFolder temp;
            // For saved forms, a full save of the decoded text gives back the original bytes.
            StringToFile(U16(temp / "f"), DecodeTextBytes(c.bytes), true, bomIfNeeded);
            EXPECT_EQ(ReadBytes(temp / "f"), c.bytes);
        }
    }
}

namespace {

// A pad saved through TPadFile as the window saves it, beside a reference file that a full save
// of the same text writes every time.
class PadFileSequence : public ::testing::Test {
protected:
    // Every sequence starts from a one-line file loaded through the same TPadFile, so the file's
    // record matches the disk before the first save.
    void SetUp() override {
        WriteBytes(path, "[Main]\r\n");
        pad.SetText(*file.Load(U16(path)));
    }

    // Captures are remembered until the next Save so they can be added again after a reload.
    void Capture(std::u16string_view line) {
        pad.AddLine(line);
        captures.emplace_back(line);
    }
    // An own edit forbids appending on the next save, since the text may then differ from the disk
    // anywhere.
    void Edit(std::u16string text) {
        pad.SetText(std::move(text));
        ownEdits = true;
    }
    // Saves, reloading and adding the captures again when another program changed the file.
    TSaveResult Save() {
        // The second argument allows an append only when the pad changed through captures alone.
        TSaveResult result = file.Save(pad.Text(), !ownEdits);
        // After ChangedOnDisk, the file's current text is loaded and the captures added again, so
        // lines another program wrote are kept. With own edits, ChangedOnDisk is returned as it
        // is.
        if (result == TSaveResult::ChangedOnDisk && !ownEdits) {
            pad.SetText(*file.Load(U16(path)));
            for (const std::u16string& line : captures)
                pad.AddLine(line);
            result = file.Save(pad.Text(), true);
        }
        // Both are reset after every save, whatever its result.
        ownEdits = false;
        captures.clear();
        return result;
    }
    // Writes the same text to a second file with a full save, giving the bytes each save must
    // leave in Main.txt.
    std::string FullSave() const {
        StringToFile(U16(reference), pad.Text(), true, bomIfNeeded);
        return ReadBytes(reference);
    }

    TempFolder temp;
    const std::string path = temp / "Main.txt";
    const std::string reference = temp / "reference.txt";
    TPadFile file;
    TPadText pad;
    bool ownEdits = false;
    std::vector<std::u16string> captures;
};

} // namespace

TEST_F(PadFileSequence, EverySaveWritesTheBytesOfAFullSave) {
    struct RStep {
        const char* what;
        std::function<void()> act;
        TSaveResult expected;
    };
    // A capture appends, but the first non-ASCII line is Replaced because the byte order mark must
    // go at the file's start; later non-ASCII lines append after it. Edits, sorting and clearing
    // replace. A capture after an own edit, or after text with no final break, appends again.
    const RStep steps[] = {
        {"capture", [&] { Capture(u"one"); }, TSaveResult::Appended},
        {"two captures, one save", [&] { Capture(u"two"), Capture(u"three"); },
         TSaveResult::Appended},
        {"an empty capture", [&] { Capture(u""); }, TSaveResult::Appended},
        {"nothing new", [] {}, TSaveResult::Appended},
        {"the first non-ASCII character", [&] { Capture(u"caf\u00e9"); }, TSaveResult::Replaced},
        {"more non-ASCII after the mark", [&] { Capture(u"na\u00efve \U0001F600"); },
         TSaveResult::Appended},
        {"an edit in the middle",
         [&] {
             std::u16string text = pad.Text();
             text.replace(text.find(u"two"), 3, u"2");
             Edit(text);
         },
         TSaveResult::Replaced},
        {"a capture after the edit", [&] { Capture(u"four"); }, TSaveResult::Appended},
        {"sort",
         [&] {
             std::vector<std::u16string> lines;
             for (int i = 0; i < pad.LineCount(); ++i)
                 lines.emplace_back(pad.Line(i));
             std::sort(lines.begin(), lines.end());
             std::u16string text;
             for (const auto& line : lines)
                 text += line + u"\r\n";
             Edit(text);
         },
         TSaveResult::Replaced},
        {"clear", [&] { Edit(u""); }, TSaveResult::Replaced},
        {"a capture into the empty pad", [&] { Capture(u"five"); }, TSaveResult::Appended},
        {"a dropped file without a final break", [&] { Edit(u"dropped\r\ntext"); },
         TSaveResult::Replaced},
        {"a capture after a text without a final break", [&] { Capture(u"six"); },
         TSaveResult::Appended},
        {"another program appends a line",
         [&] {
             // The other program's append makes the next Save see ChangedOnDisk; the fixture
             // reloads, adds seven again and then appends.
             WriteBytes(path, ReadBytes(path) + "\r\nfrom elsewhere\r\n");
             Capture(u"seven");
         },
         TSaveResult::Appended},
        {"another program rewrites the file with LF breaks",
         [&] {
             // LF breaks are not the saved form, so after the reload the save writes the whole
             // file.
             WriteBytes(path, "rewritten\nby an editor\n");
             Capture(u"eight");
         },
         TSaveResult::Replaced},
        {"a capture after that", [&] { Capture(u"nine"); }, TSaveResult::Appended},
    };
    for (const RStep& step : steps) {
        step.act();
        EXPECT_EQ(Save(), step.expected) << step.what;
        EXPECT_EQ(ReadBytes(path), FullSave()) << step.what;
        // The reloaded text holds the other program's line, and the capture seven follows it.
        if (std::string_view(step.what) == "another program appends a line") {
            EXPECT_TRUE(ReadBytes(path).ends_with("six\r\nfrom elsewhere\r\nseven\r\n"));
        }
    }
    // No temporary or backup files remain beside the two.
    EXPECT_EQ(ListNames(temp.Path()), "Main.txt reference.txt");
}

TEST_F(PadFileSequence, ASurrogatePairCutByASaveIsWrittenWhole) {
    // A lone high surrogate ends the text, so the bytes on disk hold something other than the
    // pair's encoding.
    Edit(u"x\xD83D");
    EXPECT_EQ(Save(), TSaveResult::Replaced);
    // Typing the pair's second half is an own edit: the pad then only grew, but the bytes differ.
    pad.SetText(pad.Text() + u"\xDE00");
    // Appending is allowed and the text only grew, yet the whole pair's bytes differ from what is
    // on disk, so the file is replaced.
    EXPECT_EQ(file.Save(pad.Text(), true), TSaveResult::Replaced);
    EXPECT_EQ(ReadBytes(path), FullSave());
}

TEST_F(PadFileSequence, AFileChangedOnDiskIsReportedAndLeftAlone) {
    Edit(u"my own edit\r\n");
    WriteBytes(path, "theirs\r\n");
    // With appending refused, a file changed by another program is reported and not written.
    EXPECT_EQ(file.Save(pad.Text(), false), TSaveResult::ChangedOnDisk);
    EXPECT_EQ(ReadBytes(path), "theirs\r\n");
    // A file that has gone is written anew: nothing on disk is lost by that.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // Once the file is deleted there is nothing on disk to lose, so the save writes it anew.
    EXPECT_EQ(file.Save(pad.Text(), false), TSaveResult::Replaced);
    EXPECT_EQ(ReadBytes(path), "my own edit\r\n");
}

TEST_F(PadFileSequence, AFailedAppendIsCutBackAndTheRecordStaysTrue) {
    Capture(u"one");
    ASSERT_EQ(Save(), TSaveResult::Appended);
    const std::string before = ReadBytes(path);
    // RunInChild's returned string must be OK; each failing check returns text that names what
    // went wrong.
    EXPECT_EQ(RunInChild([&] {
                  // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead
                  // of ending the process, and 64 bytes cannot hold 200 more characters.
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{64, 64};
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                      return std::string("FAIL: setrlimit");
                  pad.AddLine(std::u16string(200, u'x'));
                  try {
                      file.Save(pad.Text(), true);
                      return std::string("FAIL: the append went through");
                  } catch (const EFileError& e) {
                      if (!e.Message().ends_with(u"File too large"))
                          return "FAIL: " + U8(e.Message());
                  }
                  // The file must be cut back to exactly the bytes it had before the append.
                  if (ReadBytes(path) != before)
                      return std::string("FAIL: half an append stayed");
                  // The record follows the cut-back file: a small capture still appends.
                  TPadText small(std::u16string(before.begin(), before.end()));
                  small.AddLine(u"two");
                  if (file.Save(small.Text(), true) != TSaveResult::Appended)
                      return std::string("FAIL: the next save was not an append");
                  return ReadBytes(path) == before + "two\r\n" ? std::string("OK")
                                                               : "FAIL: " + ReadBytes(path);
              }),
              "OK");
}

TEST(PadFile, ConflictFileNamesLieBesideTheCategoryAndNeverReplaceOne) {
    TempFolder temp;
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 6;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 7;
    const std::u16string category = U16(temp / "Main category.txt");
    const std::u16string first = ConflictFileName(category, time);
    // tm_mon counts from zero, so 11 appears as 12. The stamp goes before the extension, with the
    // time written as six digits.
    EXPECT_EQ(first, U16(temp / "Main category (conflict 2026-12-06 090507).txt"));
    WriteBytes(U8(first), "");
    // When that name already exists, a counter 2 is added after the bracket, and the existing file
    // is left in place.
    EXPECT_EQ(ConflictFileName(category, time),
              U16(temp / "Main category (conflict 2026-12-06 090507) 2.txt"));
}
