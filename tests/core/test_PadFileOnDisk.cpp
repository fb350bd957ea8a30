// A pad's file changed by other programs: identity by content (a touch or an identical rewrite is
// no change, a rewrite the time cannot show is), the look after a folder watcher's event, a file
// renamed over ours while a capture is appended, and the merge of a sync tool's conflict copy.
#include "FileTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.PadFile.h"
#include "WrenCore.PadText.h"
#include "WrenCore.TextFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace WrenCore;
using FileTestSupport::Exists;
using FileTestSupport::ListNames;
using FileTestSupport::ReadBytes;
using FileTestSupport::TempFolder;
using FileTestSupport::WriteBytes;
using TSaveResult = TPadFile::TSaveResult;
using TDiskState = TPadFile::TDiskState;
using TMergeState = TPadFile::TMergeState;

namespace {

constexpr std::string_view Start = "[Main]\r\none\r\n";

void SetTime(const std::string& path, const timespec& time) {
    const timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec TimeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mtim;
}

// Writes bytes over the file in place (same inode), as an editor or a backup tool may.
void WriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Writes a new file and renames it over the path, as sync tools do.
void RenameOver(const std::string& path, std::string_view bytes) {
    WriteBytes(path + ".new", bytes);
    ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

// Other programs' changes, each with what a capture's save and a folder watcher's look make of
// it.
struct RChange {
    const char* what;
    std::function<void(const std::string&)> act;
    TSaveResult save;
    TDiskState check;
};

const RChange Changes[] = {
    {"touch",
     [](const std::string& path) {
         timespec later = TimeOf(path);
         later.tv_sec += 5;
         SetTime(path, later);
     },
     TSaveResult::Appended, TDiskState::Same},
    {"identical rewrite by rename", [](const std::string& path) { RenameOver(path, Start); },
     TSaveResult::Appended, TDiskState::Same},
    {"identical rewrite in place", [](const std::string& path) { WriteInPlace(path, Start); },
     TSaveResult::Appended, TDiskState::Same},
    {"same-size rewrite, same time, on a file system of whole seconds",
     [](const std::string& path) {
         const timespec time = TimeOf(path);
         WriteInPlace(path, "[Main]\r\nONE\r\n");
         SetTime(path, time);
     },
     TSaveResult::ChangedOnDisk, TDiskState::Changed},
    {"same-size rewrite by rename",
     [](const std::string& path) { RenameOver(path, "[Main]\r\nuno\r\n"); },
     TSaveResult::ChangedOnDisk, TDiskState::Changed},
    {"truncation", [](const std::string& path) { WriteInPlace(path, "[Main]\r\n"); },
     TSaveResult::ChangedOnDisk, TDiskState::Changed},
    {"a line added at the end",
     [](const std::string& path) { WriteBytes(path, std::string(Start) + "elsewhere\r\n"); },
     TSaveResult::ChangedOnDisk, TDiskState::Grown},
    {"a line added at the end, renamed over ours as sync tools do",
     [](const std::string& path) { RenameOver(path, std::string(Start) + "elsewhere\r\n"); },
     TSaveResult::ChangedOnDisk, TDiskState::Grown},
    {"a new start and more",
     [](const std::string& path) { RenameOver(path, "[Main]\r\nuno\r\nmore\r\n"); },
     TSaveResult::ChangedOnDisk, TDiskState::Changed},
    {"removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); },
     TSaveResult::Replaced, TDiskState::Gone},
};

// The file as a file system of whole seconds leaves it: a time without nanoseconds, and now.
void CoarseTime(const std::string& path) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_nsec = 0;
    SetTime(path, now);
}

} // namespace

