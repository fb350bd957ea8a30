#include "WrenCore.h"

#include <algorithm>
#include <locale.h>
#include <wctype.h>

namespace WrenCore {
namespace {

bool IsLineBreak(char16_t c) {
    return c == CR || c == LF;
}

char16_t AsciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// The case rules of the user's locale when it knows more than ASCII; otherwise the built-in
// C.UTF-8 locale, so that a program started without a locale still folds accented letters.
locale_t CaseLocale() {
    static const locale_t locale = [] {
        const auto knowsUnicodeCase = [](locale_t l) {
            return l != locale_t(0) && towlower_l(0xC9, l) == 0xE9;
        };
        locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t(0));
        if (knowsUnicodeCase(user))
            return user;
        if (user != locale_t(0))
            freelocale(user);
        locale_t fallback = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (fallback != locale_t(0))
            return fallback;
        return newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    return locale;
}

// Folds one code unit to lower case. Surrogates and mappings that would leave the basic plane
// are kept, so that folding never changes the length and positions stay comparable.
char16_t FoldCase(char16_t c, locale_t locale) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    if (locale == locale_t(0))
        return c;
    const wint_t lower = towlower_l(static_cast<wint_t>(c), locale);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

std::u16string FoldText(std::u16string_view text, locale_t locale) {
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = FoldCase(text[i], locale);
    return out;
}

} // namespace

std::u16string LowerCase(std::u16string_view Text) {
    return FoldText(Text, CaseLocale());
}

bool CharInArray(char16_t C, std::span<const char16_t> Chars) {
    return std::find(Chars.begin(), Chars.end(), C) != Chars.end();
}

bool CharInArray(char16_t C, std::initializer_list<char16_t> Chars) {
    return std::find(Chars.begin(), Chars.end(), C) != Chars.end();
}

std::u16string ReplaceAll(std::u16string_view Text, std::u16string_view OldPattern,
                          std::u16string_view NewPattern) {
    if (OldPattern.empty())
        return std::u16string(Text);
    std::u16string out;
    out.reserve(Text.size());
    size_t start = 0;
    for (size_t hit = Text.find(OldPattern); hit != std::u16string_view::npos;
         hit = Text.find(OldPattern, start)) {
        out.append(Text.substr(start, hit - start));
        out.append(NewPattern);
        start = hit + OldPattern.size();
    }
    out.append(Text.substr(start));
    return out;
}

std::u16string ReplaceAllNoCase(std::u16string_view Text, std::u16string_view OldPattern,
                                std::u16string_view NewPattern) {
    if (Text.empty() || OldPattern.empty())
        return std::u16string(Text);
    const locale_t locale = CaseLocale();
    const std::u16string foldedText = FoldText(Text, locale);
    const std::u16string foldedPattern = FoldText(OldPattern, locale);
    // Folding keeps the length, so a hit in the folded text is at the same place in Text.
    std::u16string out;
    out.reserve(Text.size());
    size_t start = 0;
    for (size_t hit = foldedText.find(foldedPattern); hit != std::u16string::npos;
         hit = foldedText.find(foldedPattern, start)) {
        out.append(Text.substr(start, hit - start));
        out.append(NewPattern);
        start = hit + foldedPattern.size();
    }
    out.append(Text.substr(start));
    return out;
}

std::u16string ReplaceLineBreaks(std::u16string_view Text, std::u16string_view Replacement) {
    std::u16string result = ReplaceAll(Text, CRLF, Replacement);
    result = ReplaceAll(result, u"\r", Replacement);
    return ReplaceAll(result, u"\n", Replacement);
}

std::u16string RemoveLastLineBreak(std::u16string_view Text) {
    size_t length = Text.size();
    if (length > 0 && IsLineBreak(Text[length - 1])) {
        --length;
        if (length > 0 && IsLineBreak(Text[length - 1]))
            --length;
    }
    return std::u16string(Text.substr(0, length));
}

std::u16string ReplaceWideChars(std::u16string_view Text, char16_t Replacement) {
    std::u16string out(Text);
    for (char16_t& c : out)
        if (c > 255)
            c = Replacement;
    return out;
}

std::u16string ReplaceLoneCR(std::u16string_view Text, std::u16string_view Replacement) {
    if (Text.empty())
        return {};
    std::u16string out;
    out.reserve(Text.size());
    const size_t last = Text.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        if (Text[i] == CR && Text[i + 1] != LF)
            out.append(Replacement);
        else
            out.push_back(Text[i]);
    }
    if (Text[last] != CR)
        out.push_back(Text[last]);
    return out;
}

