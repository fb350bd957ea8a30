/*
 * Parses the settings text into lines kept verbatim, then reads or changes one value at a time by
 * finding a section line and scanning the quoted value lines beneath it up to the next section
 * line. The quoting functions turn UTF-16 names and values into escaped UTF-8 and back, and key
 * paths are normalized and case-folded before they are compared. Write changes only the one line
 * it adds or replaces, so Bytes returns every other line exactly as it was read.
 */
#include "Platform.SettingsDocument.h"

#include "WrenCore.Encoding.h"

#include <QString>

namespace WrenPlatform {

namespace {

constexpr std::size_t npos = std::string::npos;

// Qt's case folding, used so that section names and value names match without regard to case.
std::u16string Folded(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size())).toCaseFolded().toStdU16String();
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    return Folded(a) == Folded(b);
}

// Only spaces and tabs are trimmed at the front; a trailing '\r' is dropped too, so the lines of a
// file with CRLF endings still parse.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendHex4(std::string& out, char16_t c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(c >> shift) & 0xF];
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Empty levels are dropped, so "\A\\B\" becomes "A\B", and an empty or all-backslash path gives an
// empty result. The loop runs until start passes the size so that the last level, which has no
// backslash after it, is taken too.
std::u16string NormalizeKeyPath(std::u16string_view keyPath) {
    std::u16string result;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        std::size_t stop = keyPath.find(u'\\', start);
        if (stop == std::u16string_view::npos)
            stop = keyPath.size();
        if (stop > start) {
            if (!result.empty())
                result += u'\\';
            result += keyPath.substr(start, stop - start);
        }
        start = stop + 1;
    }
    return result;
}

bool IsUsableKeyPath(std::u16string_view keyPath) {
    for (std::size_t i = 0; i < keyPath.size(); ++i) {
        const char16_t c = keyPath[i];
        if (c < 0x20 || c == 0x7F)
            return false;
        // A section line is UTF-8: an unpaired surrogate could not be written back.
        if (IsHighSurrogate(c) && !(i + 1 < keyPath.size() && IsLowSurrogate(keyPath[i + 1])))
            return false;
        // A low surrogate must follow a high one; together with the check above, only complete
        // pairs pass.
        if (IsLowSurrogate(c) && !(i > 0 && IsHighSurrogate(keyPath[i - 1])))
            return false;
    }
    return true;
}

// Characters that need no escape are gathered in a run starting at plainStart and converted to
// UTF-8 together; each escaped character first flushes the run before it. For example, the text
// a"b comes out as "a\"b" with the surrounding quotes.
std::string QuoteValue(std::u16string_view value) {
    std::string out = "\"";
    std::size_t plainStart = 0;
    const auto flushPlain = [&](std::size_t upTo) {
        out += WrenCore::Utf16ToUtf8(value.substr(plainStart, upTo - plainStart));
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        const char* escape = nullptr;
        switch (c) {
        case u'\\':
            escape = "\\\\";
            break;
        case u'"':
            escape = "\\\"";
            break;
        case u'\n':
            escape = "\\n";
            break;
        case u'\r':
            escape = "\\r";
            break;
        case u'\t':
            escape = "\\t";
            break;
        default:
            break;
        }
        const bool paired =
            IsHighSurrogate(c) && i + 1 < value.size() && IsLowSurrogate(value[i + 1]);
        // A complete surrogate pair stays in the plain run, so characters outside the basic plane
        // are written as UTF-8 rather than escaped.
        if (paired) {
            ++i;
            continue;
        }
        if (!escape && c >= 0x20 && c != 0x7F && !IsHighSurrogate(c) && !IsLowSurrogate(c))
            continue;
        flushPlain(i);
        if (escape)
            out += escape;
        else
            AppendHex4(out, c);
        plainStart = i + 1;
    }
    // The run after the last escape, or the whole value when nothing needed escaping.
    flushPlain(value.size());
    out += '"';
    return out;
}

std::optional<std::u16string> UnquoteValue(std::string_view text, std::size_t& end) {
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::u16string result;
    std::size_t plainStart = 1;
    const auto flushPlain = [&](std::size_t upTo) {
        result += WrenCore::Utf8ToUtf16(text.substr(plainStart, upTo - plainStart));
    };
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            flushPlain(i);
            end = i + 1;
            return result;
        }
        if (c != '\\')
            continue;
        flushPlain(i);
        if (i + 1 >= text.size())
            return std::nullopt;
        const char kind = text[++i];
        switch (kind) {
        case '\\':
        case '"':
            result += char16_t(kind);
            break;
        case 'n':
            result += u'\n';
            break;
        case 'r':
            result += u'\r';
            break;
        case 't':
            result += u'\t';
            break;
        case 'u': {
            if (i + 4 >= text.size())
                return std::nullopt;
            int code = 0;
            for (int k = 1; k <= 4; ++k) {
                const int digit = HexDigit(text[i + std::size_t(k)]);
                if (digit < 0)
                    return std::nullopt;
                code = code * 16 + digit;
            }
            result += char16_t(code);
            i += 4;
            break;
        }
        default:
            return std::nullopt;
        }
        plainStart = i + 1;
    }
    return std::nullopt; // no closing quote
}

