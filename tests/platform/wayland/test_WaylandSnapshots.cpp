// The data-control clipboard's snapshots against the suite's own compositor: every selection
// another program announces is read at once on a thread of its own, in order; a newer selection
// ends the read of an older one; this program's own contents are left to the interface thread;
// a clipboard manager's hand-over is told from a new copy of the same text.
#include "Platform.ClipboardWayland.h"
#include "support_FakeCompositor.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

using namespace WaylandTest;
using namespace WrenPlatform;
using namespace std::chrono_literals;
using TKind = RClipboardSnapshot::TKind;

namespace {

class WaylandSnapshots : public testing::Test {
protected:
    void SetUp() override {
        Clipboard = TWaylandClipboard::ConnectToSocket(Compositor.Connect());
        ASSERT_NE(Clipboard, nullptr);
        Handler = Clipboard->AddChangeHandler([this] {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread())
                << "notifications run on the GUI thread";
            ++Changes;
        });
        EXPECT_TRUE(Clipboard->TakesSnapshots());
    }

    // The snapshots taken from now on until there are count of them.
    std::vector<RClipboardSnapshot> Snapshots(std::size_t count) {
        EXPECT_TRUE(WaitUntil([&] {
            for (RClipboardSnapshot& snapshot : Clipboard->TakeSnapshots())
                Taken.push_back(std::move(snapshot));
            return Taken.size() >= count;
        })) << "only "
            << Taken.size() << " of " << count << " snapshots came";
        return std::exchange(Taken, {});
    }
    RClipboardSnapshot Snapshot() {
        auto taken = Snapshots(1);
        EXPECT_EQ(taken.size(), 1u);
        return taken.empty() ? RClipboardSnapshot{} : taken.front();
    }

    TFakeCompositor Compositor;
    std::unique_ptr<TWaylandClipboard> Clipboard;
    TChangeHandlerId Handler{};
    int Changes = 0;
    std::vector<RClipboardSnapshot> Taken;
};

TEST_F(WaylandSnapshots, ReadOtherProgramsCopiesWithTheirFormatsAndMarks) {
    Compositor.Copy({{"text/plain;charset=utf-8", "hunter2\nline"},
                     {"x-kde-passwordManagerHint", "secret"},
                     {"x-other", std::nullopt}});
    RClipboardSnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.Kind, TKind::Text);
    EXPECT_EQ(snapshot.Text, u"hunter2\r\nline");
    EXPECT_THAT(snapshot.Formats, testing::ElementsAre("text/plain;charset=utf-8",
                                                       "x-kde-passwordManagerHint", "x-other"));
    EXPECT_THAT(snapshot.MarkData,
                testing::ElementsAre(testing::Pair("x-kde-passwordManagerHint", "secret")))
        << "only the marks whose value counts are read";
    EXPECT_NE(snapshot.Owner, 0u);

    Compositor.Copy({{"image/png", "\x89PNG"}});
    EXPECT_EQ(Snapshot().Kind, TKind::NoText);
    // Emptied: nothing to capture.
    Compositor.Clear();
    EXPECT_EQ(Snapshot().Kind, TKind::NoText);
    // The notification follows its snapshot.
    ASSERT_TRUE(WaitUntil([&] { return Changes == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Changes, 3) << "one notification per selection";
}

TEST_F(WaylandSnapshots, ANewerSelectionEndsTheReadOfAnOwnerThatDoesNotAnswer) {
    Compositor.Copy({{"text/plain", std::nullopt}});
    // The read is under way (its retries last seconds) when the next copy comes.
    std::this_thread::sleep_for(200ms);
    Compositor.Copy({{"text/plain", "next"}});
    auto snapshots = Snapshots(2);
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].Kind, TKind::Missed);
    EXPECT_EQ(snapshots[1].Kind, TKind::Text);
    EXPECT_EQ(snapshots[1].Text, u"next");
}