std::u16string ReplaceLoneLF(std::u16string_view Text, std::u16string_view Replacement) {
    if (Text.empty())
        return {};
    std::u16string out;
    out.reserve(Text.size());
    if (Text[0] != LF)
        out.push_back(Text[0]);
    for (size_t i = 1; i < Text.size(); ++i) {
        if (Text[i] == LF && Text[i - 1] != CR)
            out.append(Replacement);
        else
            out.push_back(Text[i]);
    }
    return out;
}

std::u16string DecodeCRLFToken(std::u16string_view Text) {
    std::u16string result = ReplaceAll(Text, u"CRLF ", u"CRLF");
    result = ReplaceAll(result, u" CRLF", u"CRLF");
    return ReplaceAll(result, u"CRLF", CRLF);
}

std::u16string EncodeCRLFToken(std::u16string_view Text) {
    return ReplaceAll(Text, CRLF, u" CRLF ");
}

std::u16string CopyTo(std::u16string_view Text, long long From, long long To) {
    const long long first = std::max(From, 1LL);
    const long long last = std::min(To, static_cast<long long>(Text.size()));
    if (first > last)
        return {};
    return std::u16string(
        Text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)));
}

std::u16string FirstChar(std::u16string_view Text) {
    return Text.empty() ? std::u16string() : std::u16string(1, Text.front());
}

std::u16string LastChar(std::u16string_view Text) {
    return Text.empty() ? std::u16string() : std::u16string(1, Text.back());
}

namespace {

// Horspool over ASCII-folded code units: the first match of Needle (folded already) in Text, or
// npos. The global duplicate test runs this over the whole pad at every capture, so it must not
// fold copies of the pad. The skip table is indexed by the low byte only; units that share a low
// byte take the smallest skip, which stays safe.
size_t FindFolded(std::u16string_view needle, const size_t (&skip)[256], std::u16string_view Text) {
    const size_t m = needle.size(), n = Text.size();
    if (m > n)
        return std::u16string_view::npos;
    const char16_t last = needle[m - 1];
    for (size_t pos = 0; pos + m <= n;) {
        const char16_t c = AsciiUpper(Text[pos + m - 1]);
        if (c == last) {
            size_t k = 0;
            while (k + 1 < m && AsciiUpper(Text[pos + k]) == needle[k])
                ++k;
            if (k + 1 >= m)
                return pos;
        }
        pos += skip[c & 0xFF];
    }
    return std::u16string_view::npos;
}

} // namespace

int PosInsensitive(std::u16string_view SubText, const RTextSpans& Text) {
    const size_t m = SubText.size(), n = Text.size();
    if (m == 0 || n == 0 || m > n)
        return 0;
    std::u16string needle(SubText);
    for (char16_t& c : needle)
        c = AsciiUpper(c);
    size_t skip[256];
    std::fill(std::begin(skip), std::end(skip), m);
    for (size_t i = 0; i + 1 < m; ++i)
        skip[needle[i] & 0xFF] = m - 1 - i;
    constexpr size_t npos = std::u16string_view::npos;
    if (const size_t at = FindFolded(needle, skip, Text.First); at != npos)
        return static_cast<int>(at) + 1;
    // A match across the seam lies within the last m - 1 units of the first span and the first
    // m - 1 of the second: only those are copied.
    if (!Text.First.empty() && !Text.Second.empty() && m > 1) {
        const size_t before = std::min(m - 1, Text.First.size());
        std::u16string seam(Text.First.substr(Text.First.size() - before));
        seam.append(Text.Second.substr(0, m - 1));
        if (const size_t at = FindFolded(needle, skip, seam); at != npos)
            return static_cast<int>(Text.First.size() - before + at) + 1;
    }
    if (const size_t at = FindFolded(needle, skip, Text.Second); at != npos)
        return static_cast<int>(Text.First.size() + at) + 1;
    return 0;
}

int LastPos(char16_t C, std::u16string_view Text) {
    const size_t at = Text.rfind(C);
    return at == std::u16string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::u16string TrimControlAndBlank(std::u16string_view Text) {
    size_t begin = 0, end = Text.size();
    while (begin < end && Text[begin] <= u' ')
        ++begin;
    while (end > begin && Text[end - 1] <= u' ')
        --end;
    return std::u16string(Text.substr(begin, end - begin));
}

} // namespace WrenCore
