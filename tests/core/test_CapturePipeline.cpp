/*
 * Checks how TCapturePipeline turns one clipboard text into a pad line, with FakeCaptureWindow as
 * the window. Each test sets the window's Options, Separator, pad text, date and failure flags. It
 * then builds a pipeline over that window with a date separator and calls ColectClipboardData.
 * Afterwards it compares the pad text, the counter and the ordered list of effects the window
 * recorded. The kCases table runs single captures through a parameterized suite; the later tests
 * cover several captures, options changed between them, failing saves, a locked clipboard and
 * effects given by the caller, and SameTextAsciiFold is tested on its own.
 */
#include "WrenCore.CapturePipeline.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"

#include "support_FakeCaptureWindow.h"

#include <gtest/gtest.h>

using namespace WrenCore;

namespace {

using Effects = std::vector<std::string>;

// The status every adding row ends on: the counter starts at zero for each pipeline whatever the
// pad already holds, so one added entry reports 1.
const std::string kCount1 = "status:Collected items: 1";

// One table row: PadBefore is put into the pad, Entry is the clipboard text handed to the
// pipeline, Separator is the window's text written after the entry, and PadAfter and Expected are
// the pad text and the ordered effects that must follow.
struct CaptureCase {
    const char* Name;
    FakeCaptureOptions Options;
    std::u16string Separator;
    std::u16string PadBefore;
    std::u16string Entry;
    std::u16string PadAfter;
    Effects Expected;
};

// One capture into a pad. Options not named keep their defaults: trim, line mode, ignore and
// beep on duplicates, no date, clipboard kept.
const CaptureCase kCases[] = {
    {"TrimCutsBlanksAndBreaksAtBothEnds",
     {},
     u"",
     u"",
     u"  Abc \r\n",
     u"Abc\r\n",
     {"add:Abc", kCount1, "save"}},
    {"UntrimmedEntryWithBreakIsNeverALineDuplicate",
     {.Trim = false},
     u"",
     u"  Abc \r\n",
     u"  Abc \r\n",
     u"  Abc \r\n  Abc \r\n\r\n",
     {"add:  Abc \r\n", kCount1, "save"}},
    {"UntrimmedEntryWithBreakIsAGlobalDuplicate",
     {.Trim = false, .WeakDupe = true},
     u"",
     u"  Abc \r\n",
     u"  Abc \r\n",
     u"  Abc \r\n",
     {"beep", "status:Duplicate item:   Abc \r\n"}},
    {"LineModeFoldsAsciiCase",
     {},
     u"",
     u"x\r\nABC\r\ny\r\n",
     u"abc",
     u"x\r\nABC\r\ny\r\n",
     {"beep", "status:Duplicate item: abc"}},
    {"LineModeTrailingBlankOfPadLineCounts",
     {},
     u"",
     u"abc \r\n",
     u"abc",
     u"abc \r\nabc\r\n",
     {"add:abc", kCount1, "save"}},
    {"LineModeDoesNotFoldAccentedLetters",
     {},
     u"",
     u"\u00e1bc\r\n",
     u"abc",
     u"\u00e1bc\r\nabc\r\n",
     {"add:abc", kCount1, "save"}},
    {"LineModeComparesWholeLines",
     {},
     u"",
     u"xabcx\r\n",
     u"abc",
     u"xabcx\r\nabc\r\n",
     {"add:abc", kCount1, "save"}},
    {"GlobalModeFindsPartOfALine",
     {.WeakDupe = true},
     u"",
     u"one\r\nxabcx\r\n",
     u"BC",
     u"one\r\nxabcx\r\n",
     {"beep", "status:Duplicate item: BC"}},
    {"GlobalModeFindsTextSpanningABreak",
     {.WeakDupe = true},
     u"",
     u"one\r\ntwo\r\n",
     u"E\r\ntw",
     u"one\r\ntwo\r\n",
     {"beep", "status:Duplicate item: E\r\ntw"}},
    {"GlobalModeDoesNotFoldAccentedLetters",
     {.WeakDupe = true},
     u"",
     u"\u00c9t\u00e9\r\n",
     u"\u00e9T\u00e9",
     u"\u00c9t\u00e9\r\n\u00e9T\u00e9\r\n",
     {"add:\xC3\xA9T\xC3\xA9", kCount1, "save"}},
    // Blanks that trimming empties are no text: nothing added, saved, reported or beeped, also
    // beside an empty line and with the date on.
    {"BlanksTrimmedAwayAreNoText", {.WeakDupe = true}, u"", u"", u" \t\r\n", u"", {}},
    {"BlanksTrimmedAwayAreNoDuplicateOfAnEmptyLine",
     {},
     u"",
     u"a\r\n\r\nb\r\n",
     u"  ",
     u"a\r\n\r\nb\r\n",
     {}},
    {"EmptyTextIsNoTextWhenTrimming",
     {.Date = true, .ClearClpbrd = true},
     u"--",
     u"a\r\n",
     u"",
     u"a\r\n",
     {}},
    {"UntrimmedBlanksAreCapturedAsTheyAre",
     {.Trim = false},
     u"",
     u"",
     u" \t\r\n",
     u" \t\r\n\r\n",
     {"add: \t\r\n", kCount1, "save"}},
    {"EmptyEntryIsNeverAGlobalDuplicate",
     {.Trim = false, .WeakDupe = true},
     u"",
     u"abc\r\n",
     u"",
     u"abc\r\n\r\n",
     {"add:", kCount1, "save"}},
    {"EmptyEntryIsALineDuplicateOfAnEmptyLine",
     {.Trim = false},
     u"",
     u"a\r\n\r\nb\r\n",
     u"",
     u"a\r\n\r\nb\r\n",
     {"beep", "status:Duplicate item: "}},
    {"EmptyEntryGetsOnlyDateAndSeparator",
     {.Trim = false, .Date = true},
     u"--",
     u"a\r\n",
     u"",
     u"a\r\n05/31/2024 --\r\n",
     {"add:05/31/2024 --", kCount1, "save"}},
    {"DuplicateAddedAnywayStillBeepsFirst",
     {.NoDuplicate = false},
     u"",
     u"abc\r\n",
     u"ABC",
     u"abc\r\nABC\r\n",
     {"beep", "add:ABC", kCount1, "save"}},
    {"DuplicateSkippedSilentlyButForTheStatus",
     {.DuplicateBip = false},
     u"",
     u"abc\r\n",
     u"abc",
     u"abc\r\n",
     {"status:Duplicate item: abc"}},
    {"DuplicateAddedWithoutBeep",
     {.NoDuplicate = false, .DuplicateBip = false},
     u"",
     u"abc\r\n",
     u"abc",
     u"abc\r\nabc\r\n",
     {"add:abc", kCount1, "save"}},
    {"DatePrefixIsMonthDayYear",
     {.Date = true},
     u"",
     u"",
     u"text",
     u"05/31/2024 text\r\n",
     {"add:05/31/2024 text", kCount1, "save"}},
    {"DatedLinesDefeatLineMode",
     {.Date = true},
     u"",
     u"05/31/2024 abc\r\n",
     u"abc",
     u"05/31/2024 abc\r\n05/31/2024 abc\r\n",
     {"add:05/31/2024 abc", kCount1, "save"}},
    {"DatedLinesAreFoundGlobally",
     {.WeakDupe = true, .Date = true},
     u"",
     u"05/31/2024 abc\r\n",
     u"abc",
     u"05/31/2024 abc\r\n",
     {"beep", "status:Duplicate item: abc"}},
    {"SeparatorFollowsTheEntryDirectly",
     {},
     u" ;",
     u"",
     u"abc",
     u"abc ;\r\n",
     {"add:abc ;", kCount1, "save"}},
    {"SeparatorWithBreakGivesTwoLines",
     {},
     u"\r\n----",
     u"",
     u"abc",
     u"abc\r\n----\r\n",
     {"add:abc\r\n----", kCount1, "save"}},
    {"PadWithoutFinalBreakGetsOneBeforeTheLine",
     {},
     u"",
     u"x",
     u"abc",
     u"x\r\nabc",
     {"add:abc", kCount1, "save"}},
    {"ClipboardEmptiedAfterTheLineBeforeTheCount",
     {.ClearClpbrd = true},
     u"",
     u"",
     u"abc",
     u"abc\r\n",
     {"add:abc", "clear", kCount1, "save"}},
    {"SkippedDuplicateLeavesTheClipboard",
     {.ClearClpbrd = true},
     u"",
     u"abc\r\n",
     u"abc",
     u"abc\r\n",
     {"beep", "status:Duplicate item: abc"}},
};

// Lets gtest print a failing parameter by its name alone rather than by its raw fields.
void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.Name;
}

