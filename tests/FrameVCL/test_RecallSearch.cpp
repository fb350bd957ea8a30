// The recall list's search: which lines it offers, what a typed text matches, the backward scan
// in pieces, the backward reading of category files and the search over several files.
#include "WrenVcl.Common.RecallSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

using namespace WrenVcl;

namespace {

// The position Match returns when a line does not hold the needle; the cases below compare against
// it.
constexpr std::size_t None = RTextMatch::None;

// Every line a whole scan gives, newest first, with the match positions.
std::vector<std::pair<std::u16string, std::size_t>> ScanAll(std::u16string_view Text,
                                                            const TRecallFilter& Filter,
                                                            int MaxHits = 1000,
                                                            std::size_t Budget = 1u << 30) {
    std::vector<std::pair<std::u16string, std::size_t>> found;
    // Each ScanLinesBackward call moves before back toward 0 and stops after MaxHits lines or
    // Budget characters. Looping until before reaches 0 therefore joins every piece. The tests can
    // then check that stopping and going on again neither loses nor repeats a line.
    std::size_t before = Text.size();
    while (before > 0)
        ScanLinesBackward(Text, before, Filter, MaxHits, Budget,
                          [&](std::u16string_view line, std::size_t at) {
                              // The callback gets each line and the match position inside it. The
                              // line is copied, so the result does not rest on what the view
                              // refers to.
                              found.emplace_back(std::u16string(line), at);
                          });
    return found;
}

// Drops the match positions for checks that only compare the lines' text.
std::vector<std::u16string> Lines(const std::vector<std::pair<std::u16string, std::size_t>>& Hits) {
    std::vector<std::u16string> lines;
    for (const auto& hit : Hits)
        lines.push_back(hit.first);
    return lines;
}

// Gives each test a fresh temporary folder. The destructor deletes the folder and every file in
// it, so files written by one test never reach another.
class TScratch {
public:
    TScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "recall-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so it needs the
        // writable buffer of the string.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TScratch() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(FPath, ignored);
    }
    std::string Write(const std::string& Name, const std::string& Bytes) const {
        const std::string file = (FPath / Name).string();
        // Binary mode writes CR LF and raw bytes exactly as given, so the reader sees them
        // unchanged.
        std::ofstream(file, std::ios::binary) << Bytes;
        return file;
    }

private:
    std::filesystem::path FPath;
};

TEST(RecallFilter, OffersNeitherBlankNorSeparatorLines) {
    // The second argument is the separator text, spread over several lines with blank ones around
    // it. The cases show that its non-blank line is left out of the list however it is indented. A
    // line that only contains that line among other words is still listed.
    const TRecallFilter filter(u"", u"\r\n  ~~ end ~~ \r\n\r\n");
    struct RCase {
        std::u16string Line;
        bool Listed;
    } cases[] = {
        {u"a capture", true},
        {u"", false},
        {u" \t\u00A0", false},
        // The separator's lines, however indented.
        {u"~~ end ~~", false},
        {u"   ~~ end ~~", false},
        // A rule left by an earlier separator.
        {u"-----", false},
        {u"=====", false},
        // Not rules: too short, mixed, or words.
        {u"--", true},
        {u"-=-=-", true},
        {u"----a", true},
        {u"~~ end ~~ and more", true},
    };
    // The line is narrowed to bytes only for the failure message.
    for (const RCase& c : cases)
        EXPECT_EQ(filter.Listed(c.Line), c.Listed) << std::string(c.Line.begin(), c.Line.end());
}

TEST(RecallFilter, MatchesAsTheFindBarWithoutMatchCase) {
    struct RCase {
        std::u16string Needle, Line;
        std::size_t Expected;
    } cases[] = {
        {u"", u"anything", 0},           {u"fox", u"The Quick FOX and the fox", 10},
        {u"FOX", u"the fox", 4},         {u"stra\u00DFe", u"STRA\u00DFE", 0},
        {u"\u03C3", u"\u039F\u03A3", 1}, {u"cat", u"the dog", None},
    };
    // An empty needle matches at 0. "fox" in "The Quick FOX and the fox" gives 10, the first place
    // in any case ("The " is 4 and "Quick " is 6 more). The sigma case gives 1, so case folding
    // reaches beyond ASCII.
    for (const RCase& c : cases)
        EXPECT_EQ(TRecallFilter(c.Needle, u"").Match(c.Line), c.Expected);
}

