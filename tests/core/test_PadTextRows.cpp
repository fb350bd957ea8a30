/*
 * Checks how TPadText cuts its text into rows at each CR LF pair and keeps that row index exact
 * through edits. A table of texts gives the expected lines, and another gives the text after
 * LineAddition appends a line. A seeded random test compares an edited model with one built afresh
 * from the same text. The last tests cover RowOf, RowsAround and the two line-break converters.
 */
#include "WrenCore.PadText.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace WrenCore;

namespace {

// Gathers Row(i) for each i below LineCount, so a case compares the whole cut at once; a final CR
// LF adds no trailing empty line ("a\r\n" gives just "a").
std::vector<std::u16string> LinesOf(const TPadText& model) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < model.LineCount(); ++i)
        lines.emplace_back(model.Row(i));
    return lines;
}

TEST(PadTextRows, LinesAreTheTextCutAtCrLf) {
    const struct {
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\r\n", {u"a"}},
        {u"\r\n", {u""}},
        {u"a\r\nb", {u"a", u"b"}},
        {u"a\r\n\r\n", {u"a", u""}},
        {u"\r\n\r\nb", {u"", u"", u"b"}},
        // Lone CR and LF are characters of their line.
        {u"a\rb\nc", {u"a\rb\nc"}},
        {u"a\r\r\nb\n", {u"a\r", u"b\n"}},
    };
    for (const auto& c : cases) {
        TPadText model;
        model.SetText(c.text);
        // Each char16_t is narrowed to a char for the failure message, which is enough for these
        // ASCII texts.
        EXPECT_EQ(LinesOf(model), c.lines) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(PadTextRows, AddingALineFollowsTheEditControlRule) {
    const struct {
        std::u16string text, line, result;
    } cases[] = {
        {u"", u"x", u"x\r\n"},
        {u"", u"", u"\r\n"},
        {u"a\r\n", u"x", u"a\r\nx\r\n"},
        {u"a\r\n", u"", u"a\r\n\r\n"},
        // A text without a final break (a file loaded as it was): the break comes first.
        {u"a", u"x", u"a\r\nx"},
        {u"a", u"", u"a\r\n\r\n"},
        {u"a", u"x\r\ny", u"a\r\nx\r\ny"},
        {u"a\n", u"x", u"a\n\r\nx"},
    };
    for (const auto& c : cases) {
        TPadText model;
        model.SetText(c.text);
        const int before = model.LineCount();
        // LineAddition builds the text to append at the end. After a final break, or in an empty
        // text, it is the line plus CR LF. Without one, it is CR LF then the line, with no break
        // after it. An empty line still gets both breaks ("a" gives "a\r\n\r\n") so that it shows
        // as a line. A lone LF at the end is no break, so "a\n" gets CR LF first.
        model.Replace(model.Length(), model.Length(), model.LineAddition(c.line));
        EXPECT_EQ(model.Text(), c.result);
        // Every case adds at least one line, even an empty line added to an empty text.
        EXPECT_GT(model.LineCount(), before);
    }
}

// Any sequence of edits leaves the same rows as indexing the resulting text afresh, including
// edits that make or split a CR LF at their edges.
TEST(PadTextRows, EditsKeepTheRowIndexExact) {
    // A fixed seed makes any failure repeat exactly.
    std::mt19937 random(12345);
    // CR and LF in the alphabet let random texts and inserts join, split or create CR LF pairs at
    // an edit's edges.
    const char16_t alphabet[] = {u'a', u'\r', u'\n', u'b'};
    auto randomText = [&](int maxLength) {
        // The length is drawn from 0 to maxLength inclusive, so empty inserts, which are pure
        // deletions, occur too.
        std::u16string text(static_cast<std::size_t>(random() % (maxLength + 1)), u' ');
        for (auto& c : text)
            c = alphabet[random() % 4];
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        TPadText model;
        model.SetText(randomText(12));
        for (int edit = 0; edit < 20; ++edit) {
            const std::size_t a = random() % (model.Length() + 1);
            const std::size_t b = random() % (model.Length() + 1);
            // Both ends are drawn from 0..Length inclusive and then ordered, so the range is
            // always valid; equal ends make a pure insertion.
            model.Replace(std::min(a, b), std::max(a, b), randomText(4));
            TPadText fresh;
            // A model fed the edited text through SetText is the reference, so a broken index is
            // caught at the first edit that breaks it.
            fresh.SetText(model.Text());
            ASSERT_EQ(model.RowCount(), fresh.RowCount());
            for (int row = 0; row < fresh.RowCount(); ++row) {
                ASSERT_EQ(model.RowStart(row), fresh.RowStart(row));
                ASSERT_EQ(model.Row(row), fresh.Row(row));
            }
            ASSERT_EQ(model.LineCount(), fresh.LineCount());
        }
    }
}

TEST(PadTextRows, RowOfAndRowsAround) {
    TPadText model;
    model.SetText(u"ab\r\ncd\r\n");
    EXPECT_EQ(model.RowOf(0), 0);
    // Offsets on the CR or between CR and LF belong to the row the break ends.
    EXPECT_EQ(model.RowOf(2), 0); // on the CR
    EXPECT_EQ(model.RowOf(3), 0); // between CR and LF
    EXPECT_EQ(model.RowOf(4), 1);
    // Offset 8 equals Length: it is the empty row after the final break. Larger offsets, such as
    // 100, give that last row too.
    EXPECT_EQ(model.RowOf(8), 2);
    EXPECT_EQ(model.RowOf(100), 2);
    // The range ends between row 0's CR and LF, yet LastRow is 1 and End is 6, the end of "cd"
    // before its own break. A range that cuts a CR LF is widened across the break into the next
    // whole row.
    const auto span = model.RowsAround(1, 3); // ends inside the first break
    EXPECT_EQ(span.FirstRow, 0);
    EXPECT_EQ(span.LastRow, 1);
    EXPECT_EQ(span.Start, 0u);
    EXPECT_EQ(span.End, 6u);
}

TEST(PadTextRows, ConvertLineBreaks) {
    // Each lone CR and lone LF becomes CR LF, and CR LF stays one break. "\n\r" is two breaks, LF
    // then CR. In "\r\r\n\n" the CR, the CR LF and the LF give three.
    EXPECT_EQ(ConvertLineBreaks(u"a\rb\nc\r\nd\n\r"), u"a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(ConvertLineBreaks(u"\r\r\n\n"), u"\r\n\r\n\r\n");
    // A text without CR or LF comes back unchanged.
    EXPECT_EQ(ConvertLineBreaks(u"plain"), u"plain");
    // A text given away converts the same.
    for (std::u16string_view text : {u"a\rb\nc\r\nd\n\r", u"\r\r\n\n", u"a\r\nb\r\n", u"\r", u""})
        EXPECT_EQ(ConvertLineBreaksOf(std::u16string(text)), ConvertLineBreaks(text));
}

} // namespace
