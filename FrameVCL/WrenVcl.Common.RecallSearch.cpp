/*
 * Finds recall lines from the end of a text backwards. TRecallFilter decides which lines are
 * offered and where they match. ScanLinesBackward walks a text towards its start and leaves its
 * position so that the next call resumes there. TBackwardFileReader hands out a file's blocks
 * newest first. TRecallFileSearch runs reader and scan on its own thread, counting hits against a
 * limit under one mutex and sleeping on a condition variable until the limit rises or it is
 * destroyed.
 */
#include "WrenVcl.Common.RecallSearch.h"

#include "WrenCore.Encoding.h"

#include <QChar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace WrenVcl {

namespace {

bool IsBlank(char16_t unit) {
    return QChar::isSpace(unit);
}

std::u16string_view Trimmed(std::u16string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

// A rule such as "-----" or "*****": one punctuation or symbol character, three times or more.
bool IsRule(std::u16string_view trimmed) {
    if (trimmed.size() < 3)
        return false;
    const char16_t first = trimmed.front();
    // For example, "---" is a rule, "-=-" is not because its units differ, and "abc" is not
    // because a letter is neither punctuation nor symbol.
    if (!QChar::isPunct(first) && !QChar::isSymbol(first))
        return false;
    return std::all_of(trimmed.begin(), trimmed.end(), [first](char16_t c) { return c == first; });
}

std::size_t LineStartBefore(std::u16string_view text, std::size_t pos) {
    // Returns the index just after the nearest LF before Pos, or 0; for "ab\ncd" and Pos 5 it is
    // 3.
    while (pos > 0 && text[pos - 1] != u'\n')
        --pos;
    return pos;
}

// The line that starts at Start, without its LF and the CR before it.
std::u16string_view LineFrom(std::u16string_view text, std::size_t start) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos)
        end = text.size();
    if (end > start && text[end - 1] == u'\r')
        --end;
    return text.substr(start, end - start);
}

// Where the search goes on after the line that starts at Start: the LF before it.
std::size_t Above(std::size_t start) {
    // Before is an exclusive end, so start - 1 leaves the LF out: in "ab\ncd", after the line at 3
    // the search goes on with Before 2.
    return start == 0 ? 0 : start - 1;
}

} // namespace

TRecallFilter::TRecallFilter(std::u16string_view Needle, std::u16string_view Separator)
    : FFinder(Needle, false) {
    std::size_t start = 0;
    // The test is <= so that the last piece is still split off even when it is empty; "---\n\n***"
    // gives "---" and "***", and empty pieces are skipped.
    while (start <= Separator.size()) {
        std::size_t end = Separator.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = Separator.size();
        const std::u16string_view line = Trimmed(Separator.substr(start, end - start));
        if (!line.empty())
            FSeparatorLines.emplace_back(line);
        start = end + 1;
    }
}

bool TRecallFilter::Listed(std::u16string_view Line) const {
    const std::u16string_view trimmed = Trimmed(Line);
    if (trimmed.empty() || IsRule(trimmed))
        return false;
    return std::find(FSeparatorLines.begin(), FSeparatorLines.end(), trimmed) ==
           FSeparatorLines.end();
}

std::size_t TRecallFilter::Match(std::u16string_view Line) const {
    if (FFinder.Empty())
        return 0;
    return FFinder.FindForward(Line, 0, Line.size());
}

int ScanLinesBackward(std::u16string_view Text, std::size_t& Before, const TRecallFilter& Filter,
                      int MaxHits, std::size_t Budget, const TRecallHitSink& Sink) {
    Before = std::min(Before, Text.size());
    int hits = 0;
    std::size_t looked = 0;
    const TTextFinder& finder = Filter.Finder();
    while (Before > 0 && hits < MaxHits && looked < Budget) {
        std::size_t start;
        if (finder.Empty()) {
            start = LineStartBefore(Text, Before);
            // Without a needle every line is examined, and its length plus one for its LF counts
            // against the budget, so a whole text costs its size plus one.
            looked += Before - start + 1;
        } else {
            // Only the part the budget allows is searched; the rest waits for the next call.
            const std::size_t room = Budget - looked;
            // Only [low, Before) is searched; for example, Budget 100 with 40 looked and Before
            // 500 searches from 440 to 500.
            const std::size_t low = Before > room ? Before - room : 0;
            const std::size_t at = finder.FindBackward(Text, low, Before);
            if (at == RTextMatch::None) {
                // When there is no match, the whole searched range counts, which uses up the
                // budget unless low reached 0, so the loop ends either way.
                looked += Before - low;
                Before = low;
                continue;
            }
            start = LineStartBefore(Text, at);
            looked += Before - start + 1;
        }
        const std::u16string_view line = LineFrom(Text, start);
        if (Filter.Listed(line)) {
            // The match passed on is the first one in the line, found forwards, which may lie
            // before the one FindBackward hit. A line that is not listed costs budget but adds no
            // hit.
            Sink(line, Filter.Match(line));
            ++hits;
        }
        Before = Above(start);
    }
    return hits;
}

// ---------------------------------------------------------------------------------------------

