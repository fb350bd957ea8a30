#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.PadText.h"

#include <gtest/gtest.h>

#include <random>

using namespace WrenCore;

namespace {

using Lines = std::vector<std::u16string>;

Lines LinesOf(const TPadText& pad) {
    Lines lines;
    for (int i = 0; i < pad.LineCount(); ++i)
        lines.emplace_back(pad.Line(i));
    return lines;
}

// The lines by their definition, computed the slow obvious way.
Lines ReferenceLines(const std::u16string& text) {
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t brk = text.find(u"\r\n", start);
        if (brk == std::u16string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, brk - start));
        start = brk + 2;
    }
    return lines;
}

TEST(PadText, LinesAreTheTextCutAtCrLf) {
    struct Case {
        std::u16string Text;
        Lines Expected;
    };
    const Case cases[] = {
        {u"", {}},
        {u"\r\n", {u""}},
        {u"a", {u"a"}},
        {u"a\r\nb", {u"a", u"b"}},
        {u"a\r\nb\r\n", {u"a", u"b"}},
        {u"a\r\n\r\n", {u"a", u""}},
        {u"\r\n\r\n", {u"", u""}},
        {u"a\rb\nc", {u"a\rb\nc"}},
        {u"a\r\r\nb", {u"a\r", u"b"}},
        {u"a\n\r\n", {u"a\n"}},
    };
    for (const auto& c : cases) {
        const TPadText pad(c.Text);
        EXPECT_EQ(LinesOf(pad), c.Expected) << U8(c.Text);
        EXPECT_EQ(pad.Text(), c.Text);
    }
}

TEST(PadText, AddLineFollowsTheEditControlRule) {
    struct Case {
        std::u16string Before;
        std::u16string Line;
        std::u16string After;
    };
    const Case cases[] = {
        {u"", u"a", u"a\r\n"},
        {u"", u"", u"\r\n"},
        {u"x\r\n", u"a", u"x\r\na\r\n"},
        {u"x\r\n", u"", u"x\r\n\r\n"},
        {u"x", u"a", u"x\r\na"},
        {u"x", u"", u"x\r\n\r\n"},
        {u"x\r\n", u"a\r\n----", u"x\r\na\r\n----\r\n"},
        {u"x", u"a\r\nb", u"x\r\na\r\nb"},
        // A lone CR or LF at the end is no line break.
        {u"x\r", u"a", u"x\r\r\na"},
        {u"x\n", u"a", u"x\n\r\na"},
        {u"x\r\n", u"\na\r", u"x\r\n\na\r\r\n"},
    };
    for (const auto& c : cases) {
        TPadText pad(c.Before);
        pad.AddLine(c.Line);
        EXPECT_EQ(U8(pad.Text()), U8(c.After)) << U8(c.Before) << " + " << U8(c.Line);
        EXPECT_EQ(LinesOf(pad), ReferenceLines(c.After)) << U8(c.After);
    }
}

// Random lines full of breaks, lone CRs and LFs and empty lines: the incremental index must
// always agree with the definition, whatever the text looked like before.
TEST(PadText, IncrementalIndexMatchesTheDefinition) {
    std::mt19937 random(20240531);
    const char16_t alphabet[] = {u'a', u'b', u'\r', u'\n', u' '};
    for (int round = 0; round < 50; ++round) {
        TPadText pad;
        if (round % 3 == 1)
            pad.SetText(u"start");
        else if (round % 3 == 2)
            pad.SetText(u"start\r");
        for (int step = 0; step < 40; ++step) {
            std::u16string line;
            const int length = static_cast<int>(random() % 6);
            for (int k = 0; k < length; ++k)
                line += alphabet[random() % std::size(alphabet)];
            pad.AddLine(line);
            ASSERT_EQ(LinesOf(pad), ReferenceLines(pad.Text())) << U8(pad.Text());
        }
        // Lines start where the index says, and a fresh index of the same text agrees.
        const TPadText fresh(pad.Text());
        ASSERT_EQ(fresh.LineCount(), pad.LineCount());
        for (int i = 0; i < pad.LineCount(); ++i)
            ASSERT_EQ(fresh.LineStart(i), pad.LineStart(i));
    }
}

TEST(PadText, SetTextAndClearReplaceTheIndex) {
    TPadText pad(u"a\r\nb\r\nc");
    pad.SetText(u"x\r\n");
    EXPECT_EQ(LinesOf(pad), (Lines{u"x"}));
    pad.Clear();
    EXPECT_EQ(pad.LineCount(), 0);
    EXPECT_EQ(pad.Text(), u"");
    pad.AddLine(u"y");
    EXPECT_EQ(pad.Text(), u"y\r\n");
}

TEST(PadText, LineIndexOutOfRangeIsAProgrammingError) {
    const TPadText pad(u"a\r\nb");
    EXPECT_THROW(pad.Line(2), EAssertionFailed);
    EXPECT_THROW(pad.Line(-1), EAssertionFailed);
    EXPECT_THROW(TPadText().LineStart(0), EAssertionFailed);
}

} // namespace

// The index of folded lines follows every change of the text: after random edits, loads and
// added lines, every probe gives what a scan of the lines gives.
TEST(PadText, TheFoldedLineIndexFollowsEveryChange) {
    const std::u16string pieces[] = {u"abc", u"ABC", u"\r\n", u"x", u"\r", u"\n", u"", u"\u00e9"};
    const std::u16string probes[] = {u"",       u"abc",    u"AbC", u"x",     u"abcx", u"xabc",
                                     u"\u00c9", u"\u00e9", u"\r",  u"abc\r", u"\n",   u"ABCABC"};
    std::mt19937 random(7);
    TPadText pad;
    const auto piece = [&] { return pieces[random() % std::size(pieces)]; };
    for (int step = 0; step < 3000; ++step) {
        switch (random() % 8) {
        case 0:
            pad.SetText(piece() + piece() + piece());
            break;
        case 1:
            pad.AddLine(piece() + piece());
            break;
        default: {
            const std::size_t a = random() % (pad.Length() + 1);
            const std::size_t b = a + random() % (pad.Length() - a + 1);
            pad.Replace(a, b, piece() + piece());
        }
        }
        for (const std::u16string& probe : probes) {
            bool found = false;
            for (int i = 0; i < pad.LineCount() && !found; ++i)
                found = SameTextAsciiFold(pad.Line(i), probe);
            ASSERT_EQ(pad.HasLineFolded(probe), found)
                << "step " << step << " probe " << U8(probe) << " text " << U8(pad.Text());
        }
    }
}
