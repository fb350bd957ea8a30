#include "WrenCore.UnionMerge.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.TextFile.h"
#include "WrenCore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace WrenCore {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
// Above this many cells the comparison of the tails keeps a copy line whenever the file's tail
// has no unused line of the same text; that never drops a line the file lacks, it only ignores
// their order.
constexpr std::size_t MaxTableCells = std::size_t(1) << 24;

using Lines = std::vector<std::u16string_view>;

bool EndsWithBreak(std::u16string_view text) {
    return !text.empty() && (text.back() == u'\r' || text.back() == u'\n');
}

// Works on decoded text and on the bytes of UTF-8 and Windows-1252 alike: brackets, blanks and
// line breaks are the same bytes in both.
template <class Char> bool HeaderOnly(std::basic_string_view<Char> text) {
    bool header = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != Char('\r') && text[end] != Char('\n'))
            ++end;
        std::basic_string_view<Char> line = text.substr(start, end - start);
        while (!line.empty() && static_cast<std::uint32_t>(line.front()) <= 0x20)
            line.remove_prefix(1);
        while (!line.empty() && static_cast<std::uint32_t>(line.back()) <= 0x20)
            line.remove_suffix(1);
        if (!line.empty()) {
            if (header || line.size() < 2 || line.front() != Char('[') || line.back() != Char(']'))
                return false;
            header = true;
        }
        start = end + 1;
    }
    return true;
}

// The copy's lines of its tail that are not in a longest common subsequence with the file's
// tail, in the copy's order.
std::vector<std::u16string_view> CopyOnlyLines(const Lines& fileTail, const Lines& copyTail) {
    // Lines become numbers, so that the table compares integers.
    std::unordered_map<std::u16string_view, std::uint32_t> ids;
    const auto idsOf = [&ids](const Lines& lines) {
        std::vector<std::uint32_t> out;
        out.reserve(lines.size());
        for (std::u16string_view line : lines)
            out.push_back(
                ids.try_emplace(line, static_cast<std::uint32_t>(ids.size())).first->second);
        return out;
    };
    const std::vector<std::uint32_t> f = idsOf(fileTail);
    const std::vector<std::uint32_t> c = idsOf(copyTail);
    // A common end is part of some longest common subsequence.
    std::size_t n = f.size();
    std::size_t m = c.size();
    while (n > 0 && m > 0 && f[n - 1] == c[m - 1]) {
        --n;
        --m;
    }
    std::vector<std::u16string_view> only;
    if (n == 0) {
        only.assign(copyTail.begin(), copyTail.begin() + static_cast<std::ptrdiff_t>(m));
        return only;
    }
    if ((n + 1) * (m + 1) > MaxTableCells) {
        std::unordered_map<std::uint32_t, std::size_t> unused;
        for (std::size_t i = 0; i < n; ++i)
            ++unused[f[i]];
        for (std::size_t j = 0; j < m; ++j) {
            auto found = unused.find(c[j]);
            if (found != unused.end() && found->second > 0)
                --found->second;
            else
                only.push_back(copyTail[j]);
        }
        return only;
    }
    // L[i][j]: the length of a longest common subsequence of f[i..n) and c[j..m); filled from the
    // ends, so that the walk that picks the copy's lines runs forward. Lengths fit: the cap keeps
    // the shorter side below 65536.
    const std::size_t width = m + 1;
    std::vector<std::uint16_t> table((n + 1) * width, 0);
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            table[i * width + j] =
                f[i] == c[j] ? static_cast<std::uint16_t>(table[(i + 1) * width + j + 1] + 1)
                             : std::max(table[(i + 1) * width + j], table[i * width + j + 1]);
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < m) {
        if (i < n && f[i] == c[j]) {
            ++i;
            ++j;
        } else if (i < n && table[(i + 1) * width + j] >= table[i * width + j + 1]) {
            ++i;
        } else {
            only.push_back(copyTail[j++]);
        }
    }
    return only;
}

RUnionMerge MergeLines(std::u16string_view fileText, const Lines& file, const Lines& copy,
                       std::size_t commonStart) {
    RUnionMerge merge;
    const Lines fileTail(file.begin() + static_cast<std::ptrdiff_t>(commonStart), file.end());
    const Lines copyTail(copy.begin() + static_cast<std::ptrdiff_t>(commonStart), copy.end());
    const std::vector<std::u16string_view> only = CopyOnlyLines(fileTail, copyTail);
    const bool breakAfter = fileText.empty() || EndsWithBreak(fileText);
    for (std::u16string_view line : only) {
        if (!breakAfter)
            merge.Added += u"\r\n";
        merge.Added += line;
        if (breakAfter)
            merge.Added += u"\r\n";
    }
    // Without a break after it, a blank line added last would be no line at all.
    if (!breakAfter && !only.empty() && only.back().empty())
        merge.Added += u"\r\n";
    merge.AddedLines = only.size();
    return merge;
}