class CaptureCases : public testing::TestWithParam<CaptureCase> {};

// Runs one kCases row against a fresh window and pipeline, so no row sees another row's pad or
// counter.
TEST_P(CaptureCases, PadAndEffects) {
    const CaptureCase& c = GetParam();
    FakeCaptureWindow window;
    window.Options = c.Options;
    window.Separator = c.Separator;
    window.Pad.SetText(c.PadBefore);
    // The slash is the date separator, which gives the month/day/year prefix the dated rows
    // expect.
    TCapturePipeline pipeline(window, u"/");

    pipeline.ColectClipboardData(c.Entry);

    // Both sides go through U8, so a mismatch is shown as UTF-8 text.
    EXPECT_EQ(U8(window.Pad.Text()), U8(c.PadAfter));
    EXPECT_EQ(window.Effects, c.Expected);
    // A pad that changed means an entry was added, the only case in which the counter may move: a
    // skipped duplicate or a blank that trimming emptied leaves both the pad and the count
    // unchanged.
    const bool added = window.Pad.Text() != c.PadBefore;
    EXPECT_EQ(pipeline.TotalCollectedItems(), added ? 1 : 0);
    // Every save writes the whole pad as it stands after the capture.
    for (const auto& saved : window.Saved)
        EXPECT_EQ(saved, window.Pad.Text());
}