TEST(PadFileIdentity, ByContentWhereTimeAndSizeCannotTell) {
    for (const RChange& change : Changes) {
        SCOPED_TRACE(change.what);
        for (const bool checkFirst : {false, true}) {
            TempFolder temp;
            const std::string path = temp / "Main.txt";
            WriteBytes(path, Start);
            CoarseTime(path);
            TPadFile file;
            TPadText pad(*file.Load(U16(path)));
            change.act(path);
            if (checkFirst) {
                EXPECT_EQ(file.CheckDisk().State, change.check);
                continue;
            }
            pad.AddLine(u"two");
            EXPECT_EQ(file.Save(pad.Text(), true), change.save);
            if (change.save != TSaveResult::ChangedOnDisk) {
                EXPECT_EQ(ReadBytes(path), U8(pad.Text()));
                // The record follows: the next capture is an append again.
                pad.AddLine(u"three");
                EXPECT_EQ(file.Save(pad.Text(), true), TSaveResult::Appended);
                EXPECT_EQ(file.CheckDisk().State, TDiskState::Same);
            }
        }
    }
}

TEST(PadFileIdentity, AFileRenamedOverOursDuringAnAppendGetsTheCaptureToo) {
    struct RCase {
        const char* theirs;
        const char* expected; // theirs with our capture
    } const cases[] = {
        {"[Main]\r\nfrom elsewhere\r\n", "[Main]\r\nfrom elsewhere\r\ntwo\r\n"},
        {"[Main]\r\nno final break", "[Main]\r\nno final break\r\ntwo\r\n"},
    };
    for (const RCase& c : cases) {
        TempFolder temp;
        const std::string path = temp / "Main.txt";
        WriteBytes(path, Start);
        TPadFile file;
        TPadText pad(*file.Load(U16(path)));
        file.SetAfterAppendHook([&] { RenameOver(path, c.theirs); });
        pad.AddLine(u"two");
        EXPECT_EQ(file.Save(pad.Text(), true), TSaveResult::Appended);
        file.SetAfterAppendHook({});
        EXPECT_EQ(ReadBytes(path), c.expected);
        // Their file is not what the pad shows: the next save and look say so.
        EXPECT_EQ(file.CheckDisk().State, TDiskState::Changed);
        pad.AddLine(u"three");
        EXPECT_EQ(file.Save(pad.Text(), true), TSaveResult::ChangedOnDisk);
        EXPECT_EQ(ReadBytes(path), c.expected);
    }
    // Removed during the append: the pad is written anew.
    TempFolder temp;
    const std::string path = temp / "Main.txt";
    WriteBytes(path, Start);
    TPadFile file;
    TPadText pad(*file.Load(U16(path)));
    file.SetAfterAppendHook([&] { unlink(path.c_str()); });
    pad.AddLine(u"two");
    EXPECT_EQ(file.Save(pad.Text(), true), TSaveResult::Replaced);
    EXPECT_EQ(ReadBytes(path), std::string(Start) + "two\r\n");
}

