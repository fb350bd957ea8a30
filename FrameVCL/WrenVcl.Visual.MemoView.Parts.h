// What the view's parts share: the characters they look for and how a row shows its text.
#pragma once

#include <QChar>
#include <QString>

#include <cstddef>
#include <string_view>

namespace WrenVcl::MemoViewParts {

inline constexpr char16_t CR = u'\r';
inline constexpr char16_t LF = u'\n';

inline bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

inline bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

inline bool IsWordChar(char16_t c) {
    const QChar q(c);
    return q.isLetterOrNumber() || q.isMark() || c == u'_' || q.isSurrogate();
}

inline bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0xA0;
}

// What a cut row shows after its visible part; painted, never text.
inline QString CutNote(std::size_t hidden) {
    return QStringLiteral(" \u2026 (%1 more characters not shown)").arg(hidden);
}

// A character of the model as a row shows it: a lone CR or LF as a visible mark (an arrow to the
// left for the carriage return, one down for the line feed: monospaced fonts have both), the
// separators a text layout would break a line at as U+FFFD. One shown character for each code
// unit.
inline QChar ShownChar(char16_t c) {
    switch (c) {
    case CR:
        return QChar(0x2190);
    case LF:
        return QChar(0x2193);
    case 0x2028:
    case 0x2029:
        return QChar::ReplacementCharacter;
    default:
        return QChar(c);
    }
}

inline std::u16string_view ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace WrenVcl::MemoViewParts