// The fourth argument names each instance after its row's Name, so the names must stay unique and
// be made of letters only.
INSTANTIATE_TEST_SUITE_P(Capture, CaptureCases, testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// With a separator that starts with a break, each capture adds the entry line and a separator
// line; the break after the last separator ends the pad without counting as a fifth line.
TEST(CapturePipeline, SeparatorWithBreakTurnsEachCaptureIntoTwoPadLines) {
    FakeCaptureWindow window;
    window.Separator = u"\r\n----";
    TCapturePipeline pipeline(window, u"/");
    pipeline.ColectClipboardData(u"one");
    pipeline.ColectClipboardData(u"two");
    ASSERT_EQ(window.Pad.LineCount(), 4);
    EXPECT_EQ(window.Pad.Line(0), u"one");
    EXPECT_EQ(window.Pad.Line(1), u"----");
    EXPECT_EQ(window.Pad.Line(2), u"two");
    EXPECT_EQ(window.Pad.Line(3), u"----");
}

// The three lines already in the pad are not counted. OLD 2 matches old 2 because line mode folds
// ASCII case, so it is skipped, leaves the count at 1 and is not saved; the two added entries give
// the two saves.
TEST(CapturePipeline, CounterCountsThisRunsAddedEntriesOnly) {
    FakeCaptureWindow window;
    window.Pad.SetText(u"old 1\r\nold 2\r\nold 3\r\n");
    TCapturePipeline pipeline(window, u"/");

    pipeline.ColectClipboardData(u"new");
    EXPECT_EQ(window.Status, u"Collected items: 1");
    pipeline.ColectClipboardData(u"OLD 2");
    EXPECT_EQ(window.Status, u"Duplicate item: OLD 2");
    pipeline.ColectClipboardData(u"newer");
    EXPECT_EQ(window.Status, u"Collected items: 2");
    EXPECT_EQ(pipeline.TotalCollectedItems(), 2);
    EXPECT_EQ(window.Saved.size(), 2u);
}

// Each call reads Trim, NoDuplicate, WeakDupe, Date and the separator from the window again, so
// changing them between captures changes the very next capture.
TEST(CapturePipeline, OptionsAreReadAtEveryCapture) {
    FakeCaptureWindow window;
    TCapturePipeline pipeline(window, u"/");
    pipeline.ColectClipboardData(u" a ");
    window.Options.Trim = false;
    pipeline.ColectClipboardData(u" b ");
    EXPECT_EQ(window.Pad.Text(), u"a\r\n b \r\n");

    // Line mode: "b" is no line of the pad; global mode finds it inside " b ".
    window.Options.Trim = true;
    window.Options.NoDuplicate = false;
    // NoDuplicate is off, so this capture must be added whether or not it counts as a duplicate;
    // the last effect being save shows that it was.
    pipeline.ColectClipboardData(u"b");
    EXPECT_EQ(window.Effects.back(), "save");
    window.Options.WeakDupe = true;
    window.Options.NoDuplicate = true;
    window.Effects.clear();
    // Global mode with ASCII folding finds B inside the pad, so the capture is skipped with a beep
    // and the status, and no save follows.
    pipeline.ColectClipboardData(u"B");
    EXPECT_EQ(window.Effects, (Effects{"beep", "status:Duplicate item: B"}));

    window.Options.Date = true;
    window.Separator = u"!";
    pipeline.ColectClipboardData(u"c");
    EXPECT_EQ(window.Pad.Line(window.Pad.LineCount() - 1), u"05/31/2024 c!");
}

// The separator handed to the constructor, not one taken from the window, joins the date parts, in
// month, day, year order with a two-digit month and day, and a blank follows before the entry.
TEST(CapturePipeline, DateUsesTheSeparatorGivenAtCreation) {
    FakeCaptureWindow window;
    window.Options.Date = true;
    window.Today = std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::March,
                                               std::chrono::day{7}};
    TCapturePipeline pipeline(window, u".");
    EXPECT_EQ(pipeline.DateSeparator(), u".");
    pipeline.ColectClipboardData(u"x");
    EXPECT_EQ(window.Pad.Text(), u"03.07.2024 x\r\n");
}

