/*
 * Tests the text conversions between UTF-16 and UTF-8, little- and big-endian UTF-16 and the
 * single-byte Windows1252 table, each checked both ways, plus the message and unit carried by a
 * failed WREN_ASSERT.
 */
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"

#include <gtest/gtest.h>

using namespace WrenCore;

// Covers the one-, two-, three- and four-byte UTF-8 forms; the last comes from a surrogate pair,
// which must be joined into one code point before encoding.
TEST(Encoding, Utf8RoundTripsEveryPlane) {
    const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
    const std::string bytes = Utf16ToUtf8(text);
    EXPECT_EQ(bytes, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(Utf8ToUtf16(bytes), text);
    EXPECT_TRUE(IsWellFormedUtf8(bytes));
}

// A high surrogate followed by a non-surrogate, and a low surrogate with no high one before it,
// are each written as the three-byte replacement character.
TEST(Encoding, UnpairedSurrogatesBecomeReplacementCharacter) {
    const std::u16string text{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(Utf16ToUtf8(text), "a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD");
}

TEST(Encoding, IllFormedUtf8) {
    struct Case {
        std::string bytes;
        std::u16string decoded;
    };
    const Case cases[] = {
        {"\xE9", u"\uFFFD"},                               // a lone Latin-1 byte
        {"a\xC3", u"a\uFFFD"},                             // cut at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                           // incomplete sequence is one subpart
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(IsWellFormedUtf8(c.bytes));
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.decoded);
    }
}

TEST(Encoding, Utf16ByteOrders) {
    EXPECT_EQ(Utf16LEToUtf16(std::string("A\0\xE9\0", 4)), u"A\u00e9");
    EXPECT_EQ(Utf16BEToUtf16(std::string("\0A\x20\xAC", 4)), u"A\u20ac");
    // An odd byte count leaves one trailing byte, which decodes to a replacement character.
    EXPECT_EQ(Utf16LEToUtf16(std::string("A\0B", 3)), u"A\uFFFD");
    EXPECT_EQ(Utf16ToUtf16LE(u"A\u20ac"), std::string("A\0\xAC\x20", 4));
    EXPECT_EQ(Utf16ToUtf16BE(u"A\u20ac"), std::string("\0A\x20\xAC", 4));
}

// Each of the 256 bytes must decode to exactly one unit and encode back to itself, bytes without a
// printable meaning included; a unit outside the table encodes as a question mark.
TEST(Encoding, Windows1252MapsAllBytesBothWays) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::u16string decoded = Windows1252ToUtf16(byte);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(Utf16ToWindows1252(decoded), byte) << "byte " << b;
    }
    EXPECT_EQ(Windows1252ToUtf16("\x80\x81\xE9"), u"\u20ac\u0081\u00e9");
    EXPECT_EQ(Utf16ToWindows1252(u"\u4e00"), "?");
}

// what() joins the message and the unit in parentheses, as the narrow form of the same text.
TEST(Errors, AssertionCarriesMessageAndUnit) {
    try {
        WREN_ASSERT(false, "WrenCore.IO", u"ForceDirectories - Parameter is empty!");
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), u"ForceDirectories - Parameter is empty!");
        EXPECT_EQ(e.Unit(), "WrenCore.IO");
        EXPECT_STREQ(e.what(), "ForceDirectories - Parameter is empty! (WrenCore.IO)");
    }
}
