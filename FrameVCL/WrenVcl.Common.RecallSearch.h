// The search behind the recall list: which pad lines it offers, which of them a typed text
// matches, and how a pad or a category file is searched from its newest line backwards, in
// pieces, so that the first matches show while older lines are still being searched.
//
// Matching is the find bar's without "Match case" (TTextFinder): a substring, compared after
// case folding. The lines offered are the pad's lines without the blank ones and the separator
// lines, so that a capture comes back without what only divides captures.
//
// A category file that is not in the pad is read backwards, a block at a time, and let go as it
// is searched: a history of any size costs one block of memory, not the file.
#pragma once

#include "WrenVcl.Common.TextFind.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace WrenVcl {

class TRecallFilter {
public:
    // Needle: the typed text (empty: every line offered matches). Separator: the separator text
    // the captures are followed by; each of its non-blank lines marks a separator line.
    TRecallFilter(std::u16string_view Needle, std::u16string_view Separator);

    // Whether the recall list offers Line: not blank, and not a separator line (a line of the
    // separator, or a rule made of one punctuation character repeated, as separators are; a
    // separator changed since leaves such lines behind).
    bool Listed(std::u16string_view Line) const;
    // Where the first match in Line starts; RTextMatch::None when there is none. An empty needle
    // matches at 0.
    std::size_t Match(std::u16string_view Line) const;
    std::size_t NeedleLength() const { return FFinder.Length(); }
    const TTextFinder& Finder() const { return FFinder; }

private:
    TTextFinder FFinder;
    std::vector<std::u16string> FSeparatorLines; // trimmed
};

// A line the search found, newest first.
struct RRecallHit {
    std::u16string Text;
    std::size_t MatchStart = 0;
    std::size_t MatchLength = 0;
    // Which source holds it (the caller's numbering).
    int Source = 0;
};

using TRecallHitSink = std::function<void(std::u16string_view Line, std::size_t MatchStart)>;

// Searches the lines of Text (broken at LF, a CR before it not part of the line) from Before
// backwards, and gives each listed line with a match to Sink, newest first. It stops after
// MaxHits lines, or once Budget code units have been looked at, whichever comes first; Before
// is then where the next call goes on (0 when the whole text is searched). Returns the number
// of lines given.
int ScanLinesBackward(std::u16string_view Text, std::size_t& Before, const TRecallFilter& Filter,
                      int MaxHits, std::size_t Budget, const TRecallHitSink& Sink);

// Reads a text file from its end towards its start, in blocks of whole lines decoded from UTF-8
// (a byte-order mark at the start is dropped; ill-formed bytes become U+FFFD).
class TBackwardFileReader {
public:
    explicit TBackwardFileReader(const std::string& FileName,
                                 std::size_t BlockBytes = DefaultBlockBytes);
    ~TBackwardFileReader();
    TBackwardFileReader(const TBackwardFileReader&) = delete;
    TBackwardFileReader& operator=(const TBackwardFileReader&) = delete;

    static constexpr std::size_t DefaultBlockBytes = 512 * 1024;

    // The next older block of whole lines into Text (replacing what it held); false when the
    // start of the file has been passed, or the file could not be opened or read.
    bool Next(std::u16string& Text);
    // The file could not be opened or read (a missing file is one).
    bool Failed() const { return FFailed; }

private:
    bool ReadAt(std::uint64_t Offset, std::size_t Size);

    int FFile = -1;
    std::uint64_t FEnd = 0; // the bytes before it are not read yet
    std::size_t FBlockBytes;
    std::string FBytes;
    bool FFailed = false;
};

// Searches category files one after the other on a thread of its own, each from its newest line
// backwards, and hands the lines found to OnHits in batches, on that thread. It pauses once
// Limit lines are found until RaiseLimit, and ends early when destroyed. OnDone runs on that
// thread when every file has been searched (not when it was stopped).
class TRecallFileSearch {
public:
    struct RFile {
        std::string FileName;
        int Source = 0;
    };
    using THits = std::function<void(std::vector<RRecallHit> Hits)>;

    TRecallFileSearch(std::vector<RFile> Files, std::u16string Needle, std::u16string Separator,
                      int Limit, THits OnHits, std::function<void()> OnDone);
    ~TRecallFileSearch();
    TRecallFileSearch(const TRecallFileSearch&) = delete;
    TRecallFileSearch& operator=(const TRecallFileSearch&) = delete;

    void RaiseLimit(int More);

private:
    void Run();
    // Waits while the limit is reached; false when the search is to stop.
    bool WaitForRoom();

    std::vector<RFile> FFiles;
    TRecallFilter FFilter;
    THits FOnHits;
    std::function<void()> FOnDone;
    std::mutex FLock;
    std::condition_variable FWake;
    int FLimit;
    int FFound = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace WrenVcl
