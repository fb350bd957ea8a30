/*
 * Checks the UTF-16 string helpers in WrenCore against fixed cases. The cases cover line-break
 * rewriting, clamped substrings, 1-based searches that return 0 for no match, and exact and
 * case-insensitive replacement. The last test compares the skip-table search with a plain folded
 * search over many random strings. Each TEST is independent and shares no state.
 */
#include "WrenCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

using namespace WrenCore;

TEST(StringHelpers, LineBreakReplacementPasses) {
    // CR LF pairs go first, so a pair gives one replacement and the lone ones one each.
    EXPECT_EQ(ReplaceLineBreaks(u"a\r\nb\rc\nd\n\re", u" "), u"a b c d  e");
    // An empty input comes back empty whatever the replacement is.
    EXPECT_EQ(ReplaceLineBreaks(u"", u" "), u"");
    EXPECT_EQ(ReplaceLineBreaks(u"\r\n\r\n", u"<br>"), u"<br><br>");
}

// From the cases, up to two trailing CR or LF units are removed in any order, never more. So
// "\n\n\n" keeps one "\n" and "a\r\n\r\n" keeps one pair.
TEST(StringHelpers, RemoveLastLineBreak) {
    struct Case {
        std::u16string in, out;
    };
    const Case cases[] = {
        {u"a\r\n", u"a"},     {u"a\n\n", u"a"},         {u"a\n\r\n", u"a\n"},
        {u"ab\nc", u"ab\nc"}, {u"a\n\r", u"a"},         {u"\r", u""},
        {u"", u""},           {u"a\r\n\r\n", u"a\r\n"}, {u"\n\n\n", u"\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveLastLineBreak(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

TEST(StringHelpers, LoneCRAndLF) {
    // A CR that starts a CR LF pair is left alone, while the trailing lone CR is replaced too.
    EXPECT_EQ(ReplaceLoneCR(u"a\rb\r\nc\r", u""), u"ab\r\nc");
    EXPECT_EQ(ReplaceLoneCR(u"a\rb", u"|"), u"a|b");
    // A string that is nothing but the lone break comes back empty, not as the replacement.
    EXPECT_EQ(ReplaceLoneCR(u"\r", u"|"), u"");
    EXPECT_EQ(ReplaceLoneCR(u"", u"|"), u"");
    EXPECT_EQ(ReplaceLoneLF(u"\na\nb\r\n", u""), u"ab\r\n");
    EXPECT_EQ(ReplaceLoneLF(u"a\nb\n", u"|"), u"a|b|");
    EXPECT_EQ(ReplaceLoneLF(u"\n", u"|"), u"");
    EXPECT_EQ(ReplaceLoneLF(u"", u"|"), u"");
}

TEST(StringHelpers, CRLFTokenRoundTrip) {
    // Decoding accepts the token both with and without the surrounding spaces that encoding adds.
    EXPECT_EQ(DecodeCRLFToken(u"one CRLF two"), u"one\r\ntwo");
    EXPECT_EQ(DecodeCRLFToken(u"oneCRLFtwo"), u"one\r\ntwo");
    EXPECT_EQ(EncodeCRLFToken(u"one\r\ntwo"), u"one CRLF two");
    EXPECT_EQ(EncodeCRLFToken(u"a\rb\nc"), u"a\rb\nc");
    const std::u16string text = u"first\r\nsecond\r\n\r\nthird";
    // Two pairs in a row encode as " CRLF  CRLF ", with two spaces between the tokens, so decoding
    // must eat the spaces on both sides of each token.
    EXPECT_EQ(DecodeCRLFToken(EncodeCRLFToken(text)), text);
}

TEST(StringHelpers, ReplaceWideChars) {
    // Every unit above 0xFF becomes one '_'. The emoji is a surrogate pair, so it counts as two
    // units, and that gives four underscores in all.
    EXPECT_EQ(ReplaceWideChars(u"a\u00ff\u0100\u20ac\U0001F600", u'_'), u"a\u00ff____");
}

TEST(StringHelpers, CopyToClampsTheRange) {
    // Bounds are 1-based and inclusive, so 2..4 gives "bcd". A start below 1 is clamped to 1, an
    // end past the length is clamped to it, and start > end gives "".
    EXPECT_EQ(CopyTo(u"abcdef", 2, 4), u"bcd");
    EXPECT_EQ(CopyTo(u"abcdef", 4, 2), u"");
    EXPECT_EQ(CopyTo(u"abcdef", -3, 2), u"ab");
    EXPECT_EQ(CopyTo(u"abcdef", 5, 100), u"ef");
    EXPECT_EQ(CopyTo(u"abcdef", 7, 9), u"");
    EXPECT_EQ(CopyTo(u"", 1, 1), u"");
}

TEST(StringHelpers, FirstLastChar) {
    EXPECT_EQ(FirstChar(u"abc"), u"a");
    EXPECT_EQ(LastChar(u"abc"), u"c");
    EXPECT_EQ(FirstChar(u""), u"");
    EXPECT_EQ(LastChar(u""), u"");
}

TEST(StringHelpers, PosInsensitiveFoldsOnlyAscii) {
    // The result is 1-based: 'B' matches 'b' at position 2, and 0 means no match.
    EXPECT_EQ(PosInsensitive(u"B", u"abc"), 2);
    EXPECT_EQ(PosInsensitive(u"", u"abc"), 0);
    EXPECT_EQ(PosInsensitive(u"a", u""), 0);
    EXPECT_EQ(PosInsensitive(u"\u00c9", u"\u00e9"), 0);
    // 'l' follows "first" and one CR LF, so it sits at 5 + 2 + 1 = 8.
    EXPECT_EQ(PosInsensitive(u"LINE\r\n", u"first\r\nline\r\n"), 8);
    EXPECT_EQ(PosInsensitive(u"abcd", u"abc"), 0);
    // '[' and '{' differ from letters by the same 32 as the case step: they must stay apart.
    EXPECT_EQ(PosInsensitive(u"[", u"{"), 0);
}

TEST(StringHelpers, LastPosAndCharInArray) {
    // The result is the 1-based position of the last match, with 0 when there is none.
    EXPECT_EQ(LastPos(u'.', u"a.b.c"), 4);
    EXPECT_EQ(LastPos(u'.', u"abc"), 0);
    EXPECT_EQ(LastPos(u'.', u""), 0);
    const std::array<char16_t, 3> set{u'\0', u'*', u'?'};
    // '\0' is an ordinary member of the set, not a terminator.
    EXPECT_TRUE(CharInArray(u'\0', set));
    EXPECT_TRUE(CharInArray(u'?', set));
    EXPECT_FALSE(CharInArray(u'a', set));
    EXPECT_TRUE(CharInArray(u'b', {u'a', u'b'}));
    EXPECT_FALSE(CharInArray(u'b', {}));
}

TEST(StringHelpers, ReplaceAllNoCase) {
    EXPECT_EQ(ReplaceAllNoCase(u"Hello hello HELLO", u"hello", u"bye"), u"bye bye bye");
    // Matches do not overlap and are taken left to right, so "aaa" yields one replacement and the
    // last 'a'.
    EXPECT_EQ(ReplaceAllNoCase(u"aaa", u"AA", u"b"), u"ba");
    EXPECT_EQ(ReplaceAllNoCase(u"abc", u"", u"x"), u"abc");
    EXPECT_EQ(ReplaceAllNoCase(u"", u"a", u"x"), u"");
    // Letters beyond ASCII fold as well, and the untouched parts keep their case.
    EXPECT_EQ(ReplaceAllNoCase(u"Caf\u00c9 caf\u00e9", u"CAF\u00c9", u"tea"), u"tea tea");
    EXPECT_EQ(ReplaceAllNoCase(u"\u0394elta x", u"\u03b4ELTA", u"d"), u"d x");
    EXPECT_EQ(ReplaceAllNoCase(u"KeepMe", u"x", u"y"), u"KeepMe");
}

TEST(StringHelpers, ReplaceAllExact) {
    EXPECT_EQ(ReplaceAll(u"a-b-c", u"-", u"--"), u"a--b--c");
    EXPECT_EQ(ReplaceAll(u"aaaa", u"aa", u"a"), u"aa");
    EXPECT_EQ(ReplaceAll(u"abc", u"", u"x"), u"abc");
}

TEST(StringHelpers, TrimControlAndBlank) {
    EXPECT_EQ(TrimControlAndBlank(u"  \t\r\nAbc \r\n"), u"Abc");
    EXPECT_EQ(TrimControlAndBlank(u"a b"), u"a b");
    // The explicit length keeps the leading '\0', which is trimmed like any other unit at or below
    // a space.
    EXPECT_EQ(TrimControlAndBlank(std::u16string(u"\0 x\x1f", 4)), u"x");
    EXPECT_EQ(TrimControlAndBlank(u" \t "), u"");
    // Only units up to a space count, so the 0xA0 no-break space stays.
    EXPECT_EQ(TrimControlAndBlank(u"\u00a0x\u00a0"), u"\u00a0x\u00a0");
}

// The search skips ahead by tables keyed on the low byte of a unit; random texts over a small
// alphabet that mixes cases and units sharing a low byte must find exactly what a plain search
// finds.
TEST(StringHelpers, PosInsensitiveAgreesWithPlainFoldedSearch) {
    const std::u16string alphabet = u"aAbB\u0141\u0161\r\n\u0100";
    // A fixed seed makes every run test the same 3000 pairs, so a failing round number can be
    // reproduced.
    std::mt19937 random(1234);
    const auto pick = [&](size_t length) {
        std::u16string text;
        for (size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        return text;
    };
    // This folds ASCII letters only, as PosInsensitive does.
    const auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = pick(random() % 40);
        const std::u16string sub = pick(1 + random() % 5);
        const auto hit = std::search(text.begin(), text.end(), sub.begin(), sub.end(),
                                     [&](char16_t a, char16_t b) { return fold(a) == fold(b); });
        // The iterator offset is turned into the 1-based position, with 0 for no hit, to match
        // PosInsensitive.
        const int expected = hit == text.end() ? 0 : static_cast<int>(hit - text.begin()) + 1;
        ASSERT_EQ(PosInsensitive(sub, text), expected) << "round " << round;
    }
}
