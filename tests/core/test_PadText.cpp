#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.PadText.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <span>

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

TEST(PadText, ARangeOutsideTheTextIsAProgrammingError) {
    const TPadText pad(u"a\r\nb");
    EXPECT_EQ(pad.Copy(1, 4), u"\r\nb");
    EXPECT_EQ(pad.Spans(0, 2).Joined(), u"a\r");
    EXPECT_EQ(pad.At(3), u'b');
    EXPECT_THROW(pad.Copy(2, 5), EAssertionFailed);
    EXPECT_THROW(pad.Spans(3, 2), EAssertionFailed);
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

namespace {

// Hashes that file many different rows together, so that every hit has to be told apart by the
// text of the rows under it.
std::uint64_t LengthHash(std::u16string_view text) noexcept {
    return text.size();
}
std::uint64_t OneHash(std::u16string_view) noexcept {
    return 42;
}

} // namespace

// A hash shared by different rows is no duplicate; the rows under it are told apart by their
// text, also after edits that move them up and down.
TEST(PadText, RowsUnderTheSameHashAreToldApartByTheirText) {
    for (const TPadText::TLineHash hash : {&LengthHash, &OneHash}) {
        TPadText pad(hash);
        pad.SetText(u"abc\r\nxyz\r\n");
        EXPECT_TRUE(pad.HasLineFolded(u"XYZ"));
        EXPECT_FALSE(pad.HasLineFolded(u"abd"));
        // Rows inserted above move both lines down; the probe still finds them where they went.
        pad.Replace(0, 0, u"q\r\nrst\r\n");
        EXPECT_TRUE(pad.HasLineFolded(u"abc"));
        EXPECT_TRUE(pad.HasLineFolded(u"xyz"));
        EXPECT_FALSE(pad.HasLineFolded(u"rsu"));
        // Removing rows above moves them up again; a changed row is filed under its new text.
        pad.Replace(0, pad.RowStart(2), u"");
        pad.Replace(pad.RowStart(1), pad.RowStart(1) + 3, u"xyw");
        EXPECT_FALSE(pad.HasLineFolded(u"xyz"));
        EXPECT_TRUE(pad.HasLineFolded(u"XYW"));
        EXPECT_FALSE(pad.HasLineFolded(u"rst"));
        // The empty row after the final break is no line.
        EXPECT_FALSE(pad.HasLineFolded(u""));
    }
}

// Random edits under weak hashes: every answer is what a scan of the lines gives, however many
// rows share a bucket and however often they move.
TEST(PadText, TheIndexStaysRightUnderWeakHashes) {
    const std::u16string pieces[] = {u"ab", u"AB", u"\r\n", u"ba", u"\r\n\r\n", u"", u"c"};
    const std::u16string probes[] = {u"", u"ab", u"Ba", u"c", u"abc", u"cab", u"abab", u"AbBa"};
    for (const TPadText::TLineHash hash : {&LengthHash, &OneHash, &FoldedLineHash}) {
        std::mt19937 random(11);
        TPadText pad(hash);
        const auto piece = [&] { return pieces[random() % std::size(pieces)]; };
        for (int step = 0; step < 1500; ++step) {
            if (random() % 4 == 0) {
                pad.AddLine(piece() + piece());
            } else {
                const std::size_t a = random() % (pad.Length() + 1);
                const std::size_t b = a + random() % std::min<std::size_t>(pad.Length() - a + 1, 8);
                pad.Replace(a, b, piece() + piece());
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
}

// The folded hash treats a-z as A-Z and nothing else: the units around the letters (@ [ ` {)
// and the same letters elsewhere in Unicode keep their own value.
TEST(PadText, TheFoldedHashFoldsOnlyAsciiLetters) {
    EXPECT_EQ(FoldedLineHash(u"abcxyz0123"), FoldedLineHash(u"ABCXYZ0123"));
    EXPECT_EQ(FoldedLineHash(u"hello world"), FoldedLineHash(u"HeLLo WoRLD"));
    const std::u16string apart[][2] = {
        {u"`", u"@"},           {u"{", u"["},           {u"\u00e9", u"\u00c9"},
        {u"\u0161", u"\u0141"}, {u"\u8061", u"\u8041"}, {u"ab", std::u16string(u"ab\0", 3)},
        {u"abcd", u"abce"},     {u"abcde", u"abcdf"},
    };
    for (const auto& pair : apart)
        EXPECT_NE(FoldedLineHash(pair[0]), FoldedLineHash(pair[1])) << U8(pair[0]);
}

// A pad that grows from empty to thousands of lines outgrows its buckets several times; every
// line is still found afterwards, and rows inserted above all of them move none out of reach.
TEST(PadText, TheIndexGrowsWithThePad) {
    TPadText pad;
    const auto lineOf = [](int n) { return u"line " + U16(std::to_string(n)); };
    for (int n = 0; n < 3000; ++n)
        pad.AddLine(lineOf(n));
    pad.Replace(0, 0, u"top\r\nTOP 2\r\n");
    pad.Replace(pad.RowStart(1500), pad.RowStart(1501), u"");
    for (int n = 0; n < 3000; ++n)
        ASSERT_EQ(pad.HasLineFolded(lineOf(n)), n != 1498) << n;
    EXPECT_TRUE(pad.HasLineFolded(u"top 2"));
    EXPECT_FALSE(pad.HasLineFolded(u"line 3000"));
}

// A piece of the pad itself added again (a row copied to the end, or above) while the pad has to
// grow for it: the piece is read before the old buffer goes.
TEST(PadText, APieceOfThePadItselfCanBeAddedAsItGrows) {
    const std::u16string row(1000, u'q');
    TPadText pad(row + u"\r\n");
    pad.AddLine(pad.Line(0));
    EXPECT_EQ(pad.Text(), row + u"\r\n" + row + u"\r\n");
    pad.SetText(row);
    pad.Replace(0, 0, pad.Row(0));
    EXPECT_EQ(pad.Text(), row + row);
    EXPECT_TRUE(pad.HasLineFolded(row + row));
}

namespace {

// The rows of Text by their definition: the text cut at every CR LF, the piece after the last
// break included.
Lines ReferenceRows(const std::u16string& text) {
    Lines rows;
    std::size_t start = 0;
    for (;;) {
        const std::size_t brk = text.find(u"\r\n", start);
        if (brk == std::u16string::npos) {
            rows.push_back(text.substr(start));
            return rows;
        }
        rows.push_back(text.substr(start, brk - start));
        start = brk + 2;
    }
}

// Everything the pad tells of its text agrees with the same text kept as a plain string.
void ExpectSameAsPlain(const TPadText& pad, const std::u16string& plain,
                       std::span<const std::u16string> probes) {
    ASSERT_EQ(pad.Length(), plain.size());
    ASSERT_EQ(pad.Spans().Joined(), plain);
    const Lines rows = ReferenceRows(plain);
    ASSERT_EQ(pad.RowCount(), static_cast<int>(rows.size()));
    std::size_t start = 0;
    for (int row = 0; row < pad.RowCount(); ++row) {
        ASSERT_EQ(pad.RowStart(row), start) << "row " << row;
        ASSERT_EQ(pad.Row(row), rows[static_cast<std::size_t>(row)]) << "row " << row;
        start += rows[static_cast<std::size_t>(row)].size() + 2;
    }
    const Lines lines = ReferenceLines(plain);
    ASSERT_EQ(pad.LineCount(), static_cast<int>(lines.size()));
    ASSERT_EQ(pad.EndsWithLineBreak(), plain.ends_with(u"\r\n"));
    for (const std::u16string& probe : probes) {
        bool found = false;
        for (const std::u16string& line : lines)
            found = found || SameTextAsciiFold(line, probe);
        ASSERT_EQ(pad.HasLineFolded(probe), found) << "probe " << U8(probe);
    }
}

} // namespace

// Random edits, checked against a plain string after each: inserts and deletes anywhere, at the
// end (captures), right at the place of the last edit and next to it (the gap's edges), inside a
// CR LF (a split) and of one half of it or both (joins), and through surrogate pairs. Reads
// between the edits move the gap too (a row that straddles it is made whole).
TEST(PadText, RandomEditsAgreeWithAPlainString) {
    const std::u16string pieces[] = {u"a",     u"Bc",    u"\r\n",       u"\r",      u"\n",
                                     u"",      u"xyz",   u"\U0001F600", u"\xD83D",  u"\xDE00",
                                     u"A\r\n", u"\r\nb", u"xyz\r\nXYZ", u"\r\n\r\n"};
    const std::u16string probes[] = {u"",           u"a",      u"A",   u"bc",     u"xyz", u"\r",
                                     u"\U0001F600", u"\xD83D", u"abc", u"xyzxyz", u"\n",  u"aa"};
    for (const TPadText::TLineHash hash : {&FoldedLineHash, &OneHash}) {
        std::mt19937 random(26);
        const auto piece = [&] { return pieces[random() % std::size(pieces)]; };
        TPadText pad(hash);
        std::u16string plain;
        std::size_t last = 0; // where the last edit ended: the gap is there
        for (int step = 0; step < 1500; ++step) {
            const std::size_t size = plain.size();
            std::size_t a = random() % (size + 1);
            std::size_t b = a + random() % std::min<std::size_t>(size - a + 1, 6);
            switch (random() % 8) {
            case 0: // at the end
                a = b = size;
                break;
            case 1: // at the gap's edges
            case 2:
                a = std::min(size, last + random() % 3 - std::min<std::size_t>(last, 1));
                b = a + random() % std::min<std::size_t>(size - a + 1, 3);
                break;
            case 3: { // in a CR LF: between its units (a split), or over one of them (a join)
                const std::size_t brk = plain.find(u"\r\n", a);
                if (brk != std::u16string::npos) {
                    a = brk + random() % 2;
                    b = a + random() % 2;
                }
                break;
            }
            default:
                break;
            }
            const std::u16string inserted = piece() + piece();
            pad.Replace(a, b, inserted);
            plain.replace(a, b - a, inserted);
            last = a + inserted.size();
            ASSERT_EQ(pad.Length(), plain.size());
            if (!plain.empty()) {
                const std::size_t at = random() % plain.size();
                ASSERT_EQ(pad.At(at), plain[at]) << at;
            }
            // Rows read after every few edits only, so that most edits meet the gap where the
            // last one left it.
            if (step % 5 == 0) {
                SCOPED_TRACE("step " + std::to_string(step));
                ExpectSameAsPlain(pad, plain, probes);
                if (HasFatalFailure())
                    return;
            }
        }
        // Grown through captures at the end, and the whole text at once.
        for (int k = 0; k < 20; ++k) {
            const std::u16string line = piece() + u"line " + U16(std::to_string(k));
            plain += pad.LineAddition(line);
            pad.AddLine(line);
        }
        ExpectSameAsPlain(pad, plain, probes);
        EXPECT_EQ(pad.Text(), plain);
        EXPECT_EQ(pad.Copy(0, plain.size()), plain);
    }
}

// Thousands of rows, so that an id finds its row through several blocks: rows pasted and taken
// out across blocks, breaks typed and joined near the top, and captures at the end. Every line
// is found where it went, and none that left is.
TEST(PadText, RowsKeepTheirIdsAcrossBlocksOfRows) {
    const auto lineOf = [](int n) { return u"line " + U16(std::to_string(n)); };
    std::u16string plain;
    for (int n = 0; n < 6000; ++n)
        plain += lineOf(n) + u"\r\n";
    TPadText pad(plain);
    std::mt19937 random(4096);
    int serial = 6000;
    for (int step = 0; step < 40; ++step) {
        const int rows = pad.RowCount();
        std::size_t at = pad.RowStart(static_cast<int>(random() % static_cast<unsigned>(rows)));
        std::u16string text;
        std::size_t end = at;
        switch (step % 4) {
        case 0: { // a paste of many rows
            const int count = static_cast<int>(random() % 4500);
            for (int k = 0; k < count; ++k)
                text += lineOf(serial++) + u"\r\n";
            break;
        }
        case 1: // rows taken out, often across blocks
            end = pad.RowStart(std::min(rows - 1, static_cast<int>(pad.RowOf(at)) +
                                                      static_cast<int>(random() % 3000)));
            break;
        case 2: // a break typed near the top, or joined there
            at = end = pad.RowStart(
                static_cast<int>(random() % static_cast<unsigned>(std::min(rows, 50))));
            if (random() % 2 == 0)
                text = u"\r\n";
            else if (at >= 2)
                at -= 2; // the break before the row goes: two rows become one
            break;
        default: // a capture
            pad.AddLine(lineOf(serial));
            plain += lineOf(serial++) + u"\r\n";
            continue;
        }
        pad.Replace(at, end, text);
        plain.replace(at, end - at, text);
        const Lines lines = ReferenceLines(plain);
        const std::set<std::u16string> there(lines.begin(), lines.end());
        ASSERT_EQ(pad.LineCount(), static_cast<int>(lines.size())) << "step " << step;
        for (std::size_t i = 0; i < lines.size(); i += 1 + random() % 200)
            ASSERT_TRUE(pad.HasLineFolded(lines[i])) << "step " << step << " " << U8(lines[i]);
        for (int probe = 0; probe < 100; ++probe) {
            const std::u16string line =
                lineOf(static_cast<int>(random() % static_cast<unsigned>(serial)));
            ASSERT_EQ(pad.HasLineFolded(line), there.contains(line))
                << "step " << step << " " << U8(line);
        }
    }
    EXPECT_EQ(pad.Spans().Joined(), plain);
}