// A failing save throws EFileError only after the line is in the pad, the clipboard emptied and
// the count shown, so none of these is undone; the fake records no save effect for the failure.
TEST(CapturePipeline, FailedSaveKeepsTheLineAndTheCount) {
    FakeCaptureWindow window;
    window.Options.ClearClpbrd = true;
    window.SaveFails = true;
    TCapturePipeline pipeline(window, u"/");

    EXPECT_THROW(pipeline.ColectClipboardData(u"lost?"), EFileError);
    EXPECT_EQ(window.Pad.Text(), u"lost?\r\n");
    EXPECT_EQ(pipeline.TotalCollectedItems(), 1);
    EXPECT_EQ(window.Effects, (Effects{"add:lost?", "clear", kCount1}));

    // The next successful save writes the whole pad, the line that failed to save included.
    window.SaveFails = false;
    // The failed save left nothing in Saved, so this save is the first one recorded and holds both
    // lines; the counter goes on from 1 to 2.
    pipeline.ColectClipboardData(u"kept");
    ASSERT_EQ(window.Saved.size(), 1u);
    EXPECT_EQ(window.Saved.back(), u"lost?\r\nkept\r\n");
    EXPECT_EQ(window.Status, u"Collected items: 2");
}

// Emptying a locked clipboard throws right after the line is added, which shows the order add,
// clear, count, save: the line stays in the pad, but the count, the status and the save never
// happen.
TEST(CapturePipeline, LockedClipboardStopsBeforeCountAndSave) {
    FakeCaptureWindow window;
    window.Options.ClearClpbrd = true;
    window.ClipboardLocked = true;
    window.Status = u"before";
    TCapturePipeline pipeline(window, u"/");

    EXPECT_THROW(pipeline.ColectClipboardData(u"abc"), Exception);
    EXPECT_EQ(window.Pad.Text(), u"abc\r\n");
    EXPECT_EQ(pipeline.TotalCollectedItems(), 0);
    EXPECT_EQ(window.Status, u"before");
    EXPECT_EQ(window.Effects, (Effects{"add:abc"}));
    EXPECT_TRUE(window.Saved.empty());
}

// Effects of a caller's own: the clipboard is emptied and the pad saved through them, the
// window's own are left alone.
struct RecordedEffects : ICaptureEffects {
    // Records, in order, each call the pipeline makes through this object instead of through the
    // window.
    std::vector<std::string> Calls;
    void EmptyClipboard() override { Calls.push_back("clear"); }
    void actSaveExecute() override { Calls.push_back("save"); }
};

// When effects are passed, only emptying the clipboard and saving go through them; adding the
// line, the status and the beep still reach the window, whose own clear and save stay unrecorded.
TEST(CapturePipeline, GivenEffectsEmptyTheClipboardAndSaveInsteadOfTheWindow) {
    FakeCaptureWindow window;
    window.Options.ClearClpbrd = true;
    RecordedEffects effects;
    TCapturePipeline pipeline(window, u"/");

    pipeline.ColectClipboardData(u"abc", effects);
    pipeline.ColectClipboardData(u"ABC", effects); // a skipped duplicate saves nothing

    // One clear and one save, both from the first capture: the duplicate was skipped before either
    // step.
    EXPECT_EQ(effects.Calls, (Effects{"clear", "save"}));
    EXPECT_EQ(window.Effects, (Effects{"add:abc", kCount1, "beep", "status:Duplicate item: ABC"}));
    EXPECT_EQ(window.Pad.Text(), u"abc\r\n");
}

// Only a-z and A-Z match across case; accented letters compare by code unit, texts of different
// length never match, and two empty texts do.
TEST(SameTextAsciiFold, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(SameTextAsciiFold(u"aBc", u"AbC"));
    EXPECT_TRUE(SameTextAsciiFold(u"", u""));
    EXPECT_FALSE(SameTextAsciiFold(u"abc", u"abcd"));
    EXPECT_FALSE(SameTextAsciiFold(u"\u00e9", u"\u00c9"));
    // The code units just outside a-z and A-Z stay themselves.
    EXPECT_FALSE(SameTextAsciiFold(u"@[`{", u"`{@["));
}

} // namespace
