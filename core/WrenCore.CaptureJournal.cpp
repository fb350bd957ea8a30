/*
 * Keeps a journal of captured text blocks and of edits to them for each machine, and uses all
 * machines' journals to rebuild a category's text after its copies diverged. Each record is one
 * tab-separated line ending in LF whose text fields are escaped, so ParseJournal can split on tabs
 * and skip any cut or malformed line. GuardedCaptures picks the captures some machine has not yet
 * seen and that nothing has cancelled, and RemovedTexts gathers what was deleted.
 * ReconcileCategory strips the guarded blocks from the file and each copy, merges lines only a
 * copy holds, trims removed texts and appends the guarded blocks. RecordEdit turns a before/after
 * pair into removed, removed-text and released records, and VersionState checks a version's wrote
 * record against the captures that have arrived.
 */
#include "WrenCore.CaptureJournal.h"

#include "WrenCore.ContentDigest.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.UnionMerge.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace WrenCore {
namespace {

using Lines = std::vector<std::u16string_view>;

// Marks Block's lines taken when it stands at At in Lines, on lines not taken yet.
bool TakeBlockAt(const Lines& lines, std::vector<bool>& taken, const Lines& block, std::size_t at) {
    // Nothing is marked unless every line of the block matches a line not yet taken, so a failed
    // try leaves Taken as it was. An empty block, or one that would run past the end, is refused.
    if (block.empty() || at + block.size() > lines.size())
        return false;
    for (std::size_t k = 0; k < block.size(); ++k)
        if (taken[at + k] || lines[at + k] != block[k])
            return false;
    std::fill(taken.begin() + static_cast<std::ptrdiff_t>(at),
              taken.begin() + static_cast<std::ptrdiff_t>(at + block.size()), true);
    return true;
}

// Backslash, CR, LF and tab become two-character escapes, so an escaped field never holds the tab
// or LF that ParseJournal splits on.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes Escaped. A backslash at the end, or one before any other character, makes the whole field
// invalid, and ParseJournal then skips its line.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// There is always at least one field: an empty line gives one empty field, so fields[0] is read
// without a check. "a\t\tb" gives "a", "" and "b".
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The whole text must be the number: empty text, a sign on an unsigned type, trailing characters
// or overflow all give nullopt.
template <class Number> std::optional<Number> NumberOf(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string RefLine(std::string_view kind, const RCaptureRef& ref) {
    // Kind "seen", machine "m1" and Seq 7 give "seen\tm1\t7\n", the three-field form that
    // ParseJournal reads for seen, removed and released.
    return std::string(kind) + '\t' + Escaped(ref.Machine) + '\t' + std::to_string(ref.Seq) + '\n';
}

bool BeforeInCanonicalOrder(const RJournalCapture& a, const RJournalCapture& b) {
    // Equal times are ordered by Ref, so the sorted result does not depend on the order in which
    // the journals were read.
    if (a.TimeMs != b.TimeMs)
        return a.TimeMs < b.TimeMs;
    return a.Ref < b.Ref;
}

// A text's lines with the guarded captures taken out, each as a whole block at most once,
// looked for from the end: the latest captures are the likeliest there, and a capture that went
// missing is then taken for an older line of the same text only when nothing later matches.
struct RStripped {
    // The lines that no block took, in their original order.
    Lines Head;
    // One flag per block, in the order the blocks were passed: whether that block was taken out.
    std::vector<bool> Found;
};

RStripped Strip(const Lines& lines, const std::vector<Lines>& blocks) {
    // Where each line's text stands, from the last to the first: a block is looked for only
    // where its first line is.
    std::unordered_map<std::u16string_view, std::vector<std::size_t>> places;
    for (const Lines& block : blocks)
        if (!block.empty())
            places.try_emplace(block.front());
    // Indices are pushed from the last line down, so each list is in descending order and the
    // first place tried is the latest.
    for (std::size_t i = lines.size(); i-- > 0;)
        if (auto found = places.find(lines[i]); found != places.end())
            found->second.push_back(i);
    std::vector<bool> taken(lines.size(), false);
    RStripped stripped;
    stripped.Found.assign(blocks.size(), false);
    for (std::size_t b = blocks.size(); b-- > 0;) {
        const Lines& block = blocks[b];
        if (block.empty())
            continue;
        for (std::size_t at : places[block.front()]) {
            if (TakeBlockAt(lines, taken, block, at)) {
                stripped.Found[b] = true;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!taken[i])
            stripped.Head.push_back(lines[i]);
    return stripped;
}

// Above this many cells the tails are compared as bags of lines.
constexpr std::size_t MaxTableCells = std::size_t(1) << 22;

// Marks the lines of F and C that a longest common subsequence pairs (after their common start
// and end).
void MarkCommon(const Lines& f, const Lines& c, std::vector<bool>& inF, std::vector<bool>& inC) {
    std::size_t start = 0;
    // The common start and end are paired first, so the table only covers the middle where the two
    // differ.
    while (start < f.size() && start < c.size() && f[start] == c[start]) {
        inF[start] = inC[start] = true;
        ++start;
    }
    std::size_t n = f.size();
    std::size_t m = c.size();
    // The guard n > start keeps the end from pairing lines already paired as part of the start.
    while (n > start && m > start && f[n - 1] == c[m - 1]) {
        inF[--n] = inC[--m] = true;
    }
    const std::size_t rows = n - start;
    const std::size_t cols = m - start;
    if (rows == 0 || cols == 0 || (rows + 1) * (cols + 1) > MaxTableCells)
        return;
    const std::size_t width = cols + 1;
    // table[i][j] is the length of the longest common subsequence of F's middle from i and C's
    // middle from j. The extra zero row and column stand for an empty rest.
    std::vector<std::uint32_t> table((rows + 1) * width, 0);
    for (std::size_t i = rows; i-- > 0;)
        for (std::size_t j = cols; j-- > 0;)
            table[i * width + j] =
                f[start + i] == c[start + j]
                    ? table[(i + 1) * width + j + 1] + 1
                    : std::max(table[(i + 1) * width + j], table[i * width + j + 1]);
    // Walks forward, pairing equal lines and otherwise skipping the line whose skip keeps the
    // longer subsequence, F's on a tie. For middles a,b and b,x, b is paired while a and x stay
    // unpaired.
    for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
        if (f[start + i] == c[start + j]) {
            inF[start + i++] = inC[start + j++] = true;
        } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
}

// The lines of Copy to add to File: those that no ordered comparison pairs with the file's and
// that the file does not hold elsewhere either (lines moved, as by a Sort). Lines of removed
// texts (Suppressed) are not brought back.
Lines CopyOnlyLines(const Lines& file, const Lines& copy,
                    std::unordered_map<std::u16string_view, std::size_t>& suppressed) {
    std::vector<bool> inFile(file.size(), false);
    std::vector<bool> inCopy(copy.size(), false);
    MarkCommon(file, copy, inFile, inCopy);
    // Each unpaired file line is counted here. A copy line equal to one of them is taken as moved
    // and uses up one count.
    std::unordered_map<std::u16string_view, std::size_t> elsewhere;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (!inFile[i])
            ++elsewhere[file[i]];
    Lines added;
    // Unpaired copy lines are taken in copy order and judged one by one: moved first, then
    // suppressed, otherwise added. With file H,a,b and copy H,b,x, H and b are paired, a is left
    // unpaired in the file, and x is the only line added.
    for (std::size_t j = 0; j < copy.size();) {
        if (inCopy[j]) {
            ++j;
            continue;
        }
        std::size_t end = j;
        while (end < copy.size() && !inCopy[end])
            ++end;
        for (std::size_t k = j; k < end; ++k) {
            if (auto moved = elsewhere.find(copy[k]);
                moved != elsewhere.end() && moved->second > 0) {
                --moved->second;
            } else if (auto gone = suppressed.find(copy[k]);
                       gone != suppressed.end() && gone->second > 0) {
                // Suppressed is used up one count per line, so the caller hands each copy a fresh
                // copy of the map.
                --gone->second;
            } else {
                added.push_back(copy[k]);
            }
        }
        j = end;
    }
    return added;
}

// How often Block stands in Lines, whole, without overlapping.
std::size_t CountBlock(const Lines& lines, const Lines& block) {
    if (block.empty())
        return 0;
    std::size_t count = 0;
    // Scans from the left and jumps past each match, so A,A,A holds block A,A once.
    for (std::size_t at = 0; at + block.size() <= lines.size();) {
        if (std::equal(block.begin(), block.end(),
                       lines.begin() + static_cast<std::ptrdiff_t>(at))) {
            ++count;
            at += block.size();
        } else {
            ++at;
        }
    }
    return count;
}

// Takes the last N whole occurrences of Block out of Lines.
void RemoveLast(Lines& lines, const Lines& block, std::size_t n) {
    // At is one past the end of each candidate, tried from the end down to the block's length, so
    // From never goes below 0. After an erase, at = from + 1 makes the next candidate end where
    // the erased one began, so removals never overlap. An empty block or an N of 0 removes
    // nothing.
    for (std::size_t at = lines.size() + 1; n > 0 && !block.empty() && at-- > block.size();) {
        const std::size_t from = at - block.size();
        if (!std::equal(block.begin(), block.end(),
                        lines.begin() + static_cast<std::ptrdiff_t>(from)))
            continue;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from),
                    lines.begin() + static_cast<std::ptrdiff_t>(at));
        at = from + 1;
        --n;
    }
}

// Rejoins the lines with CRLF so that IsHeaderOnly judges them as one text.
bool HeadIsHeaderOnly(const Lines& head) {
    std::u16string text;
    for (std::u16string_view line : head)
        text.append(line).append(u"\r\n");
    return IsHeaderOnly(text);
}

} // namespace

std::string JournalCaptureLine(const RJournalCapture& capture) {
    // No machine is written: ParseJournal gives each capture the machine whose journal it reads.
    // Category and block go in as escaped UTF-8, so the record stays one line of five fields.
    return "capture\t" + std::to_string(capture.Ref.Seq) + '\t' + std::to_string(capture.TimeMs) +
           '\t' + Escaped(Utf16ToUtf8(capture.Category)) + '\t' +
           Escaped(Utf16ToUtf8(capture.Block)) + '\n';
}

std::string JournalSeenLine(const RCaptureRef& upTo) {
    return RefLine("seen", upTo);
}

std::string JournalRemovedLine(const RCaptureRef& capture) {
    return RefLine("removed", capture);
}

std::string JournalReleasedLine(const RCaptureRef& capture) {
    return RefLine("released", capture);
}

std::string JournalRemovedTextLine(const RJournal::RRemovedText& removed) {
    return "removedtext\t" + std::to_string(removed.TimeMs) + '\t' +
           Escaped(Utf16ToUtf8(removed.Category)) + '\t' + Escaped(Utf16ToUtf8(removed.Text)) +
           '\n';
}

std::string JournalWroteLine(std::string_view digest,
                             const std::map<std::string, std::uint64_t>& knows) {
    // Knows is a std::map, so the names come out sorted: {a:3, b:9} gives "a=3,b=9", and an empty
    // map leaves the third field empty.
    std::string line = "wrote\t" + std::string(digest) + '\t';
    bool first = true;
    for (const auto& [machine, seq] : knows) {
        if (!first)
            line += ',';
        first = false;
        line += Escaped(machine) + '=' + std::to_string(seq);
    }
    return line + '\n';
}

std::string TextDigest(std::u16string_view text) {
    const TContentDigest digest = TContentDigest::Of(Utf16ToUtf8(text));
    char hex[40];
    // Sixteen hex digits of the digest value, a dash, then the length in hex: at most 33
    // characters, which fits the 40 of Hex.
    std::snprintf(hex, sizeof hex, "%016llx-%llx", static_cast<unsigned long long>(digest.Value()),
                  static_cast<unsigned long long>(digest.Length()));
    return hex;
}

std::map<std::string, std::uint64_t> KnownCaptures(const std::vector<RJournal>& journals) {
    // For each machine, the highest Seq among the captures in its own journal. A journal with no
    // captures gets no entry.
    std::map<std::string, std::uint64_t> known;
    for (const RJournal& journal : journals)
        for (const RJournalCapture& capture : journal.Captures)
            known[journal.Machine] = std::max(known[journal.Machine], capture.Ref.Seq);
    return known;
}

TVersionState VersionState(const std::vector<RJournal>& journals, std::u16string_view text) {
    // A text that is only its header needs no capture to be complete, so it is Ready at once.
    if (IsHeaderOnly(text))
        return TVersionState::Ready;
    const std::string digest = TextDigest(text);
    const std::map<std::string, std::uint64_t> known = KnownCaptures(journals);
    bool named = false;
    for (const RJournal& journal : journals) {
        const auto wrote = journal.Wrote.find(digest);
        if (wrote == journal.Wrote.end())
            continue;
        named = true;
        // A version is Ready when, for every machine its writer listed, a capture at least that
        // far along has arrived; an empty list is Ready at once. With a=3,b=9 and known captures
        // a=5, b=8, it stays Waiting until b's capture 9 is read.
        const bool ready =
            std::all_of(wrote->second.begin(), wrote->second.end(), [&](const auto& k) {
                const auto found = known.find(k.first);
                return found != known.end() && found->second >= k.second;
            });
        if (ready)
            return TVersionState::Ready;
    }
    return named ? TVersionState::Waiting : TVersionState::Unknown;
}

RJournal ParseJournal(std::string_view machine, std::string_view bytes) {
    RJournal journal;
    journal.Machine = machine;
    std::size_t start = 0;
    // A line without its LF is still being written, or was cut: it is not read.
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
         start = end + 1, end = bytes.find('\n', start)) {
        // Each kind is matched by its field count. A line with the wrong count, a bad number, a
        // bad escape or invalid UTF-8 is skipped whole.
        const std::vector<std::string_view> fields = Fields(bytes.substr(start, end - start));
        if (fields[0] == "capture" && fields.size() == 5) {
            const auto seq = NumberOf<std::uint64_t>(fields[1]);
            const auto time = NumberOf<std::int64_t>(fields[2]);
            const auto category = Unescaped(fields[3]);
            const auto block = Unescaped(fields[4]);
            if (!seq || !time || !category || !block || !IsWellFormedUtf8(*category) ||
                !IsWellFormedUtf8(*block))
                continue;
            // The capture's Ref takes the machine of the journal being read, since the record
            // holds no machine.
            journal.Captures.push_back(
                {{std::string(machine), *seq}, *time, Utf8ToUtf16(*category), Utf8ToUtf16(*block)});
            continue;
        }
        if (fields[0] == "removedtext" && fields.size() == 4) {
            const auto time = NumberOf<std::int64_t>(fields[1]);
            const auto category = Unescaped(fields[2]);
            const auto text = Unescaped(fields[3]);
            if (time && category && text && IsWellFormedUtf8(*category) && IsWellFormedUtf8(*text))
                journal.RemovedTexts.push_back({*time, Utf8ToUtf16(*category), Utf8ToUtf16(*text)});
            continue;
        }
        if (fields[0] == "wrote" && fields.size() == 3) {
            std::map<std::string, std::uint64_t> knows;
            bool good = true;
            std::string_view list = fields[2];
            while (good && !list.empty()) {
                const std::size_t comma = list.find(',');
                const std::string_view item = list.substr(0, comma);
                list =
                    comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
                // The last '=' splits the name from the number, since the number holds none. An
                // item with no '=' or a bad part drops the whole wrote record, and a later wrote
                // record for the same digest replaces an earlier one.
                const std::size_t equals = item.rfind('=');
                const auto other =
                    Unescaped(item.substr(0, equals == std::string_view::npos ? 0 : equals));
                const auto seq = equals == std::string_view::npos
                                     ? std::nullopt
                                     : NumberOf<std::uint64_t>(item.substr(equals + 1));
                good = other && seq;
                if (good)
                    knows[*other] = *seq;
            }
            if (good)
                journal.Wrote[std::string(fields[1])] = std::move(knows);
            continue;
        }
        // Any other three-field line is seen, removed or released; an unknown kind is read and
        // ignored.
        if (fields.size() != 3)
            continue;
        const auto other = Unescaped(fields[1]);
        const auto seq = NumberOf<std::uint64_t>(fields[2]);
        if (!other || !seq)
            continue;
        const RCaptureRef ref{*other, *seq};
        // Seen keeps only the highest Seq per machine, so seen records may come in any order.
        if (fields[0] == "seen")
            journal.Seen[ref.Machine] = std::max(journal.Seen[ref.Machine], ref.Seq);
        else if (fields[0] == "removed")
            journal.Removed.insert(ref);
        else if (fields[0] == "released")
            journal.Released.insert(ref);
    }
    return journal;
}

