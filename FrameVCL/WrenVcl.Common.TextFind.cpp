/*
 * Finds a needle in UTF-16 text, either exactly or ignoring case, and wraps around when searching
 * on from a position. The constructor case-folds the needle once. MatchesAt then folds the text
 * unit by unit through a table built on first use, folding surrogate pairs as whole code points.
 * FindForward and FindBackward scan a range of start positions, jumping to units that equal the
 * needle's first unit. Next and Previous search one side of a position and then the other, marking
 * a hit from the second search as wrapped.
 */
#include "WrenVcl.Common.TextFind.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <memory>

namespace WrenVcl {

namespace {

using TFoldTable = std::array<char16_t, 0x10000>;

// Qt's folding of every code unit; surrogates stand for themselves (pairs are folded apart).
const TFoldTable& FoldTable() {
    // Built once, on the first call, by a thread-safe static initialization; the 128 KB table
    // lives on the heap.
    static const std::unique_ptr<const TFoldTable> table = [] {
        auto folded = std::make_unique<TFoldTable>();
        // The counter is char32_t so that it can reach 0x10000 and end the loop; a char16_t would
        // wrap back to 0.
        for (char32_t unit = 0; unit < 0x10000; ++unit)
            (*folded)[unit] = QChar::isSurrogate(unit)
                                  ? static_cast<char16_t>(unit)
                                  : static_cast<char16_t>(QChar::toCaseFolded(unit));
        return std::unique_ptr<const TFoldTable>(std::move(folded));
    }();
    return *table;
}

} // namespace

TTextFinder::TTextFinder(std::u16string_view Needle, bool MatchCase) : FMatchCase(MatchCase) {
    if (MatchCase) {
        FNeedle = Needle;
        return;
    }
    const QString folded =
        QString::fromUtf16(Needle.data(), static_cast<qsizetype>(Needle.size())).toCaseFolded();
    FNeedle = folded.toStdU16String();
    // The search relies on folding keeping lengths; should a future Qt fold a character into
    // one of another length, such a needle is searched as typed.
    if (FNeedle.size() != Needle.size())
        FNeedle = Needle;
}

bool TTextFinder::MatchesAt(std::u16string_view Text, std::size_t Pos) const {
    const std::size_t n = FNeedle.size();
    // The subtraction runs only after Pos <= size is known, so it cannot wrap.
    if (Pos > Text.size() || Text.size() - Pos < n)
        return false;
    const char16_t* t = Text.data() + Pos;
    if (FMatchCase)
        return std::u16string_view(t, n) == FNeedle;
    const TFoldTable& fold = FoldTable();
    // The last character first: lines that begin alike (dates, addresses) mostly differ later.
    const char16_t last = t[n - 1];
    // This check is skipped when either last unit is a surrogate, because a surrogate folds
    // together with its partner.
    if (n > 1 && !QChar::isSurrogate(last) && !QChar::isSurrogate(FNeedle[n - 1]) &&
        fold[last] != FNeedle[n - 1])
        return false;
    for (std::size_t j = 0; j < n; ++j) {
        const char16_t c = t[j];
        // A pair is folded as one code point and compared with two needle units. A high surrogate
        // in the last needle position has no partner inside the match, so it is compared by the
        // table as itself.
        if (QChar::isHighSurrogate(c) && j + 1 < n && QChar::isLowSurrogate(t[j + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, t[j + 1]));
            if (QChar::highSurrogate(folded) != FNeedle[j] ||
                QChar::lowSurrogate(folded) != FNeedle[j + 1])
                return false;
            ++j;
        } else if (fold[c] != FNeedle[j]) {
            return false;
        }
    }
    return true;
}

// Returns the first match whose start lies in [From, Before) and that fits inside Text. With 10
// units and a 3-unit needle, the starts tried are at most 0..7.
std::size_t TTextFinder::FindForward(std::u16string_view Text, std::size_t From,
                                     std::size_t Before) const {
    const std::size_t n = FNeedle.size();
    if (n == 0 || Text.size() < n)
        return RTextMatch::None;
    // The last position a match can start at, plus one.
    const std::size_t end = std::min(Before, Text.size() - n + 1);
    const char16_t* t = Text.data();
    const char16_t first = FNeedle.front();
    // A needle that begins with a surrogate is compared at every position: its folding is that
    // of the pair, not of the unit.
    const bool filter = !QChar::isSurrogate(first);
    const TFoldTable& fold = FoldTable();
    for (std::size_t i = From; i < end; ++i) {
        if (filter) {
            if (FMatchCase)
                while (i < end && t[i] != first)
                    ++i;
            else
                while (i < end && fold[t[i]] != first)
                    ++i;
            // The filter ran out of candidates before reaching end.
            if (i == end)
                break;
        }
        if (MatchesAt(Text, i))
            return i;
    }
    return RTextMatch::None;
}

// Returns the last match whose start lies in [From, Before). Starts are tried from min(Before,
// size - n + 1) - 1 down to From.
std::size_t TTextFinder::FindBackward(std::u16string_view Text, std::size_t From,
                                      std::size_t Before) const {
    const std::size_t n = FNeedle.size();
    if (n == 0 || Text.size() < n)
        return RTextMatch::None;
    std::size_t i = std::min(Before, Text.size() - n + 1);
    const char16_t* t = Text.data();
    const char16_t first = FNeedle.front();
    const bool filter = !QChar::isSurrogate(first);
    const TFoldTable& fold = FoldTable();
    while (i > From) {
        --i;
        if (filter) {
            if (FMatchCase)
                while (i > From && t[i] != first)
                    --i;
            else
                while (i > From && fold[t[i]] != first)
                    --i;
        }
        if (MatchesAt(Text, i))
            return i;
    }
    return RTextMatch::None;
}

// In abcabc with needle abc and From 4, nothing starts at 4 or 5, so the match at 0 comes back
// marked wrapped.
RTextMatch TTextFinder::Next(std::u16string_view Text, std::size_t From) const {
    From = std::min(From, Text.size());
    if (const std::size_t at = FindForward(Text, From, Text.size()); at != RTextMatch::None)
        return {at, false};
    if (const std::size_t at = FindForward(Text, 0, From); at != RTextMatch::None)
        return {at, true};
    return {};
}

// Searches the starts before Before, latest first, then wraps to the starts from Before to the
// end. In abcabc with Before 0, the first search finds nothing and the match at 3 comes back
// marked wrapped.
RTextMatch TTextFinder::Previous(std::u16string_view Text, std::size_t Before) const {
    Before = std::min(Before, Text.size());
    if (const std::size_t at = FindBackward(Text, 0, Before); at != RTextMatch::None)
        return {at, false};
    if (const std::size_t at = FindBackward(Text, Before, Text.size()); at != RTextMatch::None)
        return {at, true};
    return {};
}

} // namespace WrenVcl
