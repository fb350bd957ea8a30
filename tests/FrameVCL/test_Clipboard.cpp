// The clipboard routines on a fake clipboard and a fake clock: the retry schedules, the test for
// text and the deferred event per change.
#include "Platform.ClipboardFake.h"
#include "Platform.ClockFake.h"
#include "WrenVcl.Common.Clipboard.h"

#include <QCoreApplication>
#include <QObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace WrenVcl;
using testing::ElementsAre;
using WrenPlatform::TFakeClipboard;
using WrenPlatform::TFakeClock;
using namespace std::chrono_literals;

namespace {

// The fakes are declared before their guards, so each service is put back before its fake is
// destroyed.
class ClipboardRoutines : public testing::Test {
protected:
    TFakeClipboard Clipboard;
    TFakeClock Clock;
    WrenPlatform::TScopedService<WrenPlatform::IClipboard> UseClipboard{
        WrenPlatform::ClipboardService(), Clipboard};
    WrenPlatform::TScopedService<WrenPlatform::IClock> UseClock{WrenPlatform::ClockService(),
                                                                Clock};
    // Holds the start of each read in milliseconds relative to the tick of 100000 that SetUp sets.
    std::vector<std::int64_t> ReadTimes;

    void SetUp() override {
        Clock.Now = 100000; // the schedule counts from the tick at the start, not from zero
        Clipboard.BeforeRead = [this] { ReadTimes.push_back(Clock.Now - 100000); };
    }
};

// Counts the deferred clipboard events a window receives.
class TDeferredCounter : public QObject {
public:
    int Received = 0;
    bool event(QEvent* e) override {
        if (e->type() == ClipboardDeferredEventType()) {
            ++Received;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

// The waits after failed tries double from 30 ms, so the tries start at 0, 30, 90 and so on up to
// 3810. A further try would start at 7650, after the 5000 ms timeout, so after its last wait of
// 3840 ms the read gives up with the clock at 3810 + 3840 = 7650.
TEST_F(ClipboardRoutines, LockedClipboardIsTriedOnTheDoublingScheduleThenReadsEmpty) {
    Clipboard.CopyText(u"held");
    Clipboard.LockedReads = -1;
    EXPECT_EQ(ReadClipboardText(5000), u"");
    EXPECT_THAT(ReadTimes, ElementsAre(0, 30, 90, 210, 450, 930, 1890, 3810));
    EXPECT_EQ(Clock.Now - 100000, 7650);
    // Each try lets the owner answer for as long as the wait that follows a failure.
    EXPECT_THAT(Clipboard.ReadTimeouts,
                ElementsAre(30ms, 60ms, 120ms, 240ms, 480ms, 960ms, 1920ms, 3840ms));
}

// With 100 ms, tries start at 0, 30 and 90. The next would start at 210, past 100, so the read
// gives up after a 120 ms wait at 210. A timeout of 0 or a negative one still allows the first
// try.
TEST_F(ClipboardRoutines, TimeoutBoundsTheLastStartNotTheTotal) {
    struct RCase {
        int TimeoutMs;
        std::vector<std::int64_t> Starts;
        std::int64_t GivesUpAt;
    };
    const RCase cases[] = {
        {0, {0}, 30},
        {30, {0, 30}, 90},
        {100, {0, 30, 90}, 210},
        {-5, {0}, 30},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.TimeoutMs);
        ReadTimes.clear();
        // The clock and the lock count are reset for each case, because the previous case leaves
        // both changed.
        Clock.Now = 100000;
        Clipboard.CopyText(u"held");
        Clipboard.LockedReads = -1;
        EXPECT_EQ(ReadClipboardText(c.TimeoutMs), u"");
        EXPECT_EQ(ReadTimes, c.Starts);
        EXPECT_EQ(Clock.Now - 100000, c.GivesUpAt);
    }
}

// The first two tries are locked, and the third, at 90, returns the text, so only two waits
// happen.
TEST_F(ClipboardRoutines, ReadReturnsTheTextOfTheFirstTryThatSucceeds) {
    Clipboard.CopyText(u"second\r\nline");
    Clipboard.LockedReads = 2;
    EXPECT_EQ(ReadClipboardText(5000), u"second\r\nline");
    EXPECT_THAT(ReadTimes, ElementsAre(0, 30, 90));
    EXPECT_THAT(Clock.Sleeps, ElementsAre(30, 60));
}

// A clipboard that is readable but holds no text is not retried and costs no wait.
TEST_F(ClipboardRoutines, ReadWithoutTextIsEmptyAtOnce) {
    Clipboard.CopyFormats({{"image/png", "\x89PNG"}});
    EXPECT_EQ(ReadClipboardText(5000), u"");
    Clipboard.Empty();
    EXPECT_EQ(ReadClipboardText(5000), u"");
    EXPECT_EQ(ReadTimes.size(), 2u);
    EXPECT_TRUE(Clock.Sleeps.empty());
}

// Only a clipboard that stays locked makes TryRead return false. In every case the output is
// overwritten, with an empty string when there is no text.
TEST_F(ClipboardRoutines, TryReadTellsALockedClipboardFromOneWithoutText) {
    struct RCase {
        const char* Name;
        std::function<void()> Arrange;
        bool Read;
        std::u16string Text;
    };
    const RCase cases[] = {
        {"locked throughout",
         [this] {
             Clipboard.CopyText(u"held");
             Clipboard.LockedReads = -1;
         },
         false, u""},
        {"no text",
         [this] {
             Clipboard.CopyFormats({{"image/png", "\x89PNG"}});
         },
         true, u""},
        {"empty", [this] { Clipboard.Empty(); }, true, u""},
        {"free after two tries",
         [this] {
             Clipboard.CopyText(u"late");
             Clipboard.LockedReads = 2;
         },
         true, u"late"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the lock left by the previous case, since "no text" and "empty" do not set one.
        Clipboard.LockedReads = 0;
        c.Arrange();
        std::u16string text = u"stale";
        EXPECT_EQ(TryReadClipboardText(5000, text), c.Read);
        EXPECT_EQ(text, c.Text);
    }
}

// An error other than a lock leaves at once, without a wait and without a retry.
TEST_F(ClipboardRoutines, ReadLetsOtherErrorsThrough) {
    Clipboard.CopyText(u"x");
    Clipboard.BeforeRead = [] { throw WrenCore::EInOutError(u"broken pipe"); };
    EXPECT_THROW(ReadClipboardText(5000), WrenCore::EInOutError);
    EXPECT_TRUE(Clock.Sleeps.empty());
}

// A MaxAttempts of zero or less still makes one attempt. Three locked writes with three attempts
// fail on the last one.
TEST_F(ClipboardRoutines, WriteRetriesEvery30MsUpToItsAttempts) {
    struct RCase {
        int MaxAttempts;
        int Locked;
        bool Written;
        int Attempts;
    };
    const RCase cases[] = {
        {20, 0, true, 1},  {20, 2, true, 3}, {20, -1, false, 20},
        {0, -1, false, 1}, {-3, 0, true, 1}, {3, 3, false, 3},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.MaxAttempts << " attempts, locked " << c.Locked);
        Clipboard.WriteAttempts = 0;
        Clipboard.LockedWrites = c.Locked;
        Clipboard.Data.clear();
        Clock.Sleeps.clear();
        EXPECT_EQ(WriteClipboardText(u"copied", c.MaxAttempts), c.Written);
        EXPECT_EQ(Clipboard.WriteAttempts, c.Attempts);
        // A sleep follows every failed attempt, the last one included.
        EXPECT_EQ(Clock.Sleeps, std::vector<std::int64_t>(c.Attempts - (c.Written ? 1 : 0), 30));
        EXPECT_EQ(Clipboard.Data.contains("text/plain"), c.Written);
    }
}

// UTF8_STRING counts as text. A locked clipboard is reported as having text, without being read.
TEST_F(ClipboardRoutines, HasTextIsTrueForTextAndForALockedClipboard) {
    EXPECT_FALSE(ClipboardHasText());
    Clipboard.CopyFormats({{"image/png", "png"}});
    EXPECT_FALSE(ClipboardHasText());
    Clipboard.CopyFormats({{"UTF8_STRING", "a"}});
    EXPECT_TRUE(ClipboardHasText());
    Clipboard.CopyText(u"text");
    EXPECT_TRUE(ClipboardHasText());
    Clipboard.LockedReads = 1;
    EXPECT_TRUE(ClipboardHasText());
}

TEST_F(ClipboardRoutines, EmptyClipboardLeavesNoText) {
    Clipboard.CopyText(u"text");
    EmptyClipboard();
    EXPECT_EQ(Clipboard.Empties, 1);
    EXPECT_FALSE(ClipboardHasText());
}

// Each change, even the same text written again or a clear, posts its own event to the window.
TEST_F(ClipboardRoutines, ListenerPostsOneDeferredEventPerChange) {
    TDeferredCounter window;
    {
        TClipboardListener listener(&window);
        Clipboard.CopyText(u"one");
        Clipboard.CopyText(u"one"); // the same text again is a change too
        Clipboard.Empty();
        EXPECT_EQ(window.Received, 0) << "delivered only by the event loop";
        QCoreApplication::sendPostedEvents(&window);
        EXPECT_EQ(window.Received, 3);
        EXPECT_EQ(ClipboardDeferredEventType(), QEvent::Type(0x8001));
    }
    // Destroying the listener removes its change handler, so later changes post nothing.
    EXPECT_EQ(Clipboard.HandlerCount(), 0u);
    Clipboard.CopyText(u"after");
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.Received, 3);
}

// The test passes by not crashing: Qt drops the events posted to the deleted object, and the
// change made after the deletion must not reach it.
TEST_F(ClipboardRoutines, ListenerOutlivingItsWindowPostsNothing) {
    auto window = std::make_unique<TDeferredCounter>();
    TClipboardListener listener(window.get());
    Clipboard.CopyText(u"before");
    window.reset(); // drops the event already posted
    Clipboard.CopyText(u"after");
    QCoreApplication::sendPostedEvents();
    SUCCEED();
}

TEST_F(ClipboardRoutines, ListenersOfTwoWindowsBothHearEveryChange) {
    TDeferredCounter first, second;
    TClipboardListener a(&first), b(&second);
    // A write made by this program reaches every listener, once per window.
    WriteClipboardText(u"own copy", 1); // this program's own copy is heard as well
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(first.Received, 1);
    EXPECT_EQ(second.Received, 1);
}
