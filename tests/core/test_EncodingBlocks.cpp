// The UTF-8 encoder narrows ASCII in blocks and falls back unit by unit: texts that mix long
// ASCII runs with multi-byte characters, surrogate pairs and lone surrogates at every offset
// around a block boundary must encode exactly as the unit-by-unit definition says.
#include "WrenCore.Encoding.h"

#include <gtest/gtest.h>

#include <random>

using namespace WrenCore;

namespace {

std::string ReferenceUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

TEST(EncodingBlocks, SpecialUnitAtEveryOffsetOfAsciiRuns) {
    const std::u16string specials[] = {
        u"\u00e9",          u"\u20ac", u"\U0001F600", {char16_t(0xD800)},
        {char16_t(0xDC00)}, u"\u007f", u"\u0080",
    };
    for (const auto& special : specials) {
        for (size_t before = 0; before < 40; ++before) {
            const std::u16string text = std::u16string(before, u'a') + special + u"tail of text";
            ASSERT_EQ(Utf16ToUtf8(text), ReferenceUtf8(text)) << before;
        }
    }
    // A pair cut by the end of the text is a lone surrogate.
    const std::u16string cut = std::u16string(31, u'x') + char16_t(0xD83D);
    EXPECT_EQ(Utf16ToUtf8(cut), ReferenceUtf8(cut));
}

TEST(EncodingBlocks, RandomMixedTexts) {
    std::mt19937 random(7);
    const char16_t pool[] = {u'a',  u'Z',   u'\r',  u'\n',  0x7F,   0x80,   0xE9,  0x7FF,
                             0x800, 0x20AC, 0xFFFF, 0xD83D, 0xDE00, 0xD800, 0xDFFF};
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const int pieces = static_cast<int>(random() % 12);
        for (int p = 0; p < pieces; ++p) {
            text.append(random() % 50, u'q'); // ASCII runs of every length around a block
            text += pool[random() % std::size(pool)];
        }
        ASSERT_EQ(Utf16ToUtf8(text), ReferenceUtf8(text)) << round;
    }
}

} // namespace

// The decoder passes over blocks of plain ASCII: a special byte at every offset around a block
// decodes as the encoder's inverse says, and the facts it gathers are the facts of the bytes.
TEST(EncodingBlocks, DecodingFindsEverySpecialByteAroundBlocks) {
    struct RSpecial {
        std::string bytes;
        std::u16string text;
        RUtf8Facts facts; // well-formed, non-ASCII, only CR LF breaks
    } const specials[] = {
        {"\r\n", u"\r\n", {true, false, true}},
        {"\r", u"\r", {true, false, false}},
        {"\n", u"\n", {true, false, false}},
        {"\n\r", u"\n\r", {true, false, false}},
        {"\xC3\xA9", u"\u00e9", {true, true, true}},
        {"\xF0\x9F\x98\x80", u"\U0001F600", {true, true, true}},
        {"\xC3", u"\uFFFD", {false, true, true}},
        {"\x80", u"\uFFFD", {false, true, true}},
        {"\x7F", u"\x7F", {true, false, true}},
    };
    for (const RSpecial& special : specials) {
        for (size_t before = 0; before < 20; ++before) {
            const std::string bytes = std::string(before, 'a') + special.bytes + "tail.";
            std::u16string text = u"old";
            const RUtf8Facts facts = Utf8ToUtf16Into(bytes, text, 100);
            ASSERT_EQ(text, std::u16string(before, u'a') + special.text + u"tail.") << before;
            ASSERT_EQ(facts.WellFormed, special.facts.WellFormed) << before;
            ASSERT_EQ(facts.NonAscii, special.facts.NonAscii) << before;
            ASSERT_EQ(facts.OnlyCrLfBreaks, special.facts.OnlyCrLfBreaks) << before;
            ASSERT_GE(text.capacity(), text.size() + 100);
        }
    }
}
