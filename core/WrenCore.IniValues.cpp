/*
 * Converts typed INI values to and from UTF-16 text: 32-bit integers, doubles written with the
 * user's decimal separator, and dates laid out by the user's short date form. TIniLocale::User
 * reads the environment's C locale once, and each float and date conversion takes a TIniLocale
 * that defaults to it. Date text is driven by a list of day, month, year and literal parts parsed
 * from the locale's strftime form. Dates move between that text and TDateTime through day counts
 * since 1970, shifted by the 1899-12-30 epoch. Parsers report text they cannot read as nullopt,
 * and DateToIniText throws for dates outside four-digit years.
 */
#include "WrenCore.IniValues.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"

#include <charconv>
#include <cmath>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace WrenCore {
namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Value of one hexadecimal digit in either case, or -1 for any other character, which IniTextToInt
// treats as a rejection.
int HexDigit(char16_t c) {
    if (IsDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Compares under ASCII case folding only: each of a-z is shifted by 32 to A-Z and every other code
// unit must match exactly, so "inf" equals "INF" but non-ASCII letters never fold.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = (a[i] >= u'a' && a[i] <= u'z') ? a[i] - 32 : a[i];
        const char16_t y = (b[i] >= u'a' && b[i] <= u'z') ? b[i] - 32 : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Strips only spaces and tabs from both ends, so other whitespace such as line breaks stays and
// makes the parsers fail. The result is a view into the caller's text and lives only as long as
// that text.
std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

// --- Dates -------------------------------------------------------------------------------------

// One piece of a short date form: a field or a literal text.
struct DatePart {
    // kind says which field the part stands for; literal is filled only when kind is Literal.
    enum Kind { Day, Month, Year, Literal } kind;
    std::u16string literal;
};

// Splits a date form into parts; nullopt when it holds a conversion this code does not know or
// lacks one of day, month and year.
std::optional<std::vector<DatePart>> ParseDateFormat(std::u16string_view format) {
    std::vector<DatePart> parts;
    int days = 0, months = 0, years = 0;
    // Appends literal text, merging it into a preceding Literal part, so "%d.%m.%Y" gives Day,
    // ".", Month, ".", Year with each run of literal text as one part.
    auto literal = [&](std::u16string_view text) {
        if (!parts.empty() && parts.back().kind == DatePart::Literal)
            parts.back().literal += text;
        else
            parts.push_back({DatePart::Literal, std::u16string(text)});
    };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            literal(format.substr(i, 1));
            continue;
        }
        // A '%' at the very end of the form has no conversion letter and rejects the whole form.
        if (++i == format.size())
            return std::nullopt;
        switch (format[i]) {
        case u'd':
        case u'e':
            parts.push_back({DatePart::Day, {}});
            ++days;
            break;
        case u'm':
            parts.push_back({DatePart::Month, {}});
            ++months;
            break;
        case u'Y':
        case u'y':
            parts.push_back({DatePart::Year, {}});
            ++years;
            break;
        case u'D': // %m/%d/%y
            parts.push_back({DatePart::Month, {}});
            literal(u"/");
            parts.push_back({DatePart::Day, {}});
            literal(u"/");
            parts.push_back({DatePart::Year, {}});
            ++days, ++months, ++years;
            break;
        case u'F': // %Y-%m-%d
            parts.push_back({DatePart::Year, {}});
            literal(u"-");
            parts.push_back({DatePart::Month, {}});
            literal(u"-");
            parts.push_back({DatePart::Day, {}});
            ++days, ++months, ++years;
            break;
        case u'%':
            literal(u"%");
            break;
        default:
            return std::nullopt;
        }
    }
    // Exactly one day, month and year are required: "%d/%m" (no year) and "%D %Y" (two years) both
    // give nullopt, so the caller falls back to the ISO form.
    if (days != 1 || months != 1 || years != 1)
        return std::nullopt;
    return parts;
}

