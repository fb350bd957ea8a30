// TIniFileEx: an INI file bound to one default section, with typed reads and writes by key name.
//
// Value forms: strings as they are (one line; a read returns at most 2047 characters), integers
// in decimal (reads also take "0x" hexadecimal), Booleans as 1/0 (read as integers: non-zero is
// true), doubles and dates in the user's locale. Anything that is missing or does not convert
// reads as the caller's default; reads never fail and never create the file.
//
// A value that is there but cannot be used (it does not convert, or lies outside the range the
// caller gives) is a damaged setting, not a reason to stop: the read gives the caller's default
// and reports a warning that names the file, the section, the key and the value. The warning goes
// to the object's bad-value sink when one is set, otherwise to standard error (whoever started
// the program from a terminal sees it before any window exists) and to the application log when
// the application core exists. An empty value counts as missing.
//
// Writes are seen at once by every INI object on the same file in this process and reach the
// file when the object is freed (or at UpdateFile), in one crash-safe replace. A write that the
// file would refuse (read-only, unreadable, folder not writable) raises EIniFileException
// "Unable to write to <file name>" at once and changes nothing; a failure of the final write
// itself (disk full) raises the same from UpdateFile or from the destructor. The destructor stays
// silent only while another exception is already unwinding the stack.
//
// Because the destructor can raise, hold an instance on the stack (or free it with delete):
// std::unique_ptr frees in noexcept code, where a raised error ends the program. Call UpdateFile
// before releasing a smart pointer that holds one.
//
// An instance lives for one load or one save: create it, read or write, free it.
#pragma once

#include "WrenCore.IniEngine.h"
#include "WrenCore.IniValues.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace WrenCore {

using TColor = std::int32_t;

enum TFontStyle : std::uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

// A set of font styles; in files as the bit mask 1 bold, 2 italic, 4 underline, 8 strikeout.
class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (TFontStyle style : styles)
            Include(style);
    }
    static constexpr TFontStyles FromMask(std::uint32_t mask) {
        TFontStyles styles;
        styles.FBits = static_cast<std::uint8_t>(mask & 0x0F);
        return styles;
    }
    constexpr std::uint8_t Mask() const { return FBits; }
    constexpr bool Contains(TFontStyle style) const { return FBits & (1u << style); }
    constexpr void Include(TFontStyle style) { FBits |= static_cast<std::uint8_t>(1u << style); }
    constexpr void Exclude(TFontStyle style) { FBits &= static_cast<std::uint8_t>(~(1u << style)); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool operator==(const TFontStyles&) const = default;

private:
    std::uint8_t FBits = 0;
};

// A font description without a platform font object.
struct FontStruct {
    std::u16string Name;
    int Size = 0; // points
    TFontStyles Style;
    TColor Color = 0;
    bool operator==(const FontStruct&) const = default;
};

// Writes a warning about the settings file to standard error.
void PrintIniWarning(const std::u16string& Message);

class TIniFileEx {
public:
    // Receives the warning about a value that cannot be used.
    using TBadValueSink = std::function<void(const std::u16string& Message)>;

    // Creates the folder chain of FileName (a full path); fails with EArgumentException
    // "Path is empty" when FileName has no folder part, "Invalid characters in path", or
    // EInOutError "The drive cannot be found" / the system's reason when a folder cannot be made.
    // The file itself is created by the first write. An empty SectionName is accepted.
    TIniFileEx(const std::u16string& SectionName, const std::u16string& FileName);
    TIniFileEx(const TIniFileEx&) = delete;
    TIniFileEx& operator=(const TIniFileEx&) = delete;
    // Writes what is still pending; see the unit comment for failures.
    virtual ~TIniFileEx() noexcept(false);

    const std::u16string& FileName() const { return FFileName; }
    // The default section of the typed operations.
    const std::u16string& Section() const { return FSection; }

