// The clipboard watch on a real X server: a snapshot of every owner change, taken on its own
// thread, against xclip and an owner that never answers.
#include "Platform.Clipboard.h"
#include "Platform.ClipboardWatchX11.h"
#include "support_X11.h"

#include <gmock/gmock.h>

#include <atomic>

using namespace X11Test;
using WrenPlatform::RClipboardSnapshot;
using TKind = RClipboardSnapshot::TKind;

namespace {

class ClipboardWatchOnX11 : public TX11Test {
protected:
    void TearDown() override {
        // Owners such as xclip end when they lose the clipboard.
        if (!IsSkipped())
            WrenPlatform::ClipboardService().Get().Empty();
    }
    static void Copy(const QByteArray& text) {
        ASSERT_EQ(RunClient("xclip", {"-selection", "clipboard"}, text).ExitCode, 0);
    }
    // Collects the watch's snapshots until there are Count of them.
    static bool Collect(WrenPlatform::TX11ClipboardWatch& watch,
                        std::vector<RClipboardSnapshot>& snapshots, std::size_t count) {
        return WaitUntil([&] {
            for (RClipboardSnapshot& snapshot : watch.TakeSnapshots())
                snapshots.push_back(std::move(snapshot));
            return snapshots.size() >= count;
        });
    }
};

TEST_F(ClipboardWatchOnX11, ANewerOwnerEndsTheReadOfOneThatDoesNotAnswer) {
    std::atomic<int> calls{0};
    WrenPlatform::TX11ClipboardWatch watch(
        nullptr, [](xcb_window_t) { return false; }, [&] { ++calls; });
    ASSERT_TRUE(watch.Valid());
    watch.SetActive(true);

    TBackground silent(HelperPath(), {"hang"});
    ASSERT_EQ(silent.ReadLine(), "ready");
    // The watch is asking the silent owner now; the copy replaces it before its retries end.
    Settle(200);
    Copy("line one\nline two");
    std::vector<RClipboardSnapshot> snapshots;
    ASSERT_TRUE(Collect(watch, snapshots, 2));
    Settle(300);
    for (RClipboardSnapshot& snapshot : watch.TakeSnapshots())
        snapshots.push_back(std::move(snapshot));

    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].Kind, TKind::Missed) << "the silent owner's text can no longer be had";
    EXPECT_EQ(snapshots[1].Kind, TKind::Text);
    EXPECT_EQ(snapshots[1].Text, u"line one\r\nline two");
    EXPECT_THAT(snapshots[1].Formats, testing::Contains("UTF8_STRING"));
    EXPECT_NE(snapshots[1].Owner, 0u);
    EXPECT_NE(snapshots[1].SelectionTimestamp, 0u);
    EXPECT_GE(calls.load(), 1);
}

TEST_F(ClipboardWatchOnX11, OwnContentsAreLeftToTheInterfaceThreadAndNothingIsTakenWhileIdle) {
    std::atomic<bool> own{false};
    WrenPlatform::TX11ClipboardWatch watch(
        nullptr, [&](xcb_window_t) { return own.load(); }, [] {});
    ASSERT_TRUE(watch.Valid());

    // Nobody listens yet: nothing is taken.
    Copy("unheard");
    Settle(300);
    EXPECT_TRUE(watch.TakeSnapshots().empty());

    watch.SetActive(true);
    own.store(true);
    Copy("as if this program's own");
    std::vector<RClipboardSnapshot> snapshots;
    ASSERT_TRUE(Collect(watch, snapshots, 1));
    EXPECT_EQ(snapshots[0].Kind, TKind::OwnContents);
    EXPECT_TRUE(snapshots[0].Text.empty()) << "its owner was not asked";
}

} // namespace
