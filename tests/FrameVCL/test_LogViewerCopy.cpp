// What the log viewer hands on: the three copy operations and the rich-text export.
#include "LogViewerTestSupport.h"

#include "WrenCore.Errors.h"
#include "WrenCore.TextFile.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <regex>

using namespace WrenCore;
using namespace WrenVcl;
using namespace LogViewerTest;

namespace {

TEST_F(ViewerFixture, CopyLineCopiesTheLineDrawnInTheSelectedRow) {
    AddInfos(20);
    Viewer.SetAutoScroll(false);
    Viewer.ScrollBar().setValue(5);
    QTest::mouseClick(&Viewer.Grid(), Qt::LeftButton, {}, Viewer.Grid().CellRect(0, 2).center());
    ASSERT_EQ(Viewer.Grid().Row(), 2);
    Viewer.CopyCurLine();
    EXPECT_EQ(Copied.Texts, (std::vector<std::u16string>{u"line 7"}));

    // A click on the header selects nothing new; a row without a line copies nothing.
    QTest::mouseClick(&Viewer.Grid(), Qt::LeftButton, {}, Viewer.Grid().CellRect(0, 0).center());
    // The header click leaves row 2 selected. After Clear that row holds no line, so the second
    // CopyCurLine adds nothing and Copied.Texts keeps only the first copy.
    EXPECT_EQ(Viewer.Grid().Row(), 2);
    Viewer.Clear();
    Viewer.CopyCurLine();
    EXPECT_EQ(Copied.Texts.size(), 1u);
}

// The debug message is hidden by the viewer's filter, so only the two shown messages are copied.
// Each one ends with CRLF, including the last.
TEST_F(ViewerFixture, CopyVisibleCopiesTheShownMessagesEachWithABreak) {
    Log.AddInfo(u"first");
    Log.AddDebug(u"hidden by the filter");
    Log.AddWarn(u"second");
    Viewer.CopyVisible();
    EXPECT_EQ(Copied.Texts, (std::vector<std::u16string>{u"first\r\nsecond\r\n"}));
}

// CopyAll ignores the lvErrors filter and takes both lines. It joins them with CRLF and leaves no
// break after the last line, unlike CopyVisible.
TEST_F(ViewerFixture, CopyAllCopiesEveryLineUnfiltered) {
    Log.AddInfo(u"first");
    Log.AddDebug(u"debug");
    Viewer.SetVerbosity(lvErrors);
    Viewer.CopyAll();
    EXPECT_EQ(Copied.Texts, (std::vector<std::u16string>{u"first\r\ndebug"}));
}

// With LockedWrites at -1, every write finds the clipboard busy. The viewer gives up after exactly
// 20 attempts, throws nothing and copies nothing.
TEST_F(ViewerFixture, ABusyClipboardIsTriedTwentyTimesThenLeftAlone) {
    Log.AddInfo(u"line");
    Copied.Clipboard.LockedWrites = -1;
    EXPECT_NO_THROW(Viewer.CopyAll());
    EXPECT_EQ(Copied.Clipboard.WriteAttempts, 20);
    EXPECT_TRUE(Copied.Texts.empty());

    // Nineteen busy writes leave the twentieth attempt, the last one allowed, to succeed.
    Copied.Clipboard.LockedWrites = 19;
    Viewer.CopyAll();
    EXPECT_EQ(Copied.Texts, (std::vector<std::u16string>{u"line"}));
}

// ---- Rich-text export ---------------------------------------------------------------------------

struct RRtfParagraph {
    // Index into RRtfDocument::Colours, read from the paragraph's \cf number.
    int Colour = 0;
    bool Bold = false;
    std::u16string Text;
};

struct RRtfDocument {
    // The table's entries follow in file order, so a \cf index can be looked up directly.
    std::vector<QRgb> Colours; // index 0 is the automatic colour
    std::vector<RRtfParagraph> Paragraphs;
};

// Decodes the body text of a paragraph back into UTF-16.
std::u16string DecodeRtfText(const std::string& Body) {
    std::u16string text;
    for (size_t i = 0; i < Body.size(); ++i) {
        if (Body[i] != '\\') {
            text += static_cast<char16_t>(static_cast<unsigned char>(Body[i]));
            continue;
        }
        const char next = Body[++i];
        if (next == '\\' || next == '{' || next == '}') {
            text += static_cast<char16_t>(next);
        } else if (Body.compare(i, 1, "u") == 0) {
            size_t used = 0;
            const int code = std::stoi(Body.substr(i + 1), &used);
            // RTF writes code units above 32767 as negative numbers, and adding 0x10000 restores
            // the unit. For example, -10179 gives 55357 (0xD83D) and -8704 gives 56832 (0xDE00).
            text += static_cast<char16_t>(code < 0 ? code + 0x10000 : code);
            // i is on the 'u'; used+1 moves it onto the '?', and the loop's ++i steps past it.
            i += used + 1; // the number and the '?' shown by readers without Unicode
        } else if (Body.compare(i, 4, "tab ") == 0) {
            text += u'\t';
            // i is on the 't'; +3 lands on the space, which the loop's ++i then passes.
            i += 3;
        } else if (Body.compare(i, 4, "par ") == 0) {
            text += u"\r\n";
            i += 3;
        } else {
            ADD_FAILURE() << "unexpected control word in " << Body;
        }
    }
    return text;
}

// The parser checks the header, the brace balance and the font table. It then reads the colour
// table and every paragraph into an RRtfDocument.
RRtfDocument ParseRtf(const std::string& Rtf) {
    RRtfDocument document;
    EXPECT_EQ(Rtf.rfind("{\\rtf1\\ansi", 0), 0u);
    // Unescaped braces balance.
    int depth = 0;
    for (size_t i = 0; i < Rtf.size(); ++i) {
        // The escaped character is skipped so that \{ and \} are not counted as braces.
        if (Rtf[i] == '\\') {
            ++i;
        } else if (Rtf[i] == '{') {
            ++depth;
        } else if (Rtf[i] == '}') {
            EXPECT_GE(--depth, 0);
        }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_NE(Rtf.find("{\\fonttbl{\\f0"), std::string::npos);

    // The table opens with a bare ";", an empty first entry, which is why a 0 is pushed before the
    // parsed colours.
    const std::regex table(R"(\{\\colortbl ;((?:\\red\d+\\green\d+\\blue\d+;)*)\})");
    std::smatch found;
    EXPECT_TRUE(std::regex_search(Rtf, found, table));
    document.Colours.push_back(0);
    const std::regex entry(R"(\\red(\d+)\\green(\d+)\\blue(\d+);)");
    const std::string entries = found[1];
    for (auto it = std::sregex_iterator(entries.begin(), entries.end(), entry);
         it != std::sregex_iterator(); ++it)
        document.Colours.push_back(
            qRgb(std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])));

