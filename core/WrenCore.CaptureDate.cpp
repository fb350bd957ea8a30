/*
 * Finds the date separator of a locale's short date format and formats capture dates with it.
 * DateSeparatorOfLocale opens the locale, reads D_FMT and CODESET, and passes the format to
 * DateSeparatorFromFormat. That function expands %D and %F and collects the literals between
 * consecutive conversions. It keeps them only when all are equal, non-empty and well-formed UTF-8.
 * UserDateSeparator caches the user's result once, and FormatCaptureDate joins the zero-padded
 * fields with whatever separator it is given.
 */
#include "WrenCore.CaptureDate.h"

#include "WrenCore.Encoding.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <vector>

namespace WrenCore {
namespace {

constexpr std::u16string_view kDefaultSeparator = u"/";

bool IsAscii(std::u16string_view text) {
    for (const char16_t c : text)
        if (c > 127)
            return false;
    return true;
}

// The composite conversions stand for their fields, so that their separator is seen.
std::string ExpandComposites(std::string_view format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' at the very end is copied as it is. Any other conversion, '%%' included, is copied
        // as its two characters, so its second character is never taken as the start of another
        // conversion.
        if (format[i] == '%' && i + 1 < format.size()) {
            const char next = format[i + 1];
            if (next == 'D' || next == 'F') {
                out += next == 'D' ? "%m/%d/%y" : "%Y-%m-%d";
                ++i;
                continue;
            }
            out += format.substr(i, 2);
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

// The literal texts found between two consecutive conversions of Format.
std::vector<std::string> LiteralsBetweenFields(std::string_view format) {
    std::vector<std::string> between;
    std::string literal;
    bool seenField = false;
    std::size_t i = 0;
    // Text before the first conversion and after the last is never pushed: "%d.%m.%Y" gives {".",
    // "."}, "%d%m" gives {""}, and "le %d" gives nothing.
    while (i < format.size()) {
        if (format[i] != '%') {
            literal += format[i++];
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        // Flags, width and the E/O modifier belong to the conversion.
        while (i < format.size() && std::strchr("_-0^#", format[i]))
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
            ++i;
        if (i < format.size())
            ++i;
        if (seenField)
            between.push_back(literal);
        seenField = true;
        literal.clear();
    }
    return between;
}

std::optional<std::u16string> ReadSeparator(const char* localeName, int categoryMask,
                                            bool knowsCodeset) {
    const locale_t locale = newlocale(categoryMask, localeName, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return std::nullopt;
    const std::string format = nl_langinfo_l(D_FMT, locale);
    // Both results are used before freelocale, since the strings nl_langinfo_l returns belong to
    // the locale object.
    const bool utf8 = knowsCodeset && std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    const std::u16string separator = DateSeparatorFromFormat(format);
    // A separator outside ASCII is only trusted when the locale's bytes are known to be UTF-8.
    if (!utf8 && !IsAscii(separator))
        return std::u16string(kDefaultSeparator);
    return separator;
}

} // namespace

std::u16string DateSeparatorOfLocale(const char* localeName) {
    if (auto separator = ReadSeparator(localeName, LC_TIME_MASK | LC_CTYPE_MASK, true))
        return *separator;
    // The character type alone may be missing; the time data is then trusted in ASCII only.
    if (auto separator = ReadSeparator(localeName, LC_TIME_MASK, false))
        return *separator;
    return std::u16string(kDefaultSeparator);
}

std::u16string FormatCaptureDate(std::chrono::year_month_day date, std::u16string_view separator) {
    // Zero-padded: month 5, day 3 and year 987 with "." give "05.03.0987".
    char month[8], day[8], year[16];
    std::snprintf(month, sizeof month, "%02u", static_cast<unsigned>(date.month()));
    std::snprintf(day, sizeof day, "%02u", static_cast<unsigned>(date.day()));
    std::snprintf(year, sizeof year, "%04d", static_cast<int>(date.year()));
    std::u16string text = U16(month);
    text += separator;
    text += U16(day);
    text += separator;
    text += U16(year);
    return text;
}

std::u16string DateSeparatorFromFormat(std::string_view dateFormat) {
    const std::vector<std::string> between = LiteralsBetweenFields(ExpandComposites(dateFormat));
    // A one-field format such as "%Y" has no literals, and "%d%m%Y" has empty ones; both get "/".
    if (between.empty() || between.front().empty())
        return std::u16string(kDefaultSeparator);
    for (const auto& literal : between)
        if (literal != between.front())
            return std::u16string(kDefaultSeparator);
    if (!IsWellFormedUtf8(between.front()))
        return std::u16string(kDefaultSeparator);
    return U16(between.front());
}

const std::u16string& UserDateSeparator() {
    // A function-local static is initialized once, on the first call, even with several threads,
    // and is not read again if the locale changes.
    static const std::u16string separator = DateSeparatorOfLocale("");
    return separator;
}

std::chrono::year_month_day CurrentLocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

} // namespace WrenCore
