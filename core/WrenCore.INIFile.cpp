/*
 * Reads and writes one settings file through a TIniStore that other objects on the same file may
 * share, adding typed reads with validation and a default section. Construction refuses a Windows
 * drive path, creates the folder chain, then opens the store. Typed reads go through GivenValue,
 * and text that does not parse or lies outside a range becomes a warning and the default. Writes
 * mark the object as a writer, and the destructor flushes pending writes when it wrote or is the
 * store's only holder.
 */
#include "WrenCore.INIFile.h"

#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.PrivateFile.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <limits>
#include <sys/stat.h>

namespace WrenCore {
namespace {

bool NamesWindowsDrive(std::u16string_view path) {
    return path.size() >= 3 &&
           ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
           path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
}

// Creates every missing folder of the chain, raising the system's reason when one cannot be made
// (ForceDirectories only tells that it failed, and the caller of an INI object must learn why).
void CreateFolderChain(const std::u16string& folder) {
    if (folder.empty())
        throw EArgumentException(u"Path is empty");
    if (!IsValidPath(folder))
        throw EArgumentException(u"Invalid characters in path");
    const std::string path = Utf16ToUtf8(folder);
    // Each prefix that ends before a slash is made, then the whole path, so a/b/c tries a, then
    // a/b, then a/b/c. End starts at 1, so the leading slash of an absolute path never gives an
    // empty prefix.
    for (size_t end = 1; end <= path.size(); ++end) {
        if (end != path.size() && path[end] != '/')
            continue;
        const std::string prefix = path.substr(0, end);
        // Settings are the user's own: a folder made for them is too.
        if (mkdir(prefix.c_str(), static_cast<mode_t>(PrivateFolderMode)) == 0)
            continue;
        const int error = errno;
        struct stat st {};
        // EEXIST passes only when a folder is there; a file in its place is reported as ENOTDIR.
        if (error == EEXIST && stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        throw EInOutError(SysErrorMessage(error == EEXIST ? ENOTDIR : error),
                          error == EEXIST ? ENOTDIR : error);
    }
}

// A cut never splits a surrogate pair.
std::u16string CutToReadLimit(std::u16string value) {
    if (value.size() > TIniFileEx::MaxValueLength) {
        value.resize(TIniFileEx::MaxValueLength);
        // When the cut ends on a high surrogate, that unit is dropped too, so the result can hold
        // MaxValueLength - 1 code units.
        if (value.back() >= 0xD800 && value.back() <= 0xDBFF)
            value.pop_back();
    }
    return value;
}

// A value as a warning quotes it: a hand-edited file can hold a whole paragraph.
std::u16string QuotedValue(std::u16string_view value) {
    constexpr std::size_t Longest = 80;
    if (value.size() <= Longest)
        return std::u16string(value);
    std::u16string cut(value.substr(0, Longest));
    if (cut.back() >= 0xD800 && cut.back() <= 0xDBFF)
        cut.pop_back();
    // At most 80 code units, or 79 when a pair would split, followed by three dots.
    return cut + u"...";
}

std::u16string RangeText(long long min, long long max) {
    // For a font size, this gives not within 1..2147483647.
    return u"not within " + Utf8ToUtf16(std::to_string(min)) + u".." +
           Utf8ToUtf16(std::to_string(max));
}

} // namespace

TIniFileEx::TIniFileEx(const std::u16string& SectionName, const std::u16string& FileName)
    : FFileName(FileName), FSection(SectionName), FUncaughtAtCreation(std::uncaught_exceptions()) {
    if (NamesWindowsDrive(FileName))
        throw EInOutError(u"The drive cannot be found");
    CreateFolderChain(ExtractFolder(FileName, true));
    FStore = TIniStore::Open(FileName);
}

TIniFileEx::~TIniFileEx() noexcept(false) {
    // Pending changes of other objects on the file are theirs to write, unless this is the last.
    if (!FStore || !(FWrote || FStore.use_count() == 1) || !FStore->HasPendingWrites())
        return;
    if (std::uncaught_exceptions() > FUncaughtAtCreation) {
        try {
            FStore->Flush();
        } catch (const Exception&) {
            // Already unwinding from another error: a second one cannot be raised.
        }
        return;
    }
    // Outside unwinding, a failed flush propagates from the destructor, which is declared
    // noexcept(false).
    FStore->Flush();
}

void TIniFileEx::UpdateFile() {
    FStore->Flush();
}

// --- Default section --------------------------------------------------------------------------

std::u16string TIniFileEx::Read(const std::u16string& Ident, const std::u16string& Default) {
    return ReadString(FSection, Ident, Default);
}

std::u16string TIniFileEx::Read(const std::u16string& Ident, const char16_t* Default) {
    // A null Default reads as an empty string.
    return ReadString(FSection, Ident, Default ? std::u16string(Default) : std::u16string());
}

int TIniFileEx::Read(const std::u16string& Ident, int Default) {
    return ReadInteger(FSection, Ident, Default);
}

int TIniFileEx::Read(const std::u16string& Ident, int Default, int Min, int Max) {
    return ReadInteger(FSection, Ident, Default, Min, Max);
}

bool TIniFileEx::Read(const std::u16string& Ident, bool Default) {
    return ReadBool(FSection, Ident, Default);
}

double TIniFileEx::Read(const std::u16string& Ident, double Default) {
    return ReadFloat(FSection, Ident, Default);
}

void TIniFileEx::Write(const std::u16string& Ident, const std::u16string& Value) {
    WriteString(FSection, Ident, Value);
}

void TIniFileEx::Write(const std::u16string& Ident, const char16_t* Value) {
    WriteString(FSection, Ident, Value ? std::u16string(Value) : std::u16string());
}

void TIniFileEx::Write(const std::u16string& Ident, int Value) {
    WriteInteger(FSection, Ident, Value);
}

void TIniFileEx::Write(const std::u16string& Ident, bool Value) {
    WriteBool(FSection, Ident, Value);
}

void TIniFileEx::Write(const std::u16string& Ident, double Value) {
    WriteFloat(FSection, Ident, Value);
}

TDateTime TIniFileEx::ReadDate(const std::u16string& Ident, TDateTime Default) {
    return ReadDate(FSection, Ident, Default);
}

void TIniFileEx::WriteDate(const std::u16string& Ident, TDateTime Value) {
    WriteDate(FSection, Ident, Value);
}

bool TIniFileEx::ValueExists(const std::u16string& Ident) {
    return ValueExists(FSection, Ident);
}

FontStruct TIniFileEx::ReadFont(const std::u16string& Ident) {
    // Without a Name key, the whole font keeps these defaults, whatever other keys hold.
    FontStruct font{u"Arial", 8, {}, 0};
    if (!ValueExists(Ident + u"Name"))
        return font;
    font.Name = Read(Ident + u"Name", u"Arial");
    // Color has no range check; any whole number is taken.
    font.Color = Read(Ident + u"Color", 0);
    // A size below one point is no size; the style holds four bits.
    font.Size = Read(Ident + u"Size", 8, 1, std::numeric_limits<int>::max());
    font.Style =
        TFontStyles::FromMask(static_cast<std::uint32_t>(Read(Ident + u"Style", 0, 0, 15)));
    return font;
}

void TIniFileEx::WriteFont(const std::u16string& Ident, const FontStruct& Font) {
    Write(Ident, u"");
    Write(Ident + u"Name", Font.Name);
    Write(Ident + u"Color", static_cast<int>(Font.Color));
    Write(Ident + u"Size", Font.Size);
    Write(Ident + u"Style", static_cast<int>(Font.Style.Mask()));
}

void TIniFileEx::ReportBadValue(const std::u16string& Section, const std::u16string& Ident,
                                std::u16string_view Value, std::u16string_view Why) {
    // For example: Bad value in the settings file F: [S] FontSize=x is not a whole number; the
    // default is kept.
    const std::u16string message = u"Bad value in the settings file " + FFileName + u": [" +
                                   Section + u"] " + Ident + u"=" + QuotedValue(Value) + u" is " +
                                   std::u16string(Why) + u"; the default is kept.";
    // A sink set by the caller takes the message instead of both stderr and the log.
    if (FBadValueSink) {
        FBadValueSink(message);
        return;
    }
    PrintIniWarning(message);
    AppLog(lvWarnings, message);
}

void PrintIniWarning(const std::u16string& Message) {
    std::fprintf(stderr, "Warning: %s\n", Utf16ToUtf8(Message).c_str());
}

// --- Explicit sections -------------------------------------------------------------------------

std::u16string TIniFileEx::ReadString(const std::u16string& Section, const std::u16string& Ident,
                                      const std::u16string& Default) {
    std::optional<std::u16string> value = FStore->Value(Section, Ident);
    // Unlike the typed reads, an empty value comes back as it stands, not as Default.
    return value ? CutToReadLimit(std::move(*value)) : Default;
}

void TIniFileEx::WriteString(const std::u16string& Section, const std::u16string& Ident,
                             const std::u16string& Value) {
    FStore->SetValue(Section, Ident, Value);
    // Marks this object as a writer, so its destructor flushes even while others share the store.
    FWrote = true;
}

std::optional<std::u16string> TIniFileEx::GivenValue(const std::u16string& Section,
                                                     const std::u16string& Ident) {
    std::optional<std::u16string> value = FStore->Value(Section, Ident);
    // An empty value counts as not given, so Key= makes a typed read return its default with no
    // warning.
    if (!value || value->empty())
        return std::nullopt;
    return CutToReadLimit(std::move(*value));
}

int TIniFileEx::ReadInteger(const std::u16string& Section, const std::u16string& Ident,
                            int Default) {
    const std::optional<std::u16string> value = GivenValue(Section, Ident);
    if (!value)
        return Default;
    if (const std::optional<std::int32_t> number = IniTextToInt(*value))
        return *number;
    ReportBadValue(Section, Ident, *value, u"not a whole number");
    return Default;
}

int TIniFileEx::ReadInteger(const std::u16string& Section, const std::u16string& Ident, int Default,
                            int Min, int Max) {
    const std::optional<std::u16string> value = GivenValue(Section, Ident);
    if (!value)
        return Default;
    const std::optional<std::int32_t> number = IniTextToInt(*value);
    if (!number) {
        ReportBadValue(Section, Ident, *value, u"not a whole number");
        return Default;
    }
    // Both bounds are inclusive and are checked on the parsed number.
    if (*number < Min || *number > Max) {
        ReportBadValue(Section, Ident, *value, RangeText(Min, Max));
        return Default;
    }
    return *number;
}

void TIniFileEx::WriteInteger(const std::u16string& Section, const std::u16string& Ident,
                              int Value) {
    WriteString(Section, Ident, IntToIniText(Value));
}

bool TIniFileEx::ReadBool(const std::u16string& Section, const std::u16string& Ident,
                          bool Default) {
    // A Boolean is stored as an integer, and files written elsewhere may hold any non-zero number
    // for true. Only a text that is no number at all is damage. Controls that take 0 or 1 only (a
    // two-state check box) read an integer in that range instead.
    const std::optional<std::u16string> value = GivenValue(Section, Ident);
    if (!value)
        return Default;
    if (const std::optional<std::int32_t> number = IniTextToInt(*value))
        return *number != 0;
    ReportBadValue(Section, Ident, *value, u"not a whole number");
    return Default;
}

void TIniFileEx::WriteBool(const std::u16string& Section, const std::u16string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? u"1" : u"0");
}

double TIniFileEx::ReadFloat(const std::u16string& Section, const std::u16string& Ident,
                             double Default) {
    const std::optional<std::u16string> value = GivenValue(Section, Ident);
    if (!value)
        return Default;
    if (const std::optional<double> number = IniTextToFloat(*value))
        return *number;
    ReportBadValue(Section, Ident, *value, u"not a number");
    return Default;
}

double TIniFileEx::ReadFloat(const std::u16string& Section, const std::u16string& Ident,
                             double Default, double Min, double Max) {
    const std::optional<std::u16string> value = GivenValue(Section, Ident);
    if (!value)
        return Default;
    const std::optional<double> number = IniTextToFloat(*value);
    if (!number) {
        ReportBadValue(Section, Ident, *value, u"not a number");
        return Default;
    }
    // Written as a negation so that a NaN, which fails both comparisons, counts as outside the
    // range.
    if (!(*number >= Min && *number <= Max)) {
        ReportBadValue(Section, Ident, *value,
                       u"not within " + FloatToIniText(Min) + u".." + FloatToIniText(Max));
        return Default;
    }
    return *number;
}

void TIniFileEx::WriteFloat(const std::u16string& Section, const std::u16string& Ident,
                            double Value) {
    WriteString(Section, Ident, FloatToIniText(Value));
}

TDateTime TIniFileEx::ReadDate(const std::u16string& Section, const std::u16string& Ident,
                               TDateTime Default) {
    const std::optional<std::u16string> value = GivenValue(Section, Ident);
    if (!value)
        return Default;
    if (const std::optional<TDateTime> date = IniTextToDate(*value))
        return *date;
    ReportBadValue(Section, Ident, *value, u"not a date");
    return Default;
}

void TIniFileEx::WriteDate(const std::u16string& Section, const std::u16string& Ident,
                           TDateTime Value) {
    WriteString(Section, Ident, DateToIniText(Value));
}

bool TIniFileEx::ValueExists(const std::u16string& Section, const std::u16string& Ident) {
    // Unlike GivenValue, an empty value counts as existing here.
    return FStore->Value(Section, Ident).has_value();
}

bool TIniFileEx::SectionExists(const std::u16string& Section) {
    return FStore->SectionExists(Section);
}

std::vector<std::u16string> TIniFileEx::ReadSection(const std::u16string& Section) {
    return FStore->Keys(Section);
}

std::vector<std::u16string> TIniFileEx::ReadSections() {
    return FStore->Sections();
}

void TIniFileEx::DeleteKey(const std::u16string& Section, const std::u16string& Ident) {
    FStore->DeleteKey(Section, Ident);
    // Deleting counts as a write for the destructor's flush.
    FWrote = true;
}

void TIniFileEx::EraseSection(const std::u16string& Section) {
    FStore->EraseSection(Section);
    FWrote = true;
}

} // namespace WrenCore