TEST(PadFileIdentity, ALookAfterGrowthGivesOnlyTheAddedTextDecodedAsAReloadWould) {
    struct RCase {
        std::string before;
        std::string added;
        std::u16string text; // the added text as a reload decodes it
        TDiskState state;
    } const cases[] = {
        {"[Main]\r\n", "a\r\nb\r\n", u"a\r\nb\r\n", TDiskState::Grown},
        {"\xEF\xBB\xBF[M]\r\n\xC3\xA9\r\n", "\xC3\xA9t\xC3\xA9\r\n", u"\u00e9t\u00e9\r\n",
         TDiskState::Grown},
        {"[Main]\r\n", "\xC3\xA9\r\n", u"\u00e9\r\n", TDiskState::Grown},          // now UTF-8
        {"[Main]\r\n", "caf\xE9\r\n", u"caf\u00e9\r\n", TDiskState::Grown},        // now ANSI
        {"caf\xE9\r\n", "\xE9t\xE9\r\n", u"\u00e9t\u00e9\r\n", TDiskState::Grown}, // ANSI still
        // UTF-8 without a mark followed by bytes that are not: a reload decodes it all as ANSI.
        {"\xC3\xA9\r\n", "\xE9\r\n", u"", TDiskState::Changed},
        // A line break cut in two.
        {"[Main]\r", "\nx\r\n", u"", TDiskState::Changed},
        // A character or a mark cut in two: the first piece alone looked like ANSI.
        {"[Main]\r\n\xC3", "\xA9\r\n", u"", TDiskState::Changed},
        {"\xEF\xBB", "\xBF[M]\r\n", u"", TDiskState::Changed},
        {"\xEF\xBB\xBF[M]\r\n\xE2\x82", "\xAC\r\n", u"", TDiskState::Changed},
        {"\xFF", std::string("\xFE[\0M\0]\0", 7), u"", TDiskState::Changed},
        {"", "[Main]\r\n", u"[Main]\r\n", TDiskState::Grown},
    };
    for (const RCase& c : cases) {
        TempFolder temp;
        const std::string path = temp / "Main.txt";
        WriteBytes(path, c.before);
        TPadFile file;
        const std::u16string loaded = *file.Load(U16(path));
        WriteBytes(path, c.before + c.added);
        const TPadFile::RDiskCheck check = file.CheckDisk();
        EXPECT_EQ(check.State, c.state) << c.before << c.added;
        EXPECT_EQ(check.Added, c.text) << c.before << c.added;
        if (check.State != TDiskState::Grown)
            continue;
        EXPECT_EQ(loaded + check.Added, DecodeTextBytes(ReadBytes(path)));
        EXPECT_EQ(file.CheckDisk().State, TDiskState::Same) << "the record includes it";
        // A capture after it appends, giving the bytes a full save would.
        TPadText pad(loaded + check.Added);
        pad.AddLine(u"next");
        file.Save(pad.Text(), true);
        EXPECT_EQ(DecodeTextBytes(ReadBytes(path)), pad.Text());
    }
}

TEST(PadFileMerge, TheCopysLinesAreAppendedDurablyAndTheCopyRemoved) {
    TempFolder temp;
    const std::string path = temp / "Main category.txt";
    const std::string copy = temp / "Main category.sync-conflict-20261217-021500-ABCDEFG.txt";
    WriteBytes(path, "[Main category]\r\na\r\nb\r\n");
    TPadFile file;
    TPadText pad(*file.Load(U16(path)));
    WriteBytes(copy, "[Main category]\r\na\r\nc\r\nd\r\n");
    const TPadFile::RMergeResult merged = file.MergeCopy(U16(copy));
    EXPECT_EQ(merged.State, TMergeState::Appended);
    EXPECT_EQ(merged.Text, u"c\r\nd\r\n");
    EXPECT_EQ(merged.Lines, 2u);
    EXPECT_EQ(ReadBytes(path), "[Main category]\r\na\r\nb\r\nc\r\nd\r\n");
    EXPECT_FALSE(Exists(copy));
    // The record includes the merged lines: the next capture appends, no conflict follows.
    pad.SetText(pad.Text() + merged.Text);
    pad.AddLine(u"e");
    EXPECT_EQ(file.Save(pad.Text(), true), TSaveResult::Appended);
    EXPECT_EQ(ReadBytes(path), "[Main category]\r\na\r\nb\r\nc\r\nd\r\ne\r\n");

    // A stale copy adds nothing and goes.
    WriteBytes(copy, "[Main category]\r\na\r\nc\r\n");
    EXPECT_EQ(file.MergeCopy(U16(copy)).State, TMergeState::Nothing);
    EXPECT_FALSE(Exists(copy));
    EXPECT_EQ(ListNames(temp.Path()), "Main category.txt");
}

TEST(PadFileMerge, NonAsciiIntoAFileWithoutAMarkIsAFullSave) {
    TempFolder temp;
    const std::string path = temp / "Main.txt";
    const std::string copy = temp / "Main (conflicted copy 2026-12-17 021500).txt";
    WriteBytes(path, "[Main]\r\na\r\n");
    TPadFile file;
    TPadText pad(*file.Load(U16(path)));
    WriteBytes(copy, "\xEF\xBB\xBF[Main]\r\na\r\ncaf\xC3\xA9\r\n");
    const TPadFile::RMergeResult merged = file.MergeCopy(U16(copy));
    EXPECT_EQ(merged.State, TMergeState::Appended);
    EXPECT_EQ(merged.Text, u"caf\u00e9\r\n");
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF[Main]\r\na\r\ncaf\xC3\xA9\r\n");
    EXPECT_FALSE(Exists(copy));
    pad.SetText(pad.Text() + merged.Text);
    pad.AddLine(u"\u00fc");
    EXPECT_EQ(file.Save(pad.Text(), true), TSaveResult::Appended);
    EXPECT_EQ(DecodeTextBytes(ReadBytes(path)), pad.Text());
}

