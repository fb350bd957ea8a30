// The text of the settings store: sections named by key paths holding quoted values.
//
//   [HKEY_CURRENT_USER\Software\Maker\App]
//   "Install path"="/opt/app/"
//   @="the key's unnamed value"
//
// Names and values are UTF-8 between double quotes; a backslash escapes '\', '"', and stands in
// for line breaks and tabs (\n \r \t) and for other control characters and unpaired surrogates
// (\uXXXX), so any UTF-16 text is kept exactly. Lines the document does not understand, such as
// comments or damaged lines, are kept byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WrenPlatform {

// The key path with its levels joined by single backslashes and no backslash at either end.
std::u16string NormalizeKeyPath(std::u16string_view keyPath);

// False for key paths that no section line could hold (control characters).
bool IsUsableKeyPath(std::u16string_view keyPath);

// Quoting and unquoting of names and values. UnquoteValue reads one quoted text at the start of
// text and tells where it ended; nothing when the quoting is broken.
std::string QuoteValue(std::u16string_view value);
std::optional<std::u16string> UnquoteValue(std::string_view text, std::size_t& end);

class TSettingsDocument {
public:
    explicit TSettingsDocument(std::string_view bytes = {});

    std::optional<std::u16string> Read(std::u16string_view keyPath, std::u16string_view name) const;
    // False when the document already held exactly this value.
    bool Write(std::u16string_view keyPath, std::u16string_view name, std::u16string_view value);
    std::string Bytes() const;

private:
    struct RValueLine {
        std::u16string Name;
        std::u16string Value;
    };
    static std::optional<std::u16string> SectionOf(std::string_view line);
    static std::optional<RValueLine> ValueOf(std::string_view line);
    // Index of the section line of keyPath, or npos.
    std::size_t FindSection(std::u16string_view keyPath) const;

    std::vector<std::string> FLines;
    bool FEndsWithNewline = true;
};

} // namespace WrenPlatform