TEST(RecallScan, GivesListedMatchingLinesNewestFirst) {
    // With an empty needle, the blank line and the "-----" rule are left out, which leaves 4 of
    // the 6 lines, newest first.
    const std::u16string text = u"first apple\r\n\r\n-----\r\nbanana\r\nsecond APPLE\r\nlast\r\n";
    EXPECT_EQ(Lines(ScanAll(text, TRecallFilter(u"", u""))),
              (std::vector<std::u16string>{u"last", u"second APPLE", u"banana", u"first apple"}));
    const auto apples = ScanAll(text, TRecallFilter(u"apple", u""));
    EXPECT_EQ(Lines(apples), (std::vector<std::u16string>{u"second APPLE", u"first apple"}));
    // 7 is the length of "second ", where "APPLE" starts.
    EXPECT_EQ(apples[0].second, 7u);
    // A line matched twice is given once, with its first match; a text without a final break,
    // lone LF breaks and a match on the first line are all found.
    const std::u16string bare = u"ab ab\nxx\r\nab";
    const auto both = ScanAll(bare, TRecallFilter(u"ab", u""));
    EXPECT_EQ(Lines(both), (std::vector<std::u16string>{u"ab", u"ab ab"}));
    // "ab ab" comes last, the oldest line, and its match is at 0, its first occurrence.
    EXPECT_EQ(both[1].second, 0u);
    EXPECT_TRUE(ScanAll(text, TRecallFilter(u"cherry", u"")).empty());
}

TEST(RecallScan, GoesOnWhereItStoppedWithoutLosingOrRepeatingALine) {
    std::u16string text;
    std::vector<std::u16string> expected;
    // Of the 500 lines, every third one (i % 3 == 0, 167 in all) starts with "match". Each such
    // line is put at the front of expected, so expected is newest first like the scan. Line
    // lengths vary from 6 to 22 characters, so cuts fall in different places.
    for (int i = 0; i < 500; ++i) {
        const std::u16string line = (i % 3 == 0 ? u"match " : u"other ") +
                                    std::u16string(static_cast<std::size_t>(i % 17), u'x');
        text += line + u"\r\n";
        if (i % 3 == 0)
            expected.insert(expected.begin(), line);
    }
    // The needle is upper case, so each match also checks case-insensitive matching.
    const TRecallFilter filter(u"MATCH", u"");
    // Stopped by the number of lines, and by a budget that cuts lines in their middle.
    for (const auto& [hits, budget] :
         {std::pair<int, std::size_t>{1, 1u << 30}, {7, 1u << 30}, {1000, 5}, {1000, 1}, {3, 40}})
        EXPECT_EQ(Lines(ScanAll(text, filter, hits, budget)), expected)
            << hits << " lines, budget " << budget;
    // Without a typed text every line is given, in pieces as small as the budget allows.
    EXPECT_EQ(ScanAll(text, TRecallFilter(u"", u""), 9, 11).size(), 500u);
}

TEST(BackwardFileReader, GivesWholeLinesFromTheEndInAnyBlockSize) {
    const TScratch scratch;
    // The bytes start with a UTF-8 byte order mark, which must not appear in the first line. They
    // hold the two-byte é, an invalid 0xFF byte that comes out as U+FFFD, one LF-only break and no
    // final break.
    const std::string bytes = "\xEF\xBB\xBF"
                              "first line\r\n"
                              "caf\xC3\xA9 second\r\n"
                              "a much longer third line than the block\r\n"
                              "\xFF bad byte\n"
                              "last without break";
    const std::string file = scratch.Write("pad.txt", bytes);
    const std::vector<std::u16string> expected{u"last without break", u"\uFFFD bad byte",
                                               u"a much longer third line than the block",
                                               u"caf\u00E9 second", u"first line"};
    // Each text Next hands out is scanned on its own, yet whole lines come out. So every piece
    // holds only whole lines, even when 16 or 17 byte blocks are shorter than the third line.
    for (std::size_t block : {16u, 17u, 40u, 1024u}) {
        TBackwardFileReader reader(file, block);
        std::vector<std::u16string> lines;
        std::u16string text;
        while (reader.Next(text)) {
            const auto hits = ScanAll(text, TRecallFilter(u"", u""));
            for (const auto& hit : hits)
                lines.push_back(hit.first);
        }
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(lines, expected) << "blocks of " << block << " bytes";
    }
    // A path that does not exist gives no text and sets Failed. An empty file also gives no text
    // but is not a failure.
    TBackwardFileReader missing(scratch.Write("x", "") + ".gone");
    std::u16string text;
    EXPECT_FALSE(missing.Next(text));
    EXPECT_TRUE(missing.Failed());
    TBackwardFileReader empty(scratch.Write("empty.txt", ""));
    EXPECT_FALSE(empty.Next(text));
    EXPECT_FALSE(empty.Failed());
}

