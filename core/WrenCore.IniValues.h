// The text forms of typed INI values: integers (decimal, or hexadecimal after "0x"), Booleans
// (1/0), doubles and dates in the user's locale. Every parser is total: text that does not
// convert gives the caller's default, never an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace WrenCore {

// Days since 1899-12-30 (local time); the fraction is the time of day.
using TDateTime = double;

// The user's number and date conventions, taken once from the C library locale that the
// environment selects (LC_ALL, LC_NUMERIC, LC_TIME, LANG).
struct TIniLocale {
    std::u16string DecimalSeparator = u".";
    // The short date form as strftime conversions (%d %e %m %Y %y, %D, %F and literal text),
    // e.g. "%m/%d/%y"; a form that uses anything else is replaced by "%Y-%m-%d".
    std::u16string ShortDateFormat = u"%m/%d/%y";

    static const TIniLocale& User();
};

std::u16string IntToIniText(std::int32_t value);
// Decimal with an optional sign, or "0x" (any case) followed by up to eight hexadecimal digits
// (read as the 32-bit pattern, so 0xFFFFFFFF is -1). Anything else, and overflow, is nullopt.
std::optional<std::int32_t> IniTextToInt(std::u16string_view text);

// Up to 15 significant digits, shortest general form; "NAN", "INF", "-INF" for the non-finite.
std::u16string FloatToIniText(double value, const TIniLocale& locale = TIniLocale::User());
// A decimal number with the locale's separator and an optional exponent; nullopt otherwise.
std::optional<double> IniTextToFloat(std::u16string_view text,
                                     const TIniLocale& locale = TIniLocale::User());

// The date part in the locale's short date form, always with a four-digit year.
std::u16string DateToIniText(TDateTime value, const TIniLocale& locale = TIniLocale::User());
// A date in the locale's short date form (two-digit years 00-68 are 20xx, 69-99 are 19xx).
std::optional<TDateTime> IniTextToDate(std::u16string_view text,
                                       const TIniLocale& locale = TIniLocale::User());

} // namespace WrenCore