TEST_F(WaylandSnapshots, AnOwnerThatNeverAnswersFailsAfterTheRetries) {
    Compositor.Copy({{"text/plain", std::nullopt}});
    RClipboardSnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.Kind, TKind::Failed);
    EXPECT_THAT(std::string(snapshot.Reason.begin(), snapshot.Reason.end()),
                testing::HasSubstr("did not answer"));
    // Meanwhile the event thread kept serving our own contents.
    Clipboard->WriteText(u"ours");
    EXPECT_EQ(Compositor.Paste("text/plain"), "ours");
}

TEST_F(WaylandSnapshots, CopiesBackToBackComeInOrderWithoutRepeats) {
    constexpr int count = 40;
    for (int i = 0; i < count; ++i)
        Compositor.Copy({{"text/plain", "copy " + std::to_string(i)}});
    auto snapshots = Snapshots(count);
    ASSERT_EQ(snapshots.size(), static_cast<std::size_t>(count))
        << "one snapshot per selection, none merged";
    int last = -1;
    for (const RClipboardSnapshot& snapshot : snapshots) {
        ASSERT_THAT(snapshot.Kind, testing::AnyOf(TKind::Text, TKind::Missed));
        if (snapshot.Kind != TKind::Text)
            continue;
        const int index = std::stoi(std::string(snapshot.Text.begin() + 5, snapshot.Text.end()));
        EXPECT_GT(index, last) << "in order, each text once";
        last = index;
    }
    EXPECT_EQ(snapshots.back().Kind, TKind::Text) << "the last copy is always read";
    EXPECT_EQ(last, count - 1);
}

// The clipboard found when monitoring starts is read by the snapshot thread in its place: after
// every selection announced before the request, before every later one.
TEST_F(WaylandSnapshots, TheStartsSnapshotTakesItsPlaceAmongTheCopies) {
    struct RExpected {
        TKind Kind;
        std::u16string Text;
        bool AtStart;
    };
    // Waits until the clipboard has heard of a selection with Format among its formats; its
    // snapshot may still be on its way.
    const auto heard = [&](const std::string& format) {
        ASSERT_TRUE(WaitUntil([&] {
            const auto formats = Clipboard->Formats(0ms);
            return std::find(formats.begin(), formats.end(), format) != formats.end();
        }));
    };
    struct RCase {
        const char* Name;
        std::function<void()> Interleaving;
        std::vector<RExpected> Expected;
    };
    const std::vector<RCase> cases = {
        {"an empty clipboard",
         [&] {
             Compositor.Clear();
             Snapshots(1);
             ASSERT_TRUE(Clipboard->RequestStartSnapshot());
         },
         {{TKind::NoText, u"", true}}},
        {"a copy heard just before",
         [&] {
             Compositor.Copy({{"text/plain", "before"}, {"application/x-before", "b"}});
             heard("application/x-before");
             ASSERT_TRUE(Clipboard->RequestStartSnapshot());
         },
         {{TKind::Text, u"before", false}, {TKind::Text, u"before", true}}},
        {"a copy just after",
         [&] {
             Compositor.Copy({{"text/plain", "held"}});
             Snapshots(1);
             ASSERT_TRUE(Clipboard->RequestStartSnapshot());
             Compositor.Copy({{"text/plain", "after"}});
         },
         // The start's read and the copy after it race: the start's text is read or missed,
         // never taken after the copy that replaced it.
         {{TKind::Text, u"held", true}, {TKind::Text, u"after", false}}},
        {"this program's own contents",
         [&] {
             Clipboard->WriteText(u"ours");
             heard("UTF8_STRING");
             ASSERT_TRUE(Clipboard->RequestStartSnapshot());
         },
         {{TKind::ReadNow, u"", false}, {TKind::ReadNow, u"", true}}},
        {"an owner that does not answer, then a copy",
         [&] {
             Compositor.Copy({{"text/plain", std::nullopt}, {"application/x-silent", "s"}});
             heard("application/x-silent");
             ASSERT_TRUE(Clipboard->RequestStartSnapshot());
             Compositor.Copy({{"text/plain", "next"}});
         },
         {{TKind::Missed, u"", false}, {TKind::Missed, u"", true}, {TKind::Text, u"next", false}}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Snapshots(0);
        c.Interleaving();
        std::vector<RClipboardSnapshot> taken = Snapshots(c.Expected.size());
        ASSERT_EQ(taken.size(), c.Expected.size());
        for (std::size_t i = 0; i < taken.size(); ++i) {
            SCOPED_TRACE(i);
            const RExpected& expected = c.Expected[i];
            // A start's read that a newer copy overtook is missed; nothing else may differ.
            if (expected.AtStart && expected.Kind == TKind::Text && taken[i].Kind == TKind::Missed)
                continue;
            EXPECT_EQ(taken[i].Kind, expected.Kind);
            EXPECT_EQ(taken[i].Text, expected.Text);
            EXPECT_EQ(taken[i].AtStart, expected.AtStart);
        }
    }
    Clipboard->RemoveChangeHandler(Handler);
    EXPECT_FALSE(Clipboard->RequestStartSnapshot()) << "nobody listens: the caller reads itself";
    Handler = Clipboard->AddChangeHandler([this] { ++Changes; });
}

TEST_F(WaylandSnapshots, OwnContentsAreLeftToTheInterfaceThread) {
    Clipboard->WriteText(u"ours");
    EXPECT_EQ(Snapshot().Kind, TKind::ReadNow) << "still ours when handled";
    EXPECT_EQ(Clipboard->ReadText(1s), u"ours");

    Clipboard->WriteText(u"ours again");
    ASSERT_TRUE(WaitUntil([&] { return Changes == 2; }));
    Compositor.Copy({{"text/plain", "theirs"}});
    // Both wait in the queue when their notifications have come.
    ASSERT_TRUE(WaitUntil([&] { return Changes == 3; }));
    auto snapshots = Snapshots(2);
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].Kind, TKind::Missed) << "taken over before it was handled";
    EXPECT_EQ(snapshots[1].Text, u"theirs");
}