enum class TDecoding { Utf8, Windows1252 };

std::u16string Decode(std::string_view bytes, TDecoding decoding) {
    return decoding == TDecoding::Utf8 ? Utf8ToUtf16(bytes) : Windows1252ToUtf16(bytes);
}

// Eight bytes at a time: a long history is mostly ASCII, and ASCII is well-formed UTF-8.
bool AllAscii(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) > 127)
            return false;
    return true;
}

bool WellFormed(std::string_view bytes) {
    return AllAscii(bytes) || IsWellFormedUtf8(bytes);
}

std::string_view WithoutUtf8Bom(std::string_view bytes) {
    return bytes.starts_with(Utf8Bom) ? bytes.substr(Utf8Bom.size()) : bytes;
}

} // namespace

std::vector<std::u16string_view> SplitTextLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool IsHeaderOnly(std::u16string_view text) {
    return HeaderOnly(text);
}

RUnionMerge UnionMergeTexts(std::u16string_view file, std::u16string_view copy) {
    if (IsHeaderOnly(copy))
        return {};
    if (IsHeaderOnly(file)) {
        RUnionMerge merge;
        merge.Replacement = std::u16string(copy);
        return merge;
    }
    const Lines fileLines = SplitTextLines(file);
    const Lines copyLines = SplitTextLines(copy);
    const auto [fileEnd, copyEnd] =
        std::mismatch(fileLines.begin(), fileLines.end(), copyLines.begin(), copyLines.end());
    return MergeLines(file, fileLines, copyLines,
                      static_cast<std::size_t>(fileEnd - fileLines.begin()));
}

RUnionMerge UnionMergeBytes(std::string_view file, std::string_view copy) {
    const bool utf16 = file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF") ||
                       copy.starts_with("\xFF\xFE") || copy.starts_with("\xFE\xFF");
    if (utf16)
        return UnionMergeTexts(DecodeTextBytes(file), DecodeTextBytes(copy));
    const std::string_view f = WithoutUtf8Bom(file);
    const std::string_view c = WithoutUtf8Bom(copy);
    const std::size_t same = static_cast<std::size_t>(
        std::mismatch(f.begin(), f.end(), c.begin(), c.end()).first - f.begin());
    const std::size_t lastBreak = f.substr(0, same).find_last_of('\n');
    const std::size_t start = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    // A start that ends with a line break ends between characters when it is well-formed, so a
    // side is well-formed exactly when the common start and its own tail are: the long common
    // start is looked at once.
    const bool startUtf8 = WellFormed(f.substr(0, start));
    const auto decodingOf = [&](std::string_view whole, std::string_view body) {
        if (whole.starts_with(Utf8Bom) || (startUtf8 && WellFormed(body.substr(start))))
            return TDecoding::Utf8;
        return TDecoding::Windows1252;
    };
    const TDecoding fileDecoding = decodingOf(file, f);
    const TDecoding copyDecoding = decodingOf(copy, c);
    // The same bytes decoded the same way are the same text: only what follows the last line
    // break of the common start needs decoding.
    if (fileDecoding != copyDecoding || start == 0)
        return UnionMergeTexts(Decode(f, fileDecoding), Decode(c, copyDecoding));
    if (HeaderOnly(c))
        return {};
    if (HeaderOnly(f)) {
        RUnionMerge merge;
        merge.Replacement = Decode(c, copyDecoding);
        return merge;
    }
    const std::u16string fileTail = Decode(f.substr(start), fileDecoding);
    const std::u16string copyTail = Decode(c.substr(start), copyDecoding);
    const Lines fileLines = SplitTextLines(fileTail);
    const Lines copyLines = SplitTextLines(copyTail);
    const auto [fileEnd, copyEnd] =
        std::mismatch(fileLines.begin(), fileLines.end(), copyLines.begin(), copyLines.end());
    return MergeLines(fileTail, fileLines, copyLines,
                      static_cast<std::size_t>(fileEnd - fileLines.begin()));
}

std::vector<std::u16string> NamesMissingFrom(std::u16string_view file, std::u16string_view copy) {
    std::unordered_set<std::u16string> known;
    for (std::u16string_view line : SplitTextLines(file))
        known.insert(TrimControlAndBlank(line));
    std::vector<std::u16string> missing;
    for (std::u16string_view line : SplitTextLines(copy)) {
        std::u16string name = TrimControlAndBlank(line);
        if (!name.empty() && known.insert(name).second)
            missing.push_back(std::move(name));
    }
    return missing;
}

} // namespace WrenCore