bool JournalWrittenElsewhere(std::string_view ownRecord, std::string_view synced) {
    // Only whole lines count: a copy still arriving ends in a cut line.
    const std::size_t lastBreak = synced.rfind('\n');
    const std::string_view whole =
        lastBreak == std::string_view::npos ? std::string_view() : synced.substr(0, lastBreak + 1);
    // True when the whole lines of Synced are not a prefix of OwnRecord. With own "a\nb\n", synced
    // "a\nb" gives false and synced "a\nc\n" gives true; synced text without any LF gives false.
    return !ownRecord.starts_with(whole);
}

std::vector<RJournalCapture> GuardedCaptures(const std::vector<RJournal>& journals,
                                             std::u16string_view category) {
    // A capture that any journal removed or released is dropped, whichever machine made it.
    std::set<RCaptureRef> dropped;
    for (const RJournal& journal : journals) {
        dropped.insert(journal.Removed.begin(), journal.Removed.end());
        dropped.insert(journal.Released.begin(), journal.Released.end());
    }
    std::vector<RJournalCapture> guarded;
    for (const RJournal& journal : journals) {
        for (const RJournalCapture& capture : journal.Captures) {
            if (capture.Category != category || dropped.contains(capture.Ref))
                continue;
            // A capture stays guarded while some journal has not recorded seeing its machine's
            // captures up to its Seq. A journal with no seen entry for that machine counts as not
            // having seen it.
            const bool seenByAll =
                std::all_of(journals.begin(), journals.end(), [&](const RJournal& other) {
                    const auto seen = other.Seen.find(capture.Ref.Machine);
                    return seen != other.Seen.end() && seen->second >= capture.Ref.Seq;
                });
            if (!seenByAll)
                guarded.push_back(capture);
        }
    }
    std::sort(guarded.begin(), guarded.end(), BeforeInCanonicalOrder);
    // A removed text takes the latest guarded captures made before it that it holds whole.
    std::vector<bool> cancelled(guarded.size(), false);
    for (const RJournal& journal : journals) {
        for (const RJournal::RRemovedText& removed : journal.RemovedTexts) {
            if (removed.Category != category)
                continue;
            const Lines lines = SplitTextLines(removed.Text);
            std::vector<bool> taken(lines.size(), false);
            // Guarded captures are walked from the latest down, so a removed text claims the
            // latest matching captures first. Captures later than the removal by more than
            // JournalClockSlackMs are skipped. Each line can serve one block only, so a text that
            // holds a block twice cancels two of its captures.
            for (std::size_t g = guarded.size(); g-- > 0;) {
                if (cancelled[g] || guarded[g].TimeMs > removed.TimeMs + JournalClockSlackMs)
                    continue;
                const Lines block = SplitTextLines(guarded[g].Block);
                for (std::size_t at = 0; !block.empty() && at < lines.size(); ++at) {
                    if (TakeBlockAt(lines, taken, block, at)) {
                        cancelled[g] = true;
                        break;
                    }
                }
            }
        }
    }
    std::vector<RJournalCapture> kept;
    // For each block text, the latest time among the kept captures. The views point into Guarded,
    // which outlives the map.
    std::map<std::u16string_view, std::int64_t> latest;
    for (std::size_t g = 0; g < guarded.size(); ++g) {
        if (cancelled[g])
            continue;
        kept.push_back(guarded[g]);
        latest[guarded[g].Block] = std::max(latest[guarded[g].Block], guarded[g].TimeMs);
    }
    // Every machine has seen a capture when its file held that text, but with equal texts each
    // may have counted a different one: while a capture of the same text is guarded, the recent
    // ones it might be taken for are counted with it.
    std::set<RCaptureRef> in;
    for (const RJournalCapture& capture : kept)
        in.insert(capture.Ref);
    std::vector<RJournalCapture> companions;
    for (const RJournal& journal : journals) {
        for (const RJournalCapture& capture : journal.Captures) {
            const auto same = latest.find(capture.Block);
            // A companion may be a capture already seen by every journal or one cancelled above.
            // It only needs the same text as a kept capture and a time within
            // JournalEqualTextHorizonMs of that text's latest.
            if (capture.Category == category && same != latest.end() &&
                !dropped.contains(capture.Ref) && !in.contains(capture.Ref) &&
                capture.TimeMs + JournalEqualTextHorizonMs >= same->second)
                companions.push_back(capture);
        }
    }
    kept.insert(kept.end(), companions.begin(), companions.end());
    std::sort(kept.begin(), kept.end(), BeforeInCanonicalOrder);
    return kept;
}