// Splits at '\n' only, so the '\r' of a CRLF line stays in the line. Empty input gives no lines
// and keeps FEndsWithNewline set; "a\nb" gives two lines and clears it, while "a\n" gives one line
// and keeps it.
TSettingsDocument::TSettingsDocument(std::string_view bytes) {
    if (bytes.empty())
        return;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t stop = bytes.find('\n', start);
        if (stop == npos) {
            FLines.emplace_back(bytes.substr(start));
            FEndsWithNewline = false;
            break;
        }
        FLines.emplace_back(bytes.substr(start, stop - start));
        start = stop + 1;
    }
}

// The brackets must be the first and last bytes after trimming. The text between them is
// normalized, so "[A\\B\]" names the same section as "[A\B]".
std::optional<std::u16string> TSettingsDocument::SectionOf(std::string_view line) {
    line = TrimBlanks(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return NormalizeKeyPath(WrenCore::Utf8ToUtf16(line.substr(1, line.size() - 2)));
}

// An '@' gives the empty name; otherwise the name must be quoted. After '=' the quoted value must
// end the trimmed line. Any other line is not a value line and is left untouched.
std::optional<TSettingsDocument::RValueLine> TSettingsDocument::ValueOf(std::string_view line) {
    line = TrimBlanks(line);
    RValueLine result;
    std::size_t pos = 0;
    if (!line.empty() && line.front() == '@') {
        pos = 1;
    } else {
        auto name = UnquoteValue(line, pos);
        if (!name)
            return std::nullopt;
        result.Name = std::move(*name);
    }
    line = TrimBlanks(line.substr(pos));
    if (line.empty() || line.front() != '=')
        return std::nullopt;
    line = TrimBlanks(line.substr(1));
    auto value = UnquoteValue(line, pos);
    if (!value || pos != line.size())
        return std::nullopt;
    result.Value = std::move(*value);
    return result;
}

// Returns the first matching section line, so a later section with the same path is never read or
// written.
std::size_t TSettingsDocument::FindSection(std::u16string_view keyPath) const {
    const std::u16string wanted = Folded(NormalizeKeyPath(keyPath));
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const auto section = SectionOf(FLines[i]);
        if (section && Folded(*section) == wanted)
            return i;
    }
    return npos;
}

std::optional<std::u16string> TSettingsDocument::Read(std::u16string_view keyPath,
                                                      std::u16string_view name) const {
    const std::size_t section = FindSection(keyPath);
    if (section == npos)
        return std::nullopt;
    // The scan stops at the next section line, and the first value line whose name matches wins.
    for (std::size_t i = section + 1; i < FLines.size() && !SectionOf(FLines[i]); ++i) {
        const auto entry = ValueOf(FLines[i]);
        if (entry && SameName(entry->Name, name))
            return entry->Value;
    }
    return std::nullopt;
}

bool TSettingsDocument::Write(std::u16string_view keyPath, std::u16string_view name,
                              std::u16string_view value) {
    const auto lineFor = [value](std::u16string_view valueName) {
        return (valueName.empty() ? std::string("@") : QuoteValue(valueName)) + "=" +
               QuoteValue(value);
    };
    const std::string line = lineFor(name);
    const std::size_t section = FindSection(keyPath);
    // A missing section is appended at the end, after a blank line unless the last line is already
    // blank. Its header carries the caller's spelling of the normalized key path.
    if (section == npos) {
        if (!FLines.empty() && !TrimBlanks(FLines.back()).empty())
            FLines.emplace_back();
        std::string header(1, '[');
        header += WrenCore::Utf16ToUtf8(NormalizeKeyPath(keyPath));
        header += ']';
        FLines.push_back(std::move(header));
        FLines.push_back(line);
        // The appended lines need a newline at the end of the file even when the input lacked one.
        FEndsWithNewline = true;
        return true;
    }
    // insertAt follows the last value line of the section, so a new value goes after the existing
    // values and before any comments or blank lines that trail them; with no value lines it goes
    // right after the header.
    std::size_t insertAt = section + 1;
    for (std::size_t i = section + 1; i < FLines.size() && !SectionOf(FLines[i]); ++i) {
        const auto entry = ValueOf(FLines[i]);
        if (!entry)
            continue;
        if (SameName(entry->Name, name)) {
            if (entry->Value == value)
                return false;
            FLines[i] = lineFor(entry->Name); // the name keeps the spelling it was stored with
            FEndsWithNewline = true;
            return true;
        }
        insertAt = i + 1;
    }
    FLines.insert(FLines.begin() + std::ptrdiff_t(insertAt), line);
    FEndsWithNewline = true;
    return true;
}

// Lines are joined by '\n', and the last one gets a newline only when FEndsWithNewline is set.
std::string TSettingsDocument::Bytes() const {
    std::string out;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        out += FLines[i];
        if (i + 1 < FLines.size() || FEndsWithNewline)
            out += '\n';
    }
    return out;
}

} // namespace WrenPlatform