TEST_F(WaylandSnapshots, EmptiesOnlyWhileTheSnapshotsCopyIsStillOnTheClipboard) {
    Compositor.Copy({{"text/plain", "older"}});
    const RClipboardSnapshot older = Snapshot();
    Compositor.Copy({{"text/plain", "newer"}});
    ASSERT_EQ(Snapshot().Text, u"newer");
    Clipboard->EmptyIfStillHeld(older);
    // Had the newer copy been thrown away, its emptying would come before this.
    Clipboard->WriteText(u"probe");
    EXPECT_EQ(Snapshot().Kind, TKind::ReadNow) << "the newer copy was left alone";

    Compositor.Copy({{"text/plain", "newest"}});
    const RClipboardSnapshot newest = Snapshot();
    Clipboard->EmptyIfStillHeld(newest);
    EXPECT_EQ(Snapshot().Kind, TKind::NoText);
    EXPECT_EQ(Compositor.SelectionFormats(), std::nullopt);
}

TEST_F(WaylandSnapshots, AReadPastItsLimitsTakesNothingAndTheNextCopyIsReadWhole) {
    Clipboard->SetReadLimits({200ms, std::size_t{1} << 20});
    Compositor.Copy({{"text/plain", std::string(std::size_t{2} << 20, 'x')}});
    const RClipboardSnapshot large = Snapshot();
    EXPECT_EQ(large.Kind, TKind::Failed);
    EXPECT_EQ(large.Reason, u"the copy is larger than 1 MB");
    EXPECT_THROW(Clipboard->ReadText(5s), EClipboardReadLimit) << "on the interface thread too";

    // An owner that never ends its answer: each try would wait longer than the whole may last.
    Compositor.Copy({{"text/plain", std::nullopt}});
    const RClipboardSnapshot silent = Snapshot();
    EXPECT_EQ(silent.Kind, TKind::Failed);
    EXPECT_EQ(silent.Reason, u"the program that holds it took longer than 200 ms to send the copy");
    try {
        Clipboard->ReadText(5s);
        ADD_FAILURE() << "a read of an owner that never answers took a text";
    } catch (const EClipboardReadLimit& error) {
        EXPECT_EQ(error.Message(), silent.Reason);
    }

    Compositor.Copy({{"text/plain", "after the limits"}});
    EXPECT_EQ(Snapshot().Text, u"after the limits");
}

