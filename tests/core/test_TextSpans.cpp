/*
 * Checks that RTextSpans, a text held as two pieces, answers every reader the same way as the text
 * held whole. Those readers are size, indexing, substr, Joined, PosInsensitive, UTF-8 conversion,
 * file bytes and prefix or suffix tests. The first test cuts each sample at every position,
 * including inside a surrogate pair and between CR and LF, and compares each result with the
 * string view. The second test checks that equality depends on content, not on where the cut
 * falls.
 */
#include "WrenCore.Encoding.h"
#include "WrenCore.TextFile.h"
#include "WrenCore.TextSpans.h"
#include "WrenCore.h"

#include <gtest/gtest.h>

using namespace WrenCore;

namespace {

// Text cut into two spans at every place, a surrogate pair and a CR LF included: whatever a
// reader does with the spans gives what it gives for the text in one piece.
const std::u16string Texts[] = {
    u"",
    u"abc",
    u"Hello\r\nWORLD\r\nhello world",
    u"pair \U0001F600 cut\r\n\u00e9t\u00e9",
    u"\U0001F600\U0001F601",
    u"\xD83D lone high, lone low \xDE00",
};

TEST(TextSpans, ReadersGiveTheSameAnswerAtEveryCut) {
    const std::u16string needles[] = {
        u"o",   u"lo\r\nw", u"WORLD\r\nHELLO", u"\U0001F600", u"\xDE00 cut", u"d\r\nh",
        u"abc", u"ABCD",    u"T\u00c9",        u"\U0001F601", u"\r\n"};
    for (const std::u16string& text : Texts) {
        // The cut runs up to text.size() inclusive, so the empty text gets one case with both
        // spans empty, and "abc" gets four, from "" + "abc" to "abc" + "".
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const std::u16string_view whole(text);
            const RTextSpans spans(whole.substr(0, cut), whole.substr(cut));
            SCOPED_TRACE(U8(text) + " cut at " + std::to_string(cut));
            EXPECT_EQ(spans.size(), text.size());
            EXPECT_EQ(spans.Joined(), text);
            EXPECT_TRUE(spans == RTextSpans(text));
            for (std::size_t i = 0; i < text.size(); ++i)
                ASSERT_EQ(spans[i], text[i]);
            // Using npos for n makes substr clamp at the end, and a equal to text.size() checks
            // the empty tail.
            for (std::size_t a = 0; a <= text.size(); ++a)
                for (std::size_t n :
                     {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::u16string_view::npos})
                    ASSERT_EQ(spans.substr(a, n).Joined(), text.substr(a, n)) << a << "+" << n;
            // Needles hold pairs and lone surrogates, so a cut inside a pair must not change what
            // PosInsensitive finds.
            for (const std::u16string& needle : needles)
                EXPECT_EQ(PosInsensitive(needle, spans), PosInsensitive(needle, whole))
                    << U8(needle);
            EXPECT_EQ(SpansToUtf8(spans), Utf16ToUtf8(text));
            // Each BOM mode must lead to the same bytes whether the text comes in two pieces or
            // one.
            for (const TBomMode bom : {bomNever, bomAlways, bomIfNeeded})
                EXPECT_EQ(TextFileBytes(spans, bom), TextFileBytes(whole, bom));
            EXPECT_EQ(spans.ends_with(u"d"), whole.ends_with(u"d"));
            EXPECT_EQ(spans.starts_with(u"He"), whole.starts_with(u"He"));
        }
    }
}

TEST(TextSpans, EqualityLooksAtTheTextNotAtTheCut) {
    const RTextSpans ab(u"a", u"bc");
    EXPECT_TRUE(ab == RTextSpans(u"ab", u"c"));
    EXPECT_TRUE(ab == u"abc");
    EXPECT_FALSE(ab == u"abd");
    // The letters match but the length does not, so equality must compare length, not just a
    // prefix.
    EXPECT_FALSE(ab == u"ab");
    EXPECT_TRUE(RTextSpans() == u"");
}

} // namespace