    // For "{\pard\plain\f0\fs20\cf2\b text\par}" this gives colour 2, bold and "text". The lazy
    // body stops at the first "\par}", so an inner "\par " followed by a space stays inside the
    // paragraph.
    const std::regex paragraph(R"(\{\\pard\\plain\\f0\\fs\d+\\cf(\d+)(\\b)? (.*?)\\par\})");
    for (auto it = std::sregex_iterator(Rtf.begin(), Rtf.end(), paragraph);
         it != std::sregex_iterator(); ++it)
        document.Paragraphs.push_back(
            {std::stoi((*it)[1]), (*it)[2].matched, DecodeRtfText((*it)[3])});
    return document;
}

// Every added line is written, including the debug line the grid hides. The file must be pure
// ASCII, with anything else escaped.
TEST_F(ViewerFixture, SaveAsRtfWritesEveryLineInItsColourAndWeight) {
    Log.AddInfo(u"plain");
    Log.AddBold(u"bold line");
    Log.AddError(u"failure");
    Log.AddDebug(u"debug, hidden in the grid");
    // It holds a brace, a backslash, a tab, non-ASCII BMP characters and a surrogate pair, one for
    // each escape path of DecodeRtfText.
    const std::u16string awkward = u"caf\u00e9 \u20ac {x}\\y\ttab \U0001F600";
    Log.AddWarn(awkward);
    Log.AddEmptyRow();
    AddStamped(Log, u"two\r\nlines", lvInfos, CurrentLocalDateTime());

    QTemporaryDir folder;
    const std::u16string path = folder.filePath("log.rtf").toStdU16String();
    Viewer.SaveAsRtf(path);
    const std::u16string content = StringFromFile(path);
    ASSERT_FALSE(HasNonAsciiChars(content));
    const RRtfDocument rtf = ParseRtf(U8(content));

    // Seven lines were added, so there are seven paragraphs: the hidden debug line and the empty
    // row each count as one.
    ASSERT_EQ(rtf.Paragraphs.size(), 7u);
    const auto colourOf = [&](const RRtfParagraph& p) { return rtf.Colours.at(p.Colour); };
    EXPECT_EQ(rtf.Paragraphs[0].Text, u"plain");
    EXPECT_EQ(colourOf(rtf.Paragraphs[0]), qRgb(0, 0, 0));
    EXPECT_FALSE(rtf.Paragraphs[0].Bold);
    EXPECT_EQ(rtf.Paragraphs[1].Text, u"bold line");
    EXPECT_TRUE(rtf.Paragraphs[1].Bold);
    EXPECT_EQ(colourOf(rtf.Paragraphs[2]), qRgb(255, 0, 0));
    EXPECT_EQ(colourOf(rtf.Paragraphs[3]), qRgb(144, 144, 144));
    EXPECT_EQ(rtf.Paragraphs[4].Text, awkward);
    EXPECT_EQ(colourOf(rtf.Paragraphs[4]), qRgb(255, 120, 0));
    EXPECT_EQ(rtf.Paragraphs[5].Text, u"");
    // The CRLF inside the stamped message is written as an inner \par, which the decoder turns
    // back into CRLF.
    EXPECT_EQ(rtf.Paragraphs[6].Text, u"two\r\nlines");
    // The surrogate pair of the emoji is written as two signed escapes.
    EXPECT_NE(content.find(u"\\u-10179?\\u-8704?"), std::u16string::npos);
}

TEST_F(ViewerFixture, SaveAsRtfRefusesAnEmptyPathAndReportsAnUnwritableOne) {
    Log.AddInfo(u"kept");
    try {
        Viewer.SaveAsRtf(u"");
        FAIL() << "an empty path is refused";
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Message(), u"SaveAsRtf: FullPath parameter cannot be empty");
    }
    QTemporaryDir folder;
    const std::u16string blocker = folder.filePath("file").toStdU16String();
    // A regular file stands where a folder is needed, so nothing can be created below it.
    StringToFile(blocker, u"x", true, bomNever);
    EXPECT_THROW(Viewer.SaveAsRtf(blocker + u"/below/log.rtf"), EFileError);
    // Neither failed save changes the log, which still reports one line.
    EXPECT_EQ(Log.Count(false, lvDebug), 1);
}

} // namespace
