// Conflict copies that sync tools leave: recognised by name, and the list of categories and the
// backup merged back with nothing lost.
#include "FileTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.SyncConflicts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace WrenCore;
using FileTestSupport::Exists;
using FileTestSupport::ListNames;
using FileTestSupport::ReadBytes;
using FileTestSupport::TempFolder;
using FileTestSupport::WriteBytes;

// SyncConflictOriginal returns an empty optional for names that are not another tool's conflict
// copy. The cases show that a sync-conflict suffix needs a base name before it and a date field of
// full length. Text after the closing extension also rules a name out, as do the program's own
// "(conflict …)" and "(unsaved …)" names.
TEST(SyncConflicts, NamesOfTheToolsCopiesGiveTheOriginal) {
    struct RCase {
        const char* name;
        const char* original; // "" when it is no sync tool's copy
    } const cases[] = {
        {"Main category.sync-conflict-20261217-021500-ABCDEFG.txt", "Main category.txt"},
        {"Categories.sync-conflict-20261217-021500-ABCDEFG.list", "Categories.list"},
        {"a.b.sync-conflict-20261217-021500-Z2Z2Z2Z.txt", "a.b.txt"},
        {"Clipboard backup.sync-conflict-20261217-021500-ABCDEFG", "Clipboard backup"},
        {"Main category (conflicted copy 2026-12-17 021500).txt", "Main category.txt"},
        {"Main category (conflicted copy alice 2026-12-17 021500).txt", "Main category.txt"},
        {"Main category (laptop's conflicted copy 2026-12-17).txt", "Main category.txt"},
        {"Main category (laptop\xE2\x80\x99s conflicted copy 2026-12-17 (1)).txt",
         "Main category.txt"},
        {"Main category (laptop's conflicted copy 2026-12-17).txt.tmp", ""},
        // The program's own files keep a pad's edits; they are not merged.
        {"Main category (conflict 2026-12-17 021500).txt", ""},
        {"Main category (unsaved 2026-12-17 021500).txt", ""},
        {"Main category.txt", ""},
        {".sync-conflict-20261217-021500-ABCDEFG.txt", ""},
        {"x.sync-conflict-2026121-021500-ABCDEFG.txt", ""},
    };
    for (const RCase& c : cases) {
        const auto original = SyncConflictOriginal(U16(c.name));
        // A missing result is mapped to "" so that one comparison covers both kinds of case.
        EXPECT_EQ(original ? U8(*original) : "", c.original) << c.name;
    }
}

// MergeNameListCopy returns the names it added, in the copy's order. It writes them after the
// existing names in the list's own encoding and removes the copy. When the single-byte encoding
// cannot hold a new name, the whole list is rewritten as UTF-8 with a mark. A list without a final
// line break gets one before the first new name. Names are compared after trimming, so " Main "
// adds nothing.
TEST(SyncConflicts, TheCategoryListMergesAsTheUnionOfNamesInItsOwnEncoding) {
    struct RCase {
        const char* what;
        std::string list;
        std::string copy;
        std::string merged;
        std::vector<std::u16string> added;
    } const cases[] = {
        {"ANSI",
         "Main\r\nWork\r\n",
         "Main\r\nNew\r\nWork\r\n",
         "Main\r\nWork\r\nNew\r\n",
         {u"New"}},
        {"ANSI, an accented name",
         "Main\r\n",
         "Caf\xC3\xA9\r\n",
         "Main\r\nCaf\xE9\r\n",
         {u"Caf\u00e9"}},
        {"ANSI that cannot hold the name",
         "Main\r\n",
         "\xE2\x82\xAC\xE2\x84\xA2\r\n\xD0\x96\r\n",
         "\xEF\xBB\xBFMain\r\n\xE2\x82\xAC\xE2\x84\xA2\r\n\xD0\x96\r\n",
         {u"\u20ac\u2122", u"\u0416"}},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBFMain",
         "\xD0\x96\r\n",
         "\xEF\xBB\xBFMain\r\n\xD0\x96\r\n",
         {u"\u0416"}},
        {"UTF-16",
         std::string("\xFF\xFEM\0\r\0\n\0", 8),
         "N\r\n",
         std::string("\xFF\xFEM\0\r\0\n\0N\0\r\0\n\0", 14),
         {u"N"}},
        {"nothing new", "Main\r\nWork\r\n", "Work\r\n Main \r\n", "Main\r\nWork\r\n", {}},
    };
    for (const RCase& c : cases) {
        TempFolder temp;
        const std::string list = temp / "Categories.list";
        const std::string copy = temp / "Categories.sync-conflict-20261217-021500-ABCDEFG.list";
        WriteBytes(list, c.list);
        WriteBytes(copy, c.copy);
        // This gives the added names only. The merged bytes and the folder listing are checked
        // separately.
        EXPECT_EQ(MergeNameListCopy(U16(list), U16(copy)), c.added) << c.what;
        EXPECT_EQ(ReadBytes(list), c.merged) << c.what;
        // Only the list itself is left, so the copy was deleted and no temporary file remains.
        EXPECT_EQ(ListNames(temp.Path()), "Categories.list") << c.what;
    }
}

// Entries begin with CR LF. "one" is in both files and is not repeated, so only "three" and "four"
// are added and the count is 2. The copy is removed and the backup keeps mode 0600.
TEST(SyncConflicts, TheBackupTakesTheCopysEntriesAndStaysPrivate) {
    TempFolder temp;
    const std::string backup = temp / "Clipboard backup.txt";
    const std::string copy = temp / "Clipboard backup (conflicted copy 2026-12-17 021500).txt";
    WriteBytes(backup, "\r\none\r\ntwo");
    chmod(backup.c_str(), 0600);
    WriteBytes(copy, "\r\none\r\nthree\r\nfour");
    EXPECT_EQ(MergeLogCopy(U16(backup), U16(copy)), 2u);
    EXPECT_EQ(ReadBytes(backup), "\r\none\r\ntwo\r\nthree\r\nfour");
    EXPECT_FALSE(Exists(copy));
    struct stat info {};
    ASSERT_EQ(stat(backup.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A backup that has gone is the copy, private.
    ASSERT_EQ(unlink(backup.c_str()), 0);
    WriteBytes(copy, "\r\nfive");
    // With no backup the copy becomes the backup, 0 entries are reported as added, and the backup
    // has mode 0600.
    EXPECT_EQ(MergeLogCopy(U16(backup), U16(copy)), 0u);
    EXPECT_EQ(ReadBytes(backup), "\r\nfive");
    ASSERT_EQ(stat(backup.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ListNames(temp.Path()), "Clipboard backup.txt");
}
