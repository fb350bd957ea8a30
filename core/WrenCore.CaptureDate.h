// The date that prefixes a captured line: month, day and four-digit year joined by the user's
// date separator, which is read from the locale once, when the program starts, and then kept.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace WrenCore {

// MM sep DD sep YYYY, e.g. 05/31/2024 with "/" or 05.31.2024 with ".".
std::u16string FormatCaptureDate(std::chrono::year_month_day date, std::u16string_view separator);

// The separator of a POSIX short date format (strftime form, as nl_langinfo(D_FMT) gives it):
// the literal text between its date fields, when it is the same between every two of them and not
// empty; "/" otherwise (no usable separator, or differing ones as in "%Y年%m月%d日").
std::u16string DateSeparatorFromFormat(std::string_view dateFormat);

// The date separator of the named locale ("" names the user's, from the environment); "/" when
// the locale is not available or has no usable separator.
std::u16string DateSeparatorOfLocale(const char* localeName);

// The date separator of the user's locale (LC_ALL / LC_TIME / LANG), "/" when it cannot be
// determined. Read on the first call and kept for the life of the process: call it at start-up.
const std::u16string& UserDateSeparator();

// Today in the local time zone.
std::chrono::year_month_day CurrentLocalDate();

} // namespace WrenCore