// Parts of the locale's short date form, or of "%Y-%m-%d" when that form is rejected; the fallback
// always parses, so the dereference never meets an empty optional.
std::vector<DatePart> DateParts(const TIniLocale& locale) {
    if (auto parts = ParseDateFormat(locale.ShortDateFormat))
        return *parts;
    return *ParseDateFormat(u"%Y-%m-%d");
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so a leap day falls at the end of the counted year. Example for
    // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    // era is the 400-year cycle, floored for negative years as well.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: z = 0 gives 1970-01-01, and era is floored the same way, so negative
// day counts give dates before 1970.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Day count of 1899-12-30 relative to 1970. Adding it turns a TDateTime whole part into a count
// for CivilFromDays, and subtracting it maps DaysFromCivil's result back, so TDateTime 0 is
// 1899-12-30.
const std::int64_t kDateTimeEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(std::int64_t y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; IniTextToDate checks the month before calling this.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Decimal text left-padded with zeros to at least width; longer values stay whole, so (7, 2) gives
// "07" and (2024, 2) stays "2024".
std::u16string Padded(std::int64_t value, size_t width) {
    std::u16string digits = Utf8ToUtf16(std::to_string(value));
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), u'0');
    return digits;
}

// --- Locale ------------------------------------------------------------------------------------

// The locale the environment selects for one category; nullptr when it names none that exists.
locale_t EnvironmentLocale(int mask) {
    // The empty locale name makes newlocale take the name from LC_ALL, the category's variable or
    // LANG.
    return newlocale(mask, "", static_cast<locale_t>(0));
}

// Starts from the struct's defaults and replaces a field only when the environment's locale exists
// and reports non-empty text. Each string is converted before freelocale because nl_langinfo_l's
// result belongs to that locale object.
TIniLocale ReadUserLocale() {
    TIniLocale result;
    if (locale_t numeric = EnvironmentLocale(LC_NUMERIC_MASK)) {
        const char* radix = nl_langinfo_l(RADIXCHAR, numeric);
        if (radix && *radix)
            result.DecimalSeparator = Utf8ToUtf16(radix);
        freelocale(numeric);
    }
    if (locale_t time = EnvironmentLocale(LC_TIME_MASK)) {
        const char* format = nl_langinfo_l(D_FMT, time);
        if (format && *format)
            result.ShortDateFormat = Utf8ToUtf16(format);
        freelocale(time);
    }
    return result;
}

} // namespace

const TIniLocale& TIniLocale::User() {
    // Built on first use and kept, so later changes to the environment are not seen;
    // initialization of a function-local static is thread-safe.
    static const TIniLocale locale = ReadUserLocale();
    return locale;
}

std::u16string IntToIniText(std::int32_t value) {
    return Utf8ToUtf16(std::to_string(value));
}

// Sign handling, worked: "-2147483648" accumulates 2147483648, which the loop still allows, and
// negation brings it into range; "2147483648" passes the loop but fails the later upper check.
std::optional<std::int32_t> IniTextToInt(std::u16string_view text) {
    // Hex needs at least one digit after the prefix; "0x" alone falls through to the decimal path
    // and fails on 'x'.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        std::uint64_t value = 0;
        for (char16_t c : text.substr(2)) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
            // Checked after every digit so the 64-bit accumulator never overflows; leading zeros
            // are accepted because they do not raise the value.
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Going through uint32 keeps the bit pattern, so 0x80000000 becomes INT32_MIN.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    bool negative = false;
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // 2147483648 is let through so that the smallest int32 can be formed by negation below.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Gives the shortest form with up to 15 significant digits and '.' swapped for the locale's
// separator: 0.1 with separator "," gives "0,1", and 1e20 gives "1e+20".
std::u16string FloatToIniText(double value, const TIniLocale& locale) {
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value < 0 ? u"-INF" : u"INF";
    // 64 bytes hold any 15-digit general form, including sign, point and exponent.
    char buffer[64];
    // to_chars ignores the C library locale, whatever the user interface has set it to.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::u16string text;
    for (const char* p = buffer; p != result.ptr; ++p) {
        if (*p == '.')
            text += locale.DecimalSeparator;
        else
            text += static_cast<char16_t>(*p);
    }
    return text;
}

std::optional<double> IniTextToFloat(std::u16string_view text, const TIniLocale& locale) {
    text = TrimBlanks(text);
    // Matched case-insensitively after trimming, so "nan", "Inf", "+inf" and "-INF" all convert; a
    // signed NAN is not among the forms.
    for (std::u16string_view special : {u"NAN", u"INF", u"+INF", u"-INF"})
        if (EqualsNoCase(text, special)) {
            if (special == u"NAN")
                return std::nan("");
            return special == u"-INF" ? -HUGE_VAL : HUGE_VAL;
        }
    // Rebuild the number in the locale-free form that from_chars reads.
    std::string ascii;
    size_t i = 0;
    // A '+' is dropped because from_chars does not accept one; a '-' is copied.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ascii += static_cast<char>(text[i++]);
        ++mantissaDigits;
    }
    const std::u16string_view separator = locale.DecimalSeparator;
    // The separator may be several code units; it is matched literally and written as '.'. With
    // separator ",", the text "1.5" stops at '.', which is left unconsumed and rejects the text.
    if (!separator.empty() && text.substr(i, separator.size()) == separator) {
        ascii += '.';
        i += separator.size();
        while (i < text.size() && IsDigit(text[i])) {
            ascii += static_cast<char>(text[i++]);
            ++mantissaDigits;
        }
    }
    // At least one digit is needed on either side of the separator: with separator "," the texts
    // ",5" and "5," convert, while "," alone does not.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ascii += static_cast<char>(text[i++]);
        size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            ascii += static_cast<char>(text[i++]);
            ++exponentDigits;
        }
        // An 'e' with no digits after it, as in "1e" or "1e+", rejects the text.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Anything left over, such as a second separator or trailing letters, rejects the text.
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // from_chars reports a value too large for a double, as in "1e999", as out of range, which
    // gives nullopt.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

