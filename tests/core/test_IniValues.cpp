/*
 * Checks the conversion of integers, floating-point numbers and dates to and from INI value text.
 * Each conversion takes a TIniLocale, whose decimal separator and short date format shape the
 * text. Parsing returns std::nullopt for any text it refuses, while formatting a date out of range
 * throws EArgumentException. The last test uses the overloads without a locale, which follow
 * TIniLocale::User().
 */
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IniValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace WrenCore;

namespace {

// Builds a locale from just the two fields these tests vary; every other TIniLocale field keeps
// its default.
TIniLocale Locale(std::u16string separator, std::u16string dateFormat) {
    TIniLocale locale;
    locale.DecimalSeparator = std::move(separator);
    locale.ShortDateFormat = std::move(dateFormat);
    return locale;
}

TEST(IniValues, IntegerTexts) {
    struct Case {
        std::u16string text;
        std::optional<std::int32_t> value;
    };
    // Decimal text must fit std::int32_t and may carry one sign. With a 0x or 0X prefix, up to 32
    // bits are read and taken as their two's-complement value, so 0xFFFFFFFF gives -1. Leading
    // zeros past eight hex digits are allowed, and a sign before the prefix is refused.
    const Case cases[] = {
        {u"0", 0},
        {u"-5", -5},
        {u"+7", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"0x1F", 31},
        {u"0X1f", 31},
        {u"0x7FFFFFFF", 2147483647},
        {u"0xFFFFFFFF", -1},
        {u"0x000000001", 1},
        {u"0x100000000", std::nullopt},
        {u"0x", std::nullopt},
        {u"0xG", std::nullopt},
        {u"-0x1", std::nullopt},
        {u"12abc", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"1e3", std::nullopt},
        {u"1 2", std::nullopt},
        {u"\uFF11", std::nullopt}, // a full-width digit is not a digit here
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniTextToInt(c.text), c.value) << U8(c.text);
    EXPECT_EQ(IntToIniText(-42), u"-42");
    EXPECT_EQ(IntToIniText(INT32_MIN), u"-2147483648");
}

TEST(IniValues, FloatsUseTheLocaleSeparator) {
    const TIniLocale dot = Locale(u".", u"%m/%d/%y");
    const TIniLocale comma = Locale(u",", u"%d.%m.%Y");
    EXPECT_EQ(FloatToIniText(1.5, dot), u"1.5");
    EXPECT_EQ(FloatToIniText(1.5, comma), u"1,5");
    EXPECT_EQ(FloatToIniText(0.1, dot), u"0.1");
    // Text keeps 15 significant digits, so one third prints as fifteen 3s and 0.1 prints without
    // binary noise; NaN and the infinities print in capitals.
    EXPECT_EQ(FloatToIniText(1.0 / 3.0, dot), u"0.333333333333333");
    EXPECT_EQ(FloatToIniText(-250, dot), u"-250");
    EXPECT_EQ(FloatToIniText(NAN, dot), u"NAN");
    EXPECT_EQ(FloatToIniText(-INFINITY, dot), u"-INF");

    // Each value here has at most 15 significant digits, so formatting and then parsing gives it
    // back exactly under both separators.
    for (double value : {0.0, -1.25, 3.14159265358979, 1e20, 1e-7, 123456789012345.0}) {
        EXPECT_EQ(IniTextToFloat(FloatToIniText(value, comma), comma), value);
        EXPECT_EQ(IniTextToFloat(FloatToIniText(value, dot), dot), value);
    }
    EXPECT_EQ(IniTextToFloat(u"2,5", comma), 2.5);
    // The integer part may be left out after the sign, and the exponent letter and the names inf
    // and NaN are read regardless of case.
    EXPECT_EQ(IniTextToFloat(u"-,5", comma), -0.5);
    EXPECT_EQ(IniTextToFloat(u"1E3", dot), 1000.0);
    EXPECT_EQ(IniTextToFloat(u"inf", dot), INFINITY);
    EXPECT_TRUE(std::isnan(*IniTextToFloat(u"NaN", dot)));
    // Under a comma locale a dot is refused, as are hex text, digit grouping, a trailing separator
    // and an exponent without digits.
    for (const std::u16string bad : {u"", u"2.5", u"abc", u"1e", u"1,5,", u",", u"0x10", u"1 000"})
        EXPECT_EQ(IniTextToFloat(bad, comma), std::nullopt) << U8(bad);
    EXPECT_EQ(IniTextToFloat(u"1e999", dot), std::nullopt);
}

TEST(IniValues, DatesInTheShortDateForm) {
    const TIniLocale us = Locale(u".", u"%m/%d/%y");
    const TIniLocale de = Locale(u",", u"%d.%m.%Y");
    const TIniLocale iso = Locale(u".", u"%F");
    const TDateTime march15 = 45000;                      // 2023-03-15
    EXPECT_EQ(DateToIniText(march15, us), u"03/15/2023"); // never a two-digit year
    // The fraction .75 is the time of day and is dropped from the date text.
    EXPECT_EQ(DateToIniText(march15 + 0.75, de), u"15.03.2023");
    EXPECT_EQ(DateToIniText(march15, iso), u"2023-03-15");
    EXPECT_EQ(DateToIniText(0, iso), u"1899-12-30");
    EXPECT_EQ(DateToIniText(-693593, iso), u"0001-01-01");
    // A form with conversions this code does not know falls back to ISO.
    EXPECT_EQ(DateToIniText(march15, Locale(u".", u"%A %d %B")), u"2023-03-15");

    EXPECT_EQ(IniTextToDate(u"03/15/2023", us), march15);
    // Parsing accepts an unpadded month and day and a two-digit year, and the years 23 and 99 land
    // in different centuries.
    EXPECT_EQ(IniTextToDate(u"3/15/23", us), march15);
    EXPECT_EQ(IniTextToDate(u"12/31/99", us), 36525); // 1999-12-31
    EXPECT_EQ(IniTextToDate(u"15.03.2023", de), march15);
    EXPECT_EQ(IniTextToDate(u"29.02.2024", de), 45351);
    // Each of these is refused: a leap day in a non-leap year, day 32, month 13, trailing text,
    // the wrong separator and a missing year.
    for (const std::u16string bad : {u"", u"29.02.2023", u"32.01.2023", u"01.13.2023",
                                     u"15.03.2023x", u"15/03/2023", u"15.03"})
        EXPECT_EQ(IniTextToDate(bad, de), std::nullopt) << U8(bad);

    for (double bad : {double(NAN), double(INFINITY), 3e6, -7e5})
        EXPECT_THROW(DateToIniText(bad, us), EArgumentException);
}

TEST(IniValues, DefaultsFollowTheUserLocale) {
    const std::u16string separator = TIniLocale::User().DecimalSeparator;
    ASSERT_FALSE(separator.empty());
    // The overloads without a locale use the user's separator, so the expected text is built from
    // that separator rather than fixed.
    EXPECT_EQ(FloatToIniText(2.5), u"2" + separator + u"5");
    EXPECT_EQ(IniTextToFloat(u"2" + separator + u"5"), 2.5);
    EXPECT_EQ(IniTextToDate(DateToIniText(45000)), 45000);
}

} // namespace
