// An INI file held in memory: parsed from its bytes, edited key by key, and turned back into
// bytes with every untouched line, comment and blank line as it was.
//
// Lines: "[name]" opens a section (the name runs to the last ']'); "key=value" is an entry of the
// current section; lines starting with ';' or '#', blank lines and anything else are kept as they
// are and otherwise ignored, as is everything before the first section. Names are matched without
// regard to ASCII case and without their surrounding blanks; when a section or a key appears twice
// the first one counts. Values lose their surrounding blanks, and one pair of matching quotes
// around a value is removed, so that a value with outer blanks or quotes survives a round trip
// (the writer adds the quotes).
//
// Encoding: a UTF-16 LE or BE byte-order mark makes the file UTF-16, a UTF-8 mark UTF-8; without a
// mark well-formed UTF-8 is UTF-8 and anything else Windows-1252. Serialize keeps UTF-16 (with its
// mark) and UTF-8 (with or without its mark) and writes a Windows-1252 file back as UTF-8, which
// holds every character. Line breaks follow the file's first one (CR LF for a new file).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace WrenCore {

enum class TIniEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

class TIniDocument {
public:
    TIniDocument() = default;
    static TIniDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    TIniEncoding Encoding() const { return FEncoding; }

    // The whole value (callers that need the profile service's limit cut it themselves).
    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;
    bool SectionExists(std::u16string_view section) const;
    // Key names of the section in file order, each once.
    std::vector<std::u16string> Keys(std::u16string_view section) const;
    // Section names in file order, each once.
    std::vector<std::u16string> Sections() const;

    // Replaces the value of an existing key in place; a new key goes after the last entry of its
    // section, a new section at the end of the file. CR and LF in names and values become spaces,
    // since a value is one line.
    void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    void DeleteKey(std::u16string_view section, std::u16string_view key);
    void EraseSection(std::u16string_view section);

private:
    struct Line {
        std::u16string raw;        // the text as in the file, without its line break
        bool isEntry = false;      // "key=value"
        std::u16string key, value; // of an entry
    };
    struct Section {
        bool hasHeader = false; // false only for the lines before the first section
        std::u16string headerRaw, name;
        std::vector<Line> lines;
        std::unordered_map<std::u16string, size_t> keyIndex; // folded key -> first entry line
    };

    const Section* FindSection(std::u16string_view name) const;
    Section* FindSection(std::u16string_view name);
    static void IndexKeys(Section& section);
    void IndexSections();

    TIniEncoding FEncoding = TIniEncoding::Utf8;
    std::u16string FLineBreak = u"\r\n";
    std::vector<Section> FSections; // [0] holds the lines before any header
    std::unordered_map<std::u16string, size_t> FSectionIndex; // folded name -> first section
};

} // namespace WrenCore