// What happens between a copy of "same" and the next offer, and what that offer is.
struct RHandOverCase {
    const char* Name;
    enum { OwnerGoes, NothingBetween, ProgramEmpties, OwnerGoesLongBefore } Between;
    const char* NextText;
    TKind Expected;
};

class WaylandHandOver : public WaylandSnapshots,
                        public testing::WithParamInterface<RHandOverCase> {};

TEST_P(WaylandHandOver, IsToldFromANewCopy) {
    const RHandOverCase& test = GetParam();
    Compositor.Copy({{"text/plain", "same"}});
    ASSERT_EQ(Snapshot().Kind, TKind::Text);
    switch (test.Between) {
    case RHandOverCase::OwnerGoes:
        Compositor.Clear();
        break;
    case RHandOverCase::NothingBetween:
        break;
    case RHandOverCase::ProgramEmpties:
        Clipboard->Empty();
        break;
    case RHandOverCase::OwnerGoesLongBefore:
        Compositor.Clear();
        break;
    }
    if (test.Between != RHandOverCase::NothingBetween) {
        ASSERT_EQ(Snapshot().Kind, TKind::NoText);
    }
    // The second counts from the moment the clipboard heard that the owner went, which is
    // known once its snapshot is there: a wait begun when the compositor cleared could end less
    // than a second after that on a busy machine.
    if (test.Between == RHandOverCase::OwnerGoesLongBefore)
        std::this_thread::sleep_for(1100ms);
    // A clipboard manager offers what it kept, with the formats it chose.
    Compositor.Copy({{"text/plain;charset=utf-8", test.NextText}, {"TEXT", test.NextText}});
    const RClipboardSnapshot next = Snapshot();
    EXPECT_EQ(next.Kind, test.Expected);
    EXPECT_EQ(next.Text, std::u16string(test.NextText, test.NextText + strlen(test.NextText)))
        << "the text is there either way";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaylandHandOver,
    testing::Values(
        RHandOverCase{"SameTextAtOnceAfterTheOwnerWent", RHandOverCase::OwnerGoes, "same",
                      TKind::HandOver},
        RHandOverCase{"OtherTextAfterTheOwnerWent", RHandOverCase::OwnerGoes, "other", TKind::Text},
        RHandOverCase{"SameTextCopiedAgain", RHandOverCase::NothingBetween, "same", TKind::Text},
        RHandOverCase{"SameTextAfterThisProgramEmptied", RHandOverCase::ProgramEmpties, "same",
                      TKind::Text},
        RHandOverCase{"SameTextAfterMoreThanASecond", RHandOverCase::OwnerGoesLongBefore, "same",
                      TKind::Text}),
    [](const testing::TestParamInfo<RHandOverCase>& caseInfo) {
        return std::string(caseInfo.param.Name);
    });

TEST_F(WaylandSnapshots, NoneAreTakenWhileNobodyListens) {
    Clipboard->RemoveChangeHandler(Handler);
    Compositor.Copy({{"text/plain", "unheard"}});
    Compositor.Paste("text/plain"); // a round trip on the compositor's side
    std::this_thread::sleep_for(100ms);
    QCoreApplication::processEvents();
    Handler = Clipboard->AddChangeHandler([this] { ++Changes; });
    Compositor.Copy({{"text/plain", "heard"}});
    const RClipboardSnapshot snapshot = Snapshot();
    EXPECT_EQ(snapshot.Text, u"heard");
    ASSERT_TRUE(WaitUntil([&] { return Changes == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Changes, 1);
}

} // namespace