// Collects what a file search hands over from its thread.
struct RCollected {
    // Lock guards Hits and Done, which the search's callbacks write from its own thread. Changed
    // wakes WaitFor after each such write.
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<RRecallHit> Hits;
    bool Done = false;

    template <class TPredicate> bool WaitFor(TPredicate Holds) {
        std::unique_lock lock(Lock);
        // Waits at most 30 seconds, testing the predicate under the lock after each notification.
        // A false result means the wait timed out, so a stuck search fails the test instead of
        // hanging it.
        return Changed.wait_for(lock, std::chrono::seconds(30), [&] { return Holds(*this); });
    }
};

TEST(RecallFileSearch, SearchesFileAfterFileAndWaitsForMoreRoom) {
    const TScratch scratch;
    std::string many;
    // All 50 lines, "note 0" to "note 49", match "NOTE". The missing file between the two readable
    // ones shows that an unreadable file is passed over.
    for (int i = 0; i < 50; ++i)
        many += "note " + std::to_string(i) + "\r\n";
    const std::string first = scratch.Write("first.txt", many);
    const std::string missing = first + ".gone";
    const std::string second = scratch.Write("second.txt", "Note only here\r\nunrelated\r\n");
    RCollected collected;
    // Each file comes with the number that hits from it carry as Source. 10 is the limit on hits
    // before the search waits.
    TRecallFileSearch search(
        {{first, 1}, {missing, 2}, {second, 3}}, u"NOTE", u"", 10,
        [&](std::vector<RRecallHit> hits) {
            std::lock_guard lock(collected.Lock);
            for (RRecallHit& hit : hits)
                collected.Hits.push_back(std::move(hit));
            collected.Changed.notify_all();
        },
        [&] {
            std::lock_guard lock(collected.Lock);
            collected.Done = true;
            collected.Changed.notify_all();
        });
    // The first 10 hits are taken newest first from the end of the first file. MatchLength is 4,
    // the length of "NOTE".
    ASSERT_TRUE(collected.WaitFor([](RCollected& c) { return c.Hits.size() >= 10; }));
    {
        std::lock_guard lock(collected.Lock);
        EXPECT_EQ(collected.Hits.size(), 10u) << "it waits once the limit is reached";
        EXPECT_FALSE(collected.Done);
        EXPECT_EQ(collected.Hits.front().Text, u"note 49");
        EXPECT_EQ(collected.Hits.front().Source, 1);
        EXPECT_EQ(collected.Hits.front().MatchLength, 4u);
    }
    // Raising the limit lets the waiting search go on to the end. That gives all 50 lines of the
    // first file, nothing from the missing one and one line from the second, 51 hits in file
    // order.
    search.RaiseLimit(1000);
    ASSERT_TRUE(collected.WaitFor([](RCollected& c) { return c.Done; }));
    std::lock_guard lock(collected.Lock);
    ASSERT_EQ(collected.Hits.size(), 51u);
    EXPECT_EQ(collected.Hits[49].Text, u"note 0");
    EXPECT_EQ(collected.Hits[50].Text, u"Note only here");
    EXPECT_EQ(collected.Hits[50].Source, 3);
}

TEST(RecallFileSearch, EndsAtOnceWhenDestroyedWhileWaiting) {
    const TScratch scratch;
    const std::string file = scratch.Write("a.txt", "one\r\ntwo\r\nthree\r\n");
    bool done = false;
    {
        // With a limit of 1 and three matching lines, the search is waiting when it is destroyed
        // at the closing brace. The test shows that destruction returns without calling the done
        // callback.
        TRecallFileSearch search(
            {{file, 0}}, u"", u"", 1, [](std::vector<RRecallHit>) {}, [&] { done = true; });
    }
    EXPECT_FALSE(done);
}

} // namespace