std::vector<std::u16string> RemovedTexts(const std::vector<RJournal>& journals,
                                         std::u16string_view category) {
    std::set<RCaptureRef> removed;
    std::vector<std::u16string> texts;
    for (const RJournal& journal : journals) {
        removed.insert(journal.Removed.begin(), journal.Removed.end());
        for (const RJournal::RRemovedText& text : journal.RemovedTexts)
            if (text.Category == category)
                texts.push_back(text.Text);
    }
    // Also counts the blocks of captures that some journal marked removed; released captures are
    // not counted.
    for (const RJournal& journal : journals)
        for (const RJournalCapture& capture : journal.Captures)
            if (capture.Category == category && removed.contains(capture.Ref))
                texts.push_back(capture.Block);
    return texts;
}

RReconcile ReconcileCategory(std::u16string_view file, const std::vector<std::u16string>& copies,
                             const std::vector<RJournalCapture>& guarded,
                             const std::vector<std::u16string>& removed) {
    std::vector<Lines> blocks;
    blocks.reserve(guarded.size());
    for (const RJournalCapture& capture : guarded)
        blocks.push_back(SplitTextLines(capture.Block));
    const Lines fileLines = SplitTextLines(file);
    // Guarded blocks are taken out of the file here and appended at the end later, so each stands
    // once, after all other lines, in the order given.
    RStripped head = Strip(fileLines, blocks);
    RReconcile result;
    // Counts the guarded captures the file no longer holds; the rebuild below puts them back.
    result.Restored =
        static_cast<std::size_t>(std::count(head.Found.begin(), head.Found.end(), false));
    // With nothing to merge and nothing to restore, Text is left unset.
    if (copies.empty() && result.Restored == 0)
        return result;

    // Lines of removed captures are not brought back by a copy that still holds them.
    std::unordered_map<std::u16string_view, std::size_t> removedLines;
    for (const std::u16string& text : removed)
        for (std::u16string_view line : SplitTextLines(text))
            ++removedLines[line];
    // Keeps the file's head as it was before any merge, and each copy's head, for the removed-text
    // count below.
    std::vector<Lines> versionHeads{head.Head};
    for (const std::u16string& copy : copies) {
        const Lines copyHead = Strip(SplitTextLines(copy), blocks).Head;
        versionHeads.push_back(copyHead);
        if (HeadIsHeaderOnly(copyHead))
            continue;
        if (HeadIsHeaderOnly(head.Head)) {
            // A file that held nothing but its header (a first run's) takes the copy's.
            result.CopyLines += copyHead.size() - head.Head.size();
            head.Head = copyHead;
            continue;
        }
        std::unordered_map<std::u16string_view, std::size_t> suppressed = removedLines;
        // Lines that only the copy holds are appended after the merged head, not placed where they
        // stood in the copy.
        const Lines added = CopyOnlyLines(head.Head, copyHead, suppressed);
        head.Head.insert(head.Head.end(), added.begin(), added.end());
        result.CopyLines += added.size();
    }
    // A removed text that one version still holds and another does not (the remover's version
    // lost the conflict) is held as often as the version that holds it least.
    for (const std::u16string& text : removed) {
        const Lines block = SplitTextLines(text);
        std::size_t least = CountBlock(head.Head, block);
        for (const Lines& version : versionHeads)
            least = std::min(least, CountBlock(version, block));
        RemoveLast(head.Head, block, CountBlock(head.Head, block) - least);
    }
    std::u16string text;
    for (std::u16string_view line : head.Head)
        text.append(line).append(u"\r\n");
    for (const RJournalCapture& capture : guarded)
        text.append(capture.Block);
    // Set only when the rebuild differs from the file, so an unchanged category yields no text.
    if (text != file)
        result.Text = std::move(text);
    return result;
}

