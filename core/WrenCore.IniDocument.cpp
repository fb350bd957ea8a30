/*
 * Keeps an INI file as a list of sections, each a list of lines that hold their raw text, so that
 * Serialize can rebuild the file line by line. Parse decodes the bytes, splits them into lines and
 * files each line under the current section, then builds the lookup maps. Section 0 is the block
 * before the first header and is never in the section map. Lookups go through maps of folded names
 * to the position of the first match. Every edit rewrites only the raw text of the lines it
 * touches, and must leave the maps matching the positions, either by adding an entry or by
 * rebuilding.
 */
#include "WrenCore.IniDocument.h"

#include "WrenCore.Encoding.h"

#include <unordered_set>
#include <utility>

namespace WrenCore {
namespace {

// Only space and tab count as blanks, so other whitespace stays part of names and values.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsQuote(char16_t c) {
    return c == u'"' || c == u'\'';
}

// A lone quote mark is not quoted, and both ends must be the same mark, so a value opening with a
// double quote and closing with a single one is kept as it is.
bool IsQuoted(std::u16string_view text) {
    return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
}

// A value is one line: line breaks cannot be stored, and would otherwise let a value inject
// entries or sections into the file.
std::u16string OneLine(std::u16string_view text) {
    std::u16string result(text);
    for (char16_t& c : result)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return result;
}

// The form in which a section or key name is written and looked up.
std::u16string CleanName(std::u16string_view name) {
    return std::u16string(Trim(OneLine(name)));
}

// Folds ASCII letters only, so 'Key' and 'KEY' match while non-ASCII letters must match exactly.
std::u16string Fold(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return folded;
}

// Stored names pass through CleanName and then Fold, so a lookup must clean its name the same way:
// " Key " finds an entry written as "key".
std::u16string LookupKey(std::u16string_view name) {
    return Fold(CleanName(name));
}

// Parse trims blanks and strips exactly one pair of matching quotes, so a value with an outer
// blank, or one already wrapped in quotes, gets one extra pair. A value made of two double quotes
// is written as four and reads back as two.
std::u16string RenderValue(std::u16string_view value) {
    const bool needsQuotes =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
    return needsQuotes ? u"\"" + std::u16string(value) + u"\"" : std::u16string(value);
}

// Byte-order marks are tested first and cut off before conversion. Only unmarked text is tested
// for UTF-8, and text that is not well-formed is read as Windows-1252. encoding records what was
// found, so Serialize can write the same form back.
std::u16string DecodeBytes(std::string_view bytes, TIniEncoding& encoding) {
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (startsWith("\xFF\xFE")) {
        encoding = TIniEncoding::Utf16LE;
        return Utf16LEToUtf16(bytes.substr(2));
    }
    if (startsWith("\xFE\xFF")) {
        encoding = TIniEncoding::Utf16BE;
        return Utf16BEToUtf16(bytes.substr(2));
    }
    if (startsWith("\xEF\xBB\xBF")) {
        encoding = TIniEncoding::Utf8Bom;
        return Utf8ToUtf16(bytes.substr(3));
    }
    if (IsWellFormedUtf8(bytes)) {
        encoding = TIniEncoding::Utf8;
        return Utf8ToUtf16(bytes);
    }
    encoding = TIniEncoding::Windows1252;
    return Windows1252ToUtf16(bytes);
}

// Judges by the first break only: "a\rb" gives CR, "a\r\nb" CR LF, and a CR as the last character
// gives CR. Text with no break gets CR LF.
std::u16string FirstLineBreak(std::u16string_view text) {
    const size_t at = text.find_first_of(u"\r\n");
    if (at == std::u16string_view::npos)
        return u"\r\n";
    if (text[at] == u'\n')
        return u"\n";
    return at + 1 < text.size() && text[at + 1] == u'\n' ? u"\r\n" : u"\r";
}

} // namespace