TEST(PadFileMerge, AHeaderOnlyFileIsReplacedAndAChangedFileIsLeftForAReload) {
    TempFolder temp;
    const std::string path = temp / "Main.txt";
    const std::string copy = temp / "Main.sync-conflict-20261217-021500-ABCDEFG.txt";
    WriteBytes(path, "[Main]\r\n");
    TPadFile file;
    file.Load(U16(path));
    WriteBytes(copy, "[Main]\r\nfrom A\r\n");
    // Another program changed the file since it was read: nothing is written, the copy stays.
    WriteBytes(path, "[Main]\r\nmine\r\n");
    EXPECT_EQ(file.MergeCopy(U16(copy)).State, TMergeState::ChangedOnDisk);
    EXPECT_TRUE(Exists(copy));
    WriteBytes(path, "[Main]\r\n");
    file.Load(U16(path));
    const TPadFile::RMergeResult merged = file.MergeCopy(U16(copy));
    EXPECT_EQ(merged.State, TMergeState::Replaced);
    EXPECT_EQ(merged.Text, u"[Main]\r\nfrom A\r\n");
    EXPECT_EQ(ReadBytes(path), "[Main]\r\nfrom A\r\n");
    EXPECT_FALSE(Exists(copy));

    // A file no pad holds, merged as it is now.
    WriteBytes(copy, "[Main]\r\nfrom B\r\n");
    EXPECT_EQ(MergeCopyIntoFile(U16(path), U16(copy)).State, TMergeState::Appended);
    EXPECT_EQ(ReadBytes(path), "[Main]\r\nfrom A\r\nfrom B\r\n");
    EXPECT_EQ(ListNames(temp.Path()), "Main.txt");
}

TEST(PadFileMerge, ACopyMergedIntoAUtf16FileNeverAddsUtf8Bytes) {
    // An editor saved the file as UTF-16 (little- or big-endian) while another machine captured.
    struct RCase {
        const char* name;
        std::string bom;
        bool bigEndian;
    } const cases[] = {{"LE", "\xFF\xFE", false}, {"BE", "\xFE\xFF", true}};
    for (const RCase& c : cases) {
        TempFolder temp;
        const std::string path = temp / "Main category.txt";
        const std::string copy = temp / "Main category.sync-conflict-20261217-021500-ABCDEFG.txt";
        std::string utf16 = c.bom;
        for (char ch : std::string("[Main category]\r\na\r\n")) {
            utf16 += c.bigEndian ? '\0' : ch;
            utf16 += c.bigEndian ? ch : '\0';
        }
        WriteBytes(path, utf16);
        WriteBytes(copy, "[Main category]\r\na\r\nfrom B\r\n");
        for (int pass = 0; pass < 2; ++pass) {
            // Through the pad that shows the file, and through the merge of a file no pad holds.
            const TPadFile::RMergeResult merged =
                pass == 0 ? [&] {
                    TPadFile file;
                    file.Load(U16(path));
                    return file.MergeCopy(U16(copy));
                }()
                          : MergeCopyIntoFile(U16(path), U16(copy));
            EXPECT_EQ(merged.State, pass == 0 ? TMergeState::Appended : TMergeState::Nothing)
                << c.name;
            // The whole file is one encoding: it reads back as the union, whatever it is in.
            EXPECT_EQ(DecodeTextBytes(ReadBytes(path)), u"[Main category]\r\na\r\nfrom B\r\n")
                << c.name;
            EXPECT_FALSE(Exists(copy)) << c.name;
            WriteBytes(copy, "[Main category]\r\na\r\nfrom B\r\n");
        }
    }
}