    // Typed operations on the default section.
    std::u16string Read(const std::u16string& Ident, const std::u16string& Default);
    std::u16string Read(const std::u16string& Ident, const char16_t* Default);
    int Read(const std::u16string& Ident, int Default);
    // A number outside Min..Max is reported and gives Default.
    int Read(const std::u16string& Ident, int Default, int Min, int Max);
    bool Read(const std::u16string& Ident, bool Default);
    double Read(const std::u16string& Ident, double Default);
    void Write(const std::u16string& Ident, const std::u16string& Value);
    void Write(const std::u16string& Ident, const char16_t* Value);
    void Write(const std::u16string& Ident, int Value);
    void Write(const std::u16string& Ident, bool Value);
    void Write(const std::u16string& Ident, double Value);
    // Narrow strings would silently pick the Boolean overloads.
    std::u16string Read(const std::u16string& Ident, const char* Default) = delete;
    void Write(const std::u16string& Ident, const char* Value) = delete;

    TDateTime ReadDate(const std::u16string& Ident, TDateTime Default);
    void WriteDate(const std::u16string& Ident, TDateTime Value);
    // True when the key is in the default section (an empty value counts).
    bool ValueExists(const std::u16string& Ident);

    // Without Ident + "Name" in the default section: Arial, 8, no style, colour 0.
    FontStruct ReadFont(const std::u16string& Ident);
    // Ident (empty, so that ValueExists(Ident) sees the font), then Ident + "Name", "Color",
    // "Size" and "Style" (the bit mask).
    void WriteFont(const std::u16string& Ident, const FontStruct& Font);

    // Section-explicit operations, with the same value forms.
    std::u16string ReadString(const std::u16string& Section, const std::u16string& Ident,
                              const std::u16string& Default);
    void WriteString(const std::u16string& Section, const std::u16string& Ident,
                     const std::u16string& Value);
    int ReadInteger(const std::u16string& Section, const std::u16string& Ident, int Default);
    // A number outside Min..Max is reported and gives Default.
    int ReadInteger(const std::u16string& Section, const std::u16string& Ident, int Default,
                    int Min, int Max);
    void WriteInteger(const std::u16string& Section, const std::u16string& Ident, int Value);
    bool ReadBool(const std::u16string& Section, const std::u16string& Ident, bool Default);
    void WriteBool(const std::u16string& Section, const std::u16string& Ident, bool Value);
    double ReadFloat(const std::u16string& Section, const std::u16string& Ident, double Default);
    // A number outside Min..Max is reported and gives Default.
    double ReadFloat(const std::u16string& Section, const std::u16string& Ident, double Default,
                     double Min, double Max);
    void WriteFloat(const std::u16string& Section, const std::u16string& Ident, double Value);
    TDateTime ReadDate(const std::u16string& Section, const std::u16string& Ident,
                       TDateTime Default);
    void WriteDate(const std::u16string& Section, const std::u16string& Ident, TDateTime Value);
    bool ValueExists(const std::u16string& Section, const std::u16string& Ident);
    bool SectionExists(const std::u16string& Section);
    // Key names of a section, in file order; section names of the file, in file order.
    std::vector<std::u16string> ReadSection(const std::u16string& Section);
    std::vector<std::u16string> ReadSections();
    void DeleteKey(const std::u16string& Section, const std::u16string& Ident);
    void EraseSection(const std::u16string& Section);

    // Writes the pending changes now; raises EIniFileException when the file refuses them.
    void UpdateFile();

    // The longest value a read returns; longer values come back cut.
    static constexpr size_t MaxValueLength = 2047;

    // Where the warnings about unusable values of this object go instead of standard error and
    // the application log.
    void SetBadValueSink(TBadValueSink Sink) { FBadValueSink = std::move(Sink); }
    // Reports that Value of Ident in Section cannot be used (Why: what it should have been) and
    // that the default stays.
    void ReportBadValue(const std::u16string& Section, const std::u16string& Ident,
                        std::u16string_view Value, std::u16string_view Why);

private:
    // The value of Ident in Section, cut to MaxValueLength; nothing when missing or empty.
    std::optional<std::u16string> GivenValue(const std::u16string& Section,
                                             const std::u16string& Ident);

    std::u16string FFileName;
    std::u16string FSection;
    std::shared_ptr<TIniStore> FStore;
    bool FWrote = false;
    int FUncaughtAtCreation;
    TBadValueSink FBadValueSink;
};

} // namespace WrenCore