TIniDocument TIniDocument::Parse(std::string_view bytes) {
    TIniDocument doc;
    const std::u16string text = DecodeBytes(bytes, doc.FEncoding);
    doc.FLineBreak = FirstLineBreak(text);
    // Section 0 takes every line before the first header, so each line always has a section to go
    // into.
    doc.FSections.emplace_back();

    size_t start = 0;
    // A final line break yields no extra empty line, since start then reaches the end. Serialize
    // puts a break after every line, so a last line without one gains one.
    while (start < text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        size_t next;
        if (end == std::u16string::npos)
            end = next = text.size();
        else
            next = end +
                   (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
        std::u16string_view raw(text.data() + start, end - start);
        start = next;

        const std::u16string_view trimmed = Trim(raw);
        // Any trimmed line that starts with '[' is a header, closed or not. headerRaw keeps its
        // text, so an unchanged header is written back exactly.
        if (!trimmed.empty() && trimmed.front() == u'[') {
            Section section;
            section.hasHeader = true;
            section.headerRaw = raw;
            // "[a]b]" names "a]b", and "[a" with no ']' names "a".
            const size_t close = trimmed.find_last_of(u']');
            section.name = Trim(close == std::u16string_view::npos ? trimmed.substr(1)
                                                                   : trimmed.substr(1, close - 1));
            doc.FSections.push_back(std::move(section));
            continue;
        }
        Line line;
        line.raw = raw;
        const size_t equals = trimmed.find(u'=');
        // Comment lines are never entries, even when they hold '='. The key ends at the first '=',
        // so "a=b=c" has key "a" and value "b=c".
        if (!trimmed.empty() && trimmed.front() != u';' && trimmed.front() != u'#' &&
            equals != std::u16string_view::npos) {
            line.isEntry = true;
            line.key = Trim(trimmed.substr(0, equals));
            std::u16string_view value = Trim(trimmed.substr(equals + 1));
            if (IsQuoted(value))
                value = value.substr(1, value.size() - 2);
            line.value = value;
        }
        doc.FSections.back().lines.push_back(std::move(line));
    }
    // The maps hold positions in each lines vector, so they are built only once all lines are in
    // place.
    for (Section& section : doc.FSections)
        IndexKeys(section);
    doc.IndexSections();
    return doc;
}

std::string TIniDocument::Serialize() const {
    std::u16string text;
    // Untouched lines are written from their raw text, so their spacing, comments and quoting
    // survive.
    for (const Section& section : FSections) {
        if (section.hasHeader)
            text.append(section.headerRaw).append(FLineBreak);
        for (const Line& line : section.lines)
            text.append(line.raw).append(FLineBreak);
    }
    switch (FEncoding) {
    case TIniEncoding::Utf16LE:
        return "\xFF\xFE" + Utf16ToUtf16LE(text);
    case TIniEncoding::Utf16BE:
        return "\xFE\xFF" + Utf16ToUtf16BE(text);
    case TIniEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case TIniEncoding::Utf8:
    case TIniEncoding::Windows1252:
        break;
    }
    return Utf16ToUtf8(text);
}

const TIniDocument::Section* TIniDocument::FindSection(std::u16string_view name) const {
    // Only the first section of each folded name is in the map, so later duplicates are never
    // found here. The pointer goes into FSections and is invalid once that vector grows or
    // shrinks.
    const auto found = FSectionIndex.find(LookupKey(name));
    return found == FSectionIndex.end() ? nullptr : &FSections[found->second];
}

TIniDocument::Section* TIniDocument::FindSection(std::u16string_view name) {
    // The object is non-const here, so the pointer from the const lookup may be written through.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// Rebuilds the map from scratch. Any change that moves line positions needs this.
void TIniDocument::IndexKeys(Section& section) {
    section.keyIndex.clear();
    for (size_t i = 0; i < section.lines.size(); ++i)
        if (section.lines[i].isEntry)
            section.keyIndex.emplace(Fold(section.lines[i].key), i); // the first one counts
}

void TIniDocument::IndexSections() {
    FSectionIndex.clear();
    // Starts at 1, so the headerless block is never found by name.
    for (size_t i = 1; i < FSections.size(); ++i)
        FSectionIndex.emplace(Fold(FSections[i].name), i);
}

std::optional<std::u16string> TIniDocument::Value(std::u16string_view section,
                                                  std::u16string_view key) const {
    const Section* found = FindSection(section);
    if (!found)
        return std::nullopt;
    const auto entry = found->keyIndex.find(LookupKey(key));
    if (entry == found->keyIndex.end())
        return std::nullopt;
    return found->lines[entry->second].value;
}

bool TIniDocument::SectionExists(std::u16string_view section) const {
    return FindSection(section) != nullptr;
}

std::vector<std::u16string> TIniDocument::Keys(std::u16string_view section) const {
    std::vector<std::u16string> keys;
    const Section* found = FindSection(section);
    if (!found)
        return keys;
    std::unordered_set<std::u16string> seen;
    for (const Line& line : found->lines)
        if (line.isEntry && seen.insert(Fold(line.key)).second)
            keys.push_back(line.key);
    return keys;
}

std::vector<std::u16string> TIniDocument::Sections() const {
    std::vector<std::u16string> names;
    std::unordered_set<std::u16string> seen;
    for (size_t i = 1; i < FSections.size(); ++i)
        if (seen.insert(Fold(FSections[i].name)).second)
            names.push_back(FSections[i].name);
    return names;
}

void TIniDocument::SetValue(std::u16string_view section, std::u16string_view key,
                            std::u16string_view value) {
    // Line breaks become spaces before anything is stored, so the value cannot split into further
    // lines.
    const std::u16string value1 = OneLine(value);
    Section* target = FindSection(section);
    // A missing section is appended at the end under a header rebuilt from its cleaned name.
    if (!target) {
        Section added;
        added.hasHeader = true;
        added.name = CleanName(section);
        added.headerRaw = u"[" + added.name + u"]";
        FSections.push_back(std::move(added));
        // target is taken after push_back, because push_back may move the sections.
        FSectionIndex.emplace(Fold(FSections.back().name), FSections.size() - 1);
        target = &FSections.back();
    }
    const auto entry = target->keyIndex.find(LookupKey(key));
    // An existing entry keeps the spelling of its key, but its line is rebuilt, so its former
    // spacing around '=' is lost.
    if (entry != target->keyIndex.end()) {
        Line& line = target->lines[entry->second];
        line.value = value1;
        line.raw = line.key + u"=" + RenderValue(value1);
        return;
    }
    Line line;
    line.isEntry = true;
    line.key = CleanName(key);
    line.value = value1;
    line.raw = line.key + u"=" + RenderValue(value1);
    // After the section's last entry, so that blank lines and comments that lead into the next
    // section stay where they are. Only non-entries follow, so no index moves.
    size_t at = target->lines.size();
    // For the lines a=1, a blank line and ";c", at stops at 1, so the new entry goes right after
    // a=1. In a section with no entries, at reaches 0 and the entry goes first.
    while (at > 0 && !target->lines[at - 1].isEntry)
        --at;
    target->lines.insert(target->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    target->keyIndex.emplace(Fold(target->lines[at].key), at);
}

// Removes only the first entry of the key, so a later duplicate becomes the one that counts.
void TIniDocument::DeleteKey(std::u16string_view section, std::u16string_view key) {
    Section* target = FindSection(section);
    if (!target)
        return;
    const auto entry = target->keyIndex.find(LookupKey(key));
    if (entry == target->keyIndex.end())
        return;
    target->lines.erase(target->lines.begin() + static_cast<std::ptrdiff_t>(entry->second));
    // Every line after the removed one moved down by one, so the key map is rebuilt.
    IndexKeys(*target);
}

// Removes every section of that name, duplicates included, although lookups see only the first.
void TIniDocument::EraseSection(std::u16string_view section) {
    const std::u16string folded = LookupKey(section);
    // hasHeader keeps the block before the first header, whose empty name would otherwise match a
    // blank section name.
    std::erase_if(FSections,
                  [&](const Section& s) { return s.hasHeader && Fold(s.name) == folded; });
    // The later sections have moved, so the section map is rebuilt. Key maps are kept per section
    // and stay valid.
    IndexSections();
}

} // namespace WrenCore
