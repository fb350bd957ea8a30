// Snapshots of a clipboard with a reader of its own: copies taken while the window was busy wait
// in order and run through the pipeline as if each had come alone, with one save of the pad and
// one append to the backup for all of them.
#include "WrenCore.LogTypes.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "support_MainFormTest.h"

#include <QAction>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using TKind = WrenPlatform::RClipboardSnapshot::TKind;
using WrenPlatform::RClipboardSnapshot;
using WrenPlatform::RToneEvent;

RClipboardSnapshot Snapshot(TKind Kind, std::u16string Text = {}, std::uint32_t Owner = 0) {
    RClipboardSnapshot snapshot;
    snapshot.Kind = Kind;
    snapshot.Text = std::move(Text);
    snapshot.Owner = Owner;
    if (Kind == TKind::Text)
        snapshot.Formats = {"UTF8_STRING", "TARGETS"};
    return snapshot;
}

class MainFormSnapshotTest : public WrenTest::MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        Clipboard.CopyText(u"first");
        StartForm();
        ASSERT_TRUE(Form->Monitoring());
        Form->chkBackup->setChecked(true);
    }
    std::string BackupPath() const { return CategoryPath(" ClipboardItems backup.temp"); }
    std::string Backup() const { return Exists(BackupPath()) ? ReadBytes(BackupPath()) : ""; }
};

TEST_F(MainFormSnapshotTest, WaitingSnapshotsRunInOrderAsIfEachCameAlone) {
    RClipboardSnapshot secret = Snapshot(TKind::Text, u"hunter2", 6);
    secret.Formats.push_back("x-kde-passwordManagerHint");
    secret.MarkData["x-kde-passwordManagerHint"] = "secret";
    RClipboardSnapshot failed = Snapshot(TKind::Failed);
    failed.Reason = u"the clipboard owner did not answer within 3840 ms";
    RClipboardSnapshot hint = Snapshot(TKind::Text, u"not a password", 8);
    hint.Formats.push_back("x-kde-passwordManagerHint");
    hint.MarkData["x-kde-passwordManagerHint"] = "other";

    Clipboard.QueueSnapshot(Snapshot(TKind::Text, u"  one ", 1));
    Clipboard.QueueSnapshot(Snapshot(TKind::Text, u"two\r\nlines", 2));
    // A manager took the last text over when its program closed: nothing at all.
    Clipboard.QueueSnapshot(Snapshot(TKind::HandOver, u"two\r\nlines", 3));
    Clipboard.QueueSnapshot(Snapshot(TKind::Text, u"ONE", 4)); // a duplicate: beep, skipped
    Clipboard.QueueSnapshot(Snapshot(TKind::NoText, {}, 5));
    Clipboard.QueueSnapshot(std::move(secret));
    Clipboard.QueueSnapshot(std::move(failed));
    Clipboard.QueueSnapshot(Snapshot(TKind::Missed));
    Clipboard.QueueSnapshot(std::move(hint));
    Tones.Events.clear();
    Clipboard.NotifyChange();
    DeliverClipboardEvents();

    EXPECT_EQ(ReadCategory("Main category.txt"),
              "first\r\none\r\ntwo\r\nlines\r\nnot a password\r\n");
    EXPECT_EQ(Backup(), "\r\n  one \r\ntwo\r\nlines\r\nONE\r\nnot a password");
    EXPECT_EQ(Form->TotalCollectedItems(), 4);
    EXPECT_EQ(Tones.Events, (std::vector<RToneEvent>{{700, 50}, {0, 5}, {400, 110}}))
        << "the duplicate's signal only";

    const auto verbose = LogLines(WrenCore::lvVerbose);
    const auto has = [](const std::vector<std::u16string>& lines, std::u16string_view part) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::u16string& line) {
            return line.find(part) != std::u16string::npos;
        });
    };
    EXPECT_TRUE(has(verbose, u"Skipped a clipboard text marked as secret."));
    EXPECT_TRUE(has(verbose, u"clipboard manager took over"));
    EXPECT_TRUE(has(verbose, u"replaced by a newer one"));
    EXPECT_TRUE(has(LogLines(WrenCore::lvWarnings), u"did not answer within 3840 ms"));

    // Later deferred events find nothing waiting and change nothing.
    Clipboard.NotifyChange();
    DeliverClipboardEvents();
    EXPECT_EQ(Form->TotalCollectedItems(), 4);
}

TEST_F(MainFormSnapshotTest, WhileOffEachSnapshotBeepsAndOneAppendBacksThemAllUp) {
    Form->actToggleMonitor->trigger();
    ASSERT_FALSE(Form->Monitoring());
    Tones.Events.clear();
    Clipboard.QueueSnapshot(Snapshot(TKind::Text, u"a", 1));
    Clipboard.QueueSnapshot(Snapshot(TKind::HandOver, u"a", 2));
    Clipboard.QueueSnapshot(Snapshot(TKind::Text, u"b", 3));
    Clipboard.NotifyChange();
    DeliverClipboardEvents();
    EXPECT_EQ(Tones.Events, (std::vector<RToneEvent>{{400, 30}, {400, 30}}));
    EXPECT_EQ(Backup(), "\r\na\r\nb");
    EXPECT_EQ(ReadCategory("Main category.txt"), "first\r\n");
}

TEST_F(MainFormSnapshotTest, OneSaveCoversTheBatchAndOnlyTheLastOwnerIsEmptied) {
    Form->chkClearClpbrd->setChecked(true);
    // Each capture empties the clipboard (when its owner still holds it) before the pad is saved:
    // what the file holds at every change of the clipboard shows when the saves happen.
    std::vector<std::string> fileAtChange;
    const auto handler = Clipboard.AddChangeHandler(
        [&] { fileAtChange.push_back(ReadCategory("Main category.txt")); });
    const std::string before = ReadCategory("Main category.txt");
    Clipboard.QueueSnapshot(Snapshot(TKind::Text, u"x", 1));
    Clipboard.QueueSnapshot(Snapshot(TKind::Text, u"y", 2));
    Clipboard.QueueSnapshot(Snapshot(TKind::Text, u"z", 3));
    const int emptiesBefore = Clipboard.Empties;
    fileAtChange.clear();
    Clipboard.NotifyChange();
    DeliverClipboardEvents();
    Clipboard.RemoveChangeHandler(handler);

    EXPECT_EQ(ReadCategory("Main category.txt"), before + "x\r\ny\r\nz\r\n");
    // Owners 1 and 2 had lost the clipboard to 3 already: their copies are not emptied, and the
    // newer copy stays where it is.
    EXPECT_EQ(Clipboard.Empties - emptiesBefore, 1);
    // The notification itself, then the one emptying: the pad was not yet saved at either.
    EXPECT_EQ(fileAtChange, (std::vector<std::string>{before, before}));
}

} // namespace