std::u16string DateToIniText(TDateTime value, const TIniLocale& locale) {
    // The date of a TDateTime is its whole part; the range is that of four-digit years.
    const double whole = std::trunc(value);
    // The bounds are the whole parts of 0001-01-01 and 9999-12-31; NaN, infinities and values
    // outside them throw. trunc drops the time of day toward zero, so -1.5 becomes -1, which is
    // 1899-12-29.
    if (!std::isfinite(value) || whole < -693593 || whole > 2958465)
        throw EArgumentException(u"Invalid argument to date encode");
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(static_cast<std::int64_t>(whole) + kDateTimeEpoch, year, month, day);
    std::u16string text;
    // With "%m/%d/%y", 1969-07-04 gives "07/04/1969": month and day are zero-padded to two digits,
    // and a %e field is written with a zero rather than a space.
    for (const DatePart& part : DateParts(locale)) {
        switch (part.kind) {
        case DatePart::Day:
            text += Padded(day, 2);
            break;
        case DatePart::Month:
            text += Padded(month, 2);
            break;
        case DatePart::Year: // never two digits: the century would be lost
            text += Padded(year, 4);
            break;
        case DatePart::Literal:
            text += part.literal;
            break;
        }
    }
    return text;
}

std::optional<TDateTime> IniTextToDate(std::u16string_view text, const TIniLocale& locale) {
    text = TrimBlanks(text);
    std::int64_t day = 0, month = 0, year = 0;
    size_t yearDigits = 0;
    size_t i = 0;
    // Walks the same parts as DateToIniText. Each field reads at most two digits (four for the
    // year), so fields need no literal between them: "%Y%m%d" reads "19690704".
    for (const DatePart& part : DateParts(locale)) {
        if (part.kind == DatePart::Literal) {
            if (text.substr(i, part.literal.size()) != part.literal)
                return std::nullopt;
            i += part.literal.size();
            continue;
        }
        while (part.kind == DatePart::Day && i < text.size() && text[i] == u' ')
            ++i; // %e pads with a space
        const size_t maxDigits = part.kind == DatePart::Year ? 4 : 2;
        size_t digits = 0;
        std::int64_t value = 0;
        while (i < text.size() && digits < maxDigits && IsDigit(text[i])) {
            value = value * 10 + (text[i++] - u'0');
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        if (part.kind == DatePart::Day)
            day = value;
        else if (part.kind == DatePart::Month)
            month = value;
        else {
            year = value;
            yearDigits = digits;
        }
    }
    if (i != text.size())
        return std::nullopt;
    // One or two year digits map 00-68 to 2000-2068 and 69-99 to 1969-1999; three or four digits
    // are taken as written, so "0069" is year 69 and "0000" fails below.
    if (yearDigits <= 2)
        year += year < 69 ? 2000 : 1900;
    // Checks the calendar: "02/29/23" fails because 2023 is not a leap year, while "02/29/24"
    // passes.
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, static_cast<unsigned>(month)))
        return std::nullopt;
    // The result is a whole day number with no time-of-day fraction.
    return static_cast<TDateTime>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        kDateTimeEpoch);
}

} // namespace WrenCore
