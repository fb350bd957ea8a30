// The pad's save path in the window: what counts as an edit of the pad's own, a category file
// changed by another program between two copies (reloaded, or kept beside a conflict file), and
// files that always hold the bytes of a full save.
#include "CategoryButton.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.LogTypes.h"
#include "WrenCore.TextFile.h"
#include "WrenVcl.Visual.Memo.h"
#include "support_MainFormTest.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class MainFormSavePathTest : public WrenTest::MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        WriteBytes(CategoryPath("Categories.list"), "Main\r\nOther\r\n");
        WriteBytes(CategoryPath("Main.txt"), "[Main]\r\nold\r\n");
        Clipboard.CopyText(u"first");
        StartForm();
        ASSERT_TRUE(Form->Monitoring());
        ASSERT_EQ(ReadCategory("Main.txt"), "[Main]\r\nold\r\nfirst\r\n");
    }
    // What a full save of the pad as it is now writes.
    std::string FullSave() const {
        const std::string path = Path("reference.txt");
        WrenCore::StringToFile(WrenCore::U16(path), Form->mmoClipboard->Text(), true,
                               WrenCore::bomIfNeeded);
        return ReadBytes(path);
    }
    std::vector<std::string> ConflictFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(CategoryPath("")))
            if (entry.path().filename().string().find("(conflict ") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(MainFormSavePathTest, OnlyChangesOtherThanCapturesAreOwnEdits) {
    EXPECT_FALSE(Form->PadHasOwnEdits()) << "loaded, then a capture";
    Copy(u"second");
    EXPECT_FALSE(Form->PadHasOwnEdits());

    const auto check = [&](const char* what, const std::function<void()>& edit) {
        edit();
        EXPECT_TRUE(Form->PadHasOwnEdits()) << what;
        Form->actSave->trigger();
        EXPECT_FALSE(Form->PadHasOwnEdits()) << what << ": saved";
        EXPECT_EQ(ReadCategory("Main.txt"), FullSave()) << what;
    };
    check("typing", [&] {
        Form->mmoClipboard->setFocus();
        Form->mmoClipboard->MoveCaretToChar(0);
        QTest::keyClicks(Form->mmoClipboard, "typed ");
    });
    check("sort", [&] { Form->actSortLines->trigger(); });
    check("clear", [&] { Form->actClearText->trigger(); });
    check("a file put into the pad", [&] {
        WriteBytes(Path("dropped.txt"), "dropped\nfile");
        Form->mmoClipboard->LoadFromFile(WrenCore::U16(Path("dropped.txt")));
    });

    Copy(u"third");
    EXPECT_FALSE(Form->PadHasOwnEdits());
    EXPECT_EQ(ReadCategory("Main.txt"), "dropped\r\nfile\r\nthird");
    EXPECT_EQ(ReadCategory("Main.txt"), FullSave());
}

// A copied line too long to be shown whole is shown cut in the pad, yet the pad's text and the
// file keep all of it, whatever is done around it: each step is saved (by an append or a full
// replace) and the file compared with a full save of the pad's text.
TEST_F(MainFormSavePathTest, ALongLineShownCutIsSavedWholeThroughEditsAroundIt) {
    using WrenVcl::TTesselMemo;
    TTesselMemo* pad = Form->mmoClipboard;
    const std::u16string longLine =
        u"begin" + std::u16string(3 * TTesselMemo::ShownRowLimit, u'L') + u"end";
    const auto longLines = [&] {
        int count = 0;
        for (int i = 0; i < pad->LineCount(); ++i)
            count += pad->Line(i).size() > TTesselMemo::ShownRowLimit ? 1 : 0;
        return count;
    };
    const auto check = [&](const char* what, int expectedLongLines) {
        QCoreApplication::processEvents();
        Form->actSave->trigger();
        EXPECT_EQ(ReadCategory("Main.txt"), FullSave()) << what;
        EXPECT_EQ(longLines(), expectedLongLines) << what;
    };
    const auto typeAt = [&](int modelPos, const char* keys) {
        pad->setFocus();
        pad->MoveCaretToChar(modelPos);
        QTest::keyClicks(pad, keys);
    };

    Copy(longLine);
    EXPECT_NE(ReadCategory("Main.txt")
                  .find("L" + std::string(3 * TTesselMemo::ShownRowLimit - 1, 'L') + "end\r\n"),
              std::string::npos);
    check("captured", 1);
    const int longRow = pad->LineCount() - 1;
    Copy(u"after");
    check("a capture after it", 1);
    typeAt(0, "typed ");
    check("typing before it", 1);
    typeAt(pad->LineToCharNo(longRow + 1) + 2, "x");
    check("typing after it", 1);
    typeAt(pad->LineToCharNo(longRow) + 3, "in");
    EXPECT_EQ(pad->Line(longRow).substr(0, 9), u"begininLL");
    EXPECT_TRUE(pad->Line(longRow).ends_with(u"Lend"));
    check("typing in its shown part", 1);
    EXPECT_EQ(pad->Line(longRow).size(), longLine.size() + 2);
    {
        // The note after the shown part stands for the hidden text: a click on it puts the caret
        // at the row's end, and what is typed there goes after the hidden text.
        pad->EnsureVisible(pad->LineToCharNo(longRow) + TTesselMemo::ShownRowLimit);
        QTest::mouseClick(
            pad->viewport(), Qt::LeftButton, {},
            pad->RectOfOffset(pad->LineToCharNo(longRow) + int(TTesselMemo::ShownRowLimit))
                    .center() +
                QPoint(30, 0));
        EXPECT_EQ(pad->CaretPos(), pad->LineToCharNo(longRow) + int(pad->Line(longRow).size()));
        QTest::keyClicks(pad, "?");
        EXPECT_TRUE(pad->Line(longRow).ends_with(u"Lend?"));
        check("typing after its note", 1);
    }
    Form->actSortLines->trigger();
    check("sort", 1);
    Copy(u"last");
    check("a capture after the sort", 1);
    {
        // A selection from its shown part through its note into the next row deletes its rest.
        int at = 0;
        while (pad->Line(at).size() <= TTesselMemo::ShownRowLimit)
            ++at;
        const int from = pad->LineToCharNo(at) + 4;
        pad->Select(from, pad->LineToCharNo(at + 1) - from);
        QTest::keyClick(pad, Qt::Key_Delete);
        QCoreApplication::processEvents();
        check("its rest deleted on purpose", 0);
    }
    Copy(longLine);
    check("captured again", 1);
    Form->actClearText->trigger();
    check("clear", 0);
    EXPECT_EQ(ReadCategory("Main.txt"), "");
}

TEST_F(MainFormSavePathTest, ALineWrittenByAnotherProgramBetweenTwoCopiesIsKept) {
    WriteBytes(CategoryPath("Main.txt"), ReadCategory("Main.txt") + "typed in an editor\r\n");
    Copy(u"second");
    EXPECT_EQ(ReadCategory("Main.txt"),
              "[Main]\r\nold\r\nfirst\r\ntyped in an editor\r\nsecond\r\n");
    EXPECT_EQ(WrenCore::U8(Form->mmoClipboard->Text()), ReadCategory("Main.txt"));
    EXPECT_TRUE(ConflictFiles().empty());

    // An editor that saves with LF breaks and no final break: the pad shows the file as the
    // memo does (CR LF), and the file then holds what a full save of that pad writes.
    WriteBytes(CategoryPath("Main.txt"), "rewritten\nelsewhere");
    Copy(u"third");
    EXPECT_EQ(ReadCategory("Main.txt"), "rewritten\r\nelsewhere\r\nthird");
    EXPECT_EQ(ReadCategory("Main.txt"), FullSave());
    Copy(u"fourth");
    EXPECT_EQ(ReadCategory("Main.txt"), "rewritten\r\nelsewhere\r\nthird\r\nfourth");
    EXPECT_FALSE(Form->PadHasOwnEdits());
}

TEST_F(MainFormSavePathTest, WhenBothChangedThePadGoesToAConflictFileOnceAndFollowsTheFile) {
    Form->mmoClipboard->SetText(u"mine\r\n"); // an edit of the pad's own, not yet saved
    WriteBytes(CategoryPath("Main.txt"), "theirs\r\n");
    Copy(u"second");
    const std::vector<std::string> conflicts = ConflictFiles();
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_TRUE(conflicts[0].starts_with("Main (conflict ")) << conflicts[0];
    EXPECT_TRUE(conflicts[0].ends_with(").txt")) << conflicts[0];
    EXPECT_EQ(ReadCategory(conflicts[0]), "mine\r\nsecond\r\n");
    EXPECT_EQ(Form->ConflictFile(), WrenCore::U16(CategoryPath(conflicts[0])));
    EXPECT_NE(Form->StatusText().find(WrenCore::U16(conflicts[0])), std::u16string::npos)
        << WrenCore::U8(Form->StatusText());
    const auto warnings = LogLines(WrenCore::lvWarnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(WrenCore::U16(conflicts[0])), std::u16string::npos);
    // The other program's lines stay first; the capture follows them in the category's file,
    // which the pad shows again.
    EXPECT_EQ(ReadCategory("Main.txt"), "theirs\r\nsecond\r\n");
    EXPECT_EQ(WrenCore::U8(Form->mmoClipboard->Text()), "theirs\r\nsecond\r\n");
    EXPECT_FALSE(Form->PadHasOwnEdits());

    // Later captures, Save and the exit save go to the category's file, never to the conflict file.
    Copy(u"third");
    Form->actSave->trigger();
    CloseForm();
    EXPECT_EQ(ConflictFiles(), conflicts);
    EXPECT_EQ(ReadCategory(conflicts[0]), "mine\r\nsecond\r\n");
    EXPECT_EQ(ReadCategory("Main.txt"), "theirs\r\nsecond\r\nthird\r\n");
}

TEST_F(MainFormSavePathTest, TheExitSaveKeepsAFileChangedMeanwhileToo) {
    Form->actClearText->trigger();
    WriteBytes(CategoryPath("Main.txt"), "theirs\r\n");
    CloseForm();
    EXPECT_EQ(ReadCategory("Main.txt"), "theirs\r\n");
    const std::vector<std::string> conflicts = ConflictFiles();
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(ReadCategory(conflicts[0]), "");
}

TEST_F(MainFormSavePathTest, ACategoryFileDeletedMeanwhileIsWrittenAgain) {
    std::filesystem::remove(CategoryPath("Main.txt"));
    Copy(u"second");
    EXPECT_EQ(ReadCategory("Main.txt"), "[Main]\r\nold\r\nfirst\r\nsecond\r\n");
    EXPECT_TRUE(ConflictFiles().empty());
}

} // namespace
