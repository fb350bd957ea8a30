// Merging two versions of a line-oriented text file that drifted apart on two machines, so that
// nothing either of them holds is lost: the file's own lines stay where they are, and the lines
// only the other version (the copy) holds are added at the file's end.
//
// After the longest run of lines both start with, the two tails are compared; the lines they
// share (a longest common subsequence) are kept once, and the copy's other lines are appended in
// the copy's order. A side that holds nothing but a header line "[...]" (or nothing at all)
// counts as empty: such a file is replaced by the copy, and such a copy adds nothing. The price
// of never losing a line: a line deleted or changed on one machine while the other captured
// comes back, or shows as a line added at the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

struct RUnionMerge {
    // Set when the file holds only its header (or nothing) and the copy more: the file's whole
    // new text, the copy's.
    std::optional<std::u16string> Replacement;
    // What to append to the file, ready to write: the copy's own lines, each ending in CR LF when
    // the file ends with a line break; otherwise CR LF before each of them, so that the file's
    // last line is not glued to the first and the file keeps its habit of ending without one.
    std::u16string Added;
    std::size_t AddedLines = 0;

    bool Changes() const noexcept { return Replacement || !Added.empty(); }
};

// Merges decoded texts (byte-order marks already gone). Lines end at CR LF, CR or LF.
RUnionMerge UnionMergeTexts(std::u16string_view file, std::u16string_view copy);

// Merges two files' bytes, each decoded as a text file is read (mark, else well-formed UTF-8,
// else Windows-1252); a UTF-8 mark on one side only is no difference. When both sides decode the
// same way, their common start is found on the bytes and only the tails are decoded.
RUnionMerge UnionMergeBytes(std::string_view file, std::string_view copy);

// Text's lines, cut at CR LF, CR or LF; a break at the very end starts no further line.
std::vector<std::u16string_view> SplitTextLines(std::u16string_view text);

// True for a text that holds nothing but blank lines and at most one header line "[...]".
bool IsHeaderOnly(std::u16string_view text);

// The names of a list (one a line, trimmed, blank lines dropped) that Copy holds and File does
// not, in the copy's order, each once.
std::vector<std::u16string> NamesMissingFrom(std::u16string_view file, std::u16string_view copy);

} // namespace WrenCore
