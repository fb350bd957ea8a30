/*
 * Tests the capture-date helpers. They format a date as month, day and year with a given
 * separator, take the separator from a strftime-style short date format, and read it from a
 * locale, where the user's separator is read once and then kept.
 */
#include "WrenCore.CaptureDate.h"
#include "WrenCore.Encoding.h"

#include <gtest/gtest.h>

using namespace WrenCore;
using namespace std::chrono;

namespace {

TEST(CaptureDate, FormatIsMonthDayYear) {
    struct Case {
        year_month_day Date;
        std::u16string Separator;
        std::u16string Expected;
    };
    // Month and day get two digits and the year four, zero-padded, so the year 987 prints as 0987;
    // a separator may be longer than one character.
    const Case cases[] = {
        {year{2024} / May / 31, u"/", u"05/31/2024"},
        {year{2024} / March / 7, u".", u"03.07.2024"},
        {year{987} / December / 1, u"-", u"12-01-0987"},
        {year{2024} / January / 2, u". ", u"01. 02. 2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(FormatCaptureDate(c.Date, c.Separator)), U8(c.Expected));
}

TEST(CaptureDate, SeparatorOfAShortDateFormat) {
    struct Case {
        const char* Format;
        std::u16string Expected;
    };
    // The separator is the text between two fields; %D and %F count as their own fields. When the
    // two separators differ, or there is none, the result falls back to a slash.
    const Case cases[] = {
        {"%m/%d/%Y", u"/"},
        {"%d.%m.%Y", u"."},
        {"%Y-%m-%d", u"-"},
        {"%-d.%-m.%Y", u"."},         // flags belong to the field
        {"%d.%m.%Y \xD0\xB3.", u"."}, // text after the last field is no separator
        {"%Y. %m. %d", u". "},
        {"%D", u"/"},
        {"%F", u"-"},
        {"%d%%%m%%%Y", u"%"},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", u"/"}, // differing separators
        {"%d%m%Y", u"/"},
        {"%x", u"/"},
        {"", u"/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(DateSeparatorFromFormat(c.Format)), U8(c.Expected)) << c.Format;
}

TEST(CaptureDate, SeparatorOfALocale) {
    EXPECT_EQ(DateSeparatorOfLocale("C"), u"/");
    // A locale that does not exist also gives the slash fallback.
    EXPECT_EQ(DateSeparatorOfLocale("no_SUCH.locale"), u"/");
    // Read once, then kept.
    EXPECT_FALSE(UserDateSeparator().empty());
    // The same address on both calls shows that the user's separator is cached rather than read
    // again.
    EXPECT_EQ(&UserDateSeparator(), &UserDateSeparator());
}

} // namespace