REditRecord RecordEdit(std::u16string_view before, std::u16string_view after,
                       const std::vector<RJournalCapture>& known,
                       const std::vector<RJournalCapture>& guarded) {
    REditRecord record;
    std::vector<Lines> blocks;
    for (const RJournalCapture& capture : known)
        blocks.push_back(SplitTextLines(capture.Block));
    // Wherever the edit put them (a Sort moves them anywhere), they are still there.
    const Lines beforeLines = SplitTextLines(before);
    // Both texts are stripped of every known capture, wherever it stands.
    const RStripped was = Strip(beforeLines, blocks);
    const RStripped now = Strip(SplitTextLines(after), blocks);
    std::set<RCaptureRef> removed;
    // A known capture found before the edit but not after it is recorded as removed.
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (was.Found[i] && !now.Found[i]) {
            record.Removed.push_back(known[i].Ref);
            removed.insert(known[i].Ref);
        }
    }
    // The other lines the edit left out, in runs as they stood.
    std::unordered_map<std::u16string_view, std::size_t> kept;
    for (std::u16string_view line : now.Head)
        ++kept[line];
    std::u16string run;
    const auto endRun = [&] {
        if (!run.empty())
            record.RemovedTexts.push_back(std::move(run));
        run.clear();
    };
    // A head line from before the edit that still has an unused equal line afterwards ends the
    // current run; any other line joins the run. Before A,B,C and after A,C give the one removed
    // text "B\r\n".
    for (std::u16string_view line : was.Head) {
        if (auto found = kept.find(line); found != kept.end() && found->second > 0) {
            --found->second;
            endRun();
        } else {
            run.append(line).append(u"\r\n");
        }
    }
    endRun();
    // An edit that only appended leaves the guarded captures guarded. Any other edit releases
    // every guarded capture it did not remove.
    if (!after.starts_with(before))
        for (const RJournalCapture& capture : guarded)
            if (!removed.contains(capture.Ref))
                record.Released.push_back(capture.Ref);
    return record;
}

} // namespace WrenCore