TBackwardFileReader::TBackwardFileReader(const std::string& FileName, std::size_t BlockBytes)
    : FBlockBytes(std::max<std::size_t>(BlockBytes, 16)) {
    FFile = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat facts {};
    // A failed fstat still leaves FFile open; the destructor closes it because it checks the
    // descriptor, not FFailed.
    if (FFile < 0 || ::fstat(FFile, &facts) != 0) {
        FFailed = true;
        return;
    }
    FEnd = static_cast<std::uint64_t>(facts.st_size);
}

TBackwardFileReader::~TBackwardFileReader() {
    if (FFile >= 0)
        ::close(FFile);
}

bool TBackwardFileReader::ReadAt(std::uint64_t Offset, std::size_t Size) {
    FBytes.resize(Size);
    std::size_t done = 0;
    while (done < Size) {
        // pread may return fewer bytes than asked, so it is repeated from where it stopped.
        const ssize_t got =
            ::pread(FFile, FBytes.data() + done, Size - done, static_cast<off_t>(Offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A file cut short meanwhile ends the reading too.
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool TBackwardFileReader::Next(std::u16string& Text) {
    if (FFailed || FEnd == 0)
        return false;
    std::size_t block = FBlockBytes;
    for (;;) {
        // Example: FEnd 1000 and block 16 read bytes 984 to 999. An LF at offset 5 leaves bytes
        // 990 to 999 as Text and sets FEnd to 989, the LF itself, so the next block ends just
        // before it.
        const std::uint64_t start = FEnd > block ? FEnd - block : 0;
        if (!ReadAt(start, static_cast<std::size_t>(FEnd - start))) {
            FFailed = true;
            return false;
        }
        std::size_t from = 0;
        if (start > 0) {
            // The block begins inside a line, which the next block reads whole.
            const std::size_t lf = FBytes.find('\n');
            if (lf == std::string::npos) {
                // block is local, so the doubling holds only for this call, and the next call
                // starts again at FBlockBytes.
                block *= 2; // a line longer than a block
                continue;
            }
            from = lf + 1;
            FEnd = start + lf;
        } else {
            if (FBytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
                from = 3;
            FEnd = 0;
        }
        Text = WrenCore::Utf8ToUtf16(std::string_view(FBytes).substr(from));
        // Swapping with an empty string releases the grown buffer, which clear or resize would
        // keep.
        if (FBytes.capacity() > 2 * FBlockBytes)
            std::string().swap(FBytes); // a long line's block is not kept
        return true;
    }
}

// ---------------------------------------------------------------------------------------------

TRecallFileSearch::TRecallFileSearch(std::vector<RFile> Files, std::u16string Needle,
                                     std::u16string Separator, int Limit, THits OnHits,
                                     std::function<void()> OnDone)
    : FFiles(std::move(Files)), FFilter(Needle, Separator), FOnHits(std::move(OnHits)),
      FOnDone(std::move(OnDone)), FLimit(Limit) {
    // The thread starts in the body, after every member is constructed, since Run reads them
    // through this.
    FThread = std::thread([this] { Run(); });
}

TRecallFileSearch::~TRecallFileSearch() {
    {
        std::lock_guard lock(FLock);
        // FStop is set under the lock so that a worker between its predicate check and its wait
        // cannot miss the notification; join then waits for Run to return.
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TRecallFileSearch::RaiseLimit(int More) {
    {
        std::lock_guard lock(FLock);
        FLimit += More;
    }
    FWake.notify_all();
}

bool TRecallFileSearch::WaitForRoom() {
    std::unique_lock lock(FLock);
    FWake.wait(lock, [this] { return FStop || FFound < FLimit; });
    return !FStop;
}

void TRecallFileSearch::Run() {
    std::u16string text;
    for (const RFile& file : FFiles) {
        // Each file gets its own reader, so a file that cannot be opened yields no blocks and the
        // search moves on to the next one.
        TBackwardFileReader reader(file.FileName);
        while (reader.Next(text)) {
            std::size_t before = text.size();
            while (before > 0) {
                if (!WaitForRoom())
                    return;
                int room;
                {
                    std::lock_guard lock(FLock);
                    room = FLimit - FFound;
                }
                std::vector<RRecallHit> hits;
                // A budget one past the block's length lets one pass cover the whole block, so
                // only the room left ends a pass early; RaiseLimit only adds, so room is at least
                // 1 here.
                ScanLinesBackward(text, before, FFilter, room, text.size() + 1,
                                  [&](std::u16string_view line, std::size_t at) {
                                      hits.push_back({std::u16string(line), at,
                                                      FFilter.NeedleLength(), file.Source});
                                  });
                if (hits.empty())
                    continue;
                {
                    std::lock_guard lock(FLock);
                    // The hits are counted before OnHits runs, and the lock is released for the
                    // call, so OnHits may call RaiseLimit without deadlocking.
                    FFound += static_cast<int>(hits.size());
                }
                FOnHits(std::move(hits));
            }
            // A stop asked for during a block ends the search before the next block is read.
            if (FStop)
                return;
        }
    }
    if (!FStop)
        FOnDone();
}

} // namespace WrenVcl
