// Registration, delivery and failures of hot keys, on the fake service (the shared bookkeeping)
// and on the X11 service where there is no X11 (these suites run offscreen).
#include "HotKeyWindow.h"
#include "Platform.HotKeyFake.h"
#include "Platform.HotKeyX11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace WrenPlatform;

namespace {

// The log collects every verbose message. Deliver flushes the events posted to Window, which is
// the only way presses reach Window.Ids.
class FakeHotKeys : public testing::Test {
protected:
    TFakeHotKeys HotKeys;
    THotKeyWindow Window;
    std::vector<std::u16string> Log;
    void SetUp() override {
        HotKeys.SetVerboseLog([this](const std::u16string& m) { Log.push_back(m); });
    }
    void Deliver() { QCoreApplication::sendPostedEvents(&Window); }
};

} // namespace

// The atom serves as the hot-key id. Press is true only for an exact registered combination, so
// adding Shift misses. Presses are posted rather than sent, so the two matching presses show up
// together after Deliver.
TEST_F(FakeHotKeys, EveryPressPostsTheRegisteredIdUntilUnregistered) {
    const auto id = HotKeys.GlobalAddAtom(u"hotStartMonitor");
    ASSERT_TRUE(HotKeys.RegisterHotKey(&Window, id, MOD_CONTROL, VK_F9));
    EXPECT_TRUE(HotKeys.Press(MOD_CONTROL, VK_F9));
    EXPECT_TRUE(HotKeys.Press(MOD_CONTROL, VK_F9)); // held down: the key repeats
    EXPECT_FALSE(HotKeys.Press(MOD_CONTROL | MOD_SHIFT, VK_F9));
    EXPECT_TRUE(Window.Ids.empty()) << "posted, not sent";
    Deliver();
    EXPECT_THAT(Window.Ids, testing::ElementsAre(id, id));

    EXPECT_TRUE(HotKeys.UnregisterHotKey(&Window, id));
    // The second unregister fails because nothing is left under that id. An empty log shows that
    // the success path logs nothing.
    EXPECT_FALSE(HotKeys.UnregisterHotKey(&Window, id));
    EXPECT_TRUE(HotKeys.Grabbed.empty());
    EXPECT_FALSE(HotKeys.Press(MOD_CONTROL, VK_F9));
    EXPECT_TRUE(HotKeys.GlobalDeleteAtom(id));
    EXPECT_TRUE(Log.empty());
}

// Taken stands for a combination another program has grabbed. The cases show how the log spells
// keys: named keys appear by name, and others appear in hex. Key 0, the Ctrl key itself and a null
// window are each refused, with one log line apiece.
TEST_F(FakeHotKeys, FailedRegistrationsAreLoggedAndLeaveNothingGrabbed) {
    HotKeys.Taken.insert({MOD_CONTROL | MOD_ALT, 'K'});
    struct RCase {
        QObject* Window;
        unsigned Modifiers;
        unsigned Key;
        const char16_t* Logged;
    };
    const RCase cases[] = {
        {&Window, MOD_CONTROL | MOD_ALT, 'K',
         u"Hot key Ctrl+Alt+K not registered: another program has grabbed it"},
        {&Window, MOD_CONTROL, 0,
         u"Hot key Ctrl+Key 0x00 not registered: the key cannot be a hot key"},
        {&Window, MOD_CONTROL, VK_CONTROL,
         u"Hot key Ctrl+Key 0x11 not registered: the key cannot be a hot key"},
        {nullptr, MOD_CONTROL, VK_F9, u"Hot key Ctrl+F9 not registered: no window receives it"},
    };
    for (const RCase& c : cases) {
        Log.clear();
        // Every case reuses id 1. Since each attempt fails, nothing stays registered between
        // cases.
        EXPECT_FALSE(HotKeys.RegisterHotKey(c.Window, 1, c.Modifiers, c.Key));
        EXPECT_THAT(Log, testing::ElementsAre(c.Logged));
    }
    EXPECT_TRUE(HotKeys.Grabbed.empty());
}

// A combination can have only one owner. Registering it again, even under a new id, fails and logs
// "registered it already". One id may still hold several combinations, and unregistering id 7
// releases both of them.
TEST_F(FakeHotKeys, ACombinationHasOneOwnerAndAnIdMayHoldSeveral) {
    ASSERT_TRUE(HotKeys.RegisterHotKey(&Window, 7, MOD_CONTROL, VK_F9));
    EXPECT_FALSE(HotKeys.RegisterHotKey(&Window, 7, MOD_CONTROL, VK_F9));
    EXPECT_FALSE(HotKeys.RegisterHotKey(&Window, 8, MOD_CONTROL | 0x4000, VK_F9))
        << "bits other than the four modifiers do not make another combination";
    EXPECT_NE(Log.back().find(u"registered it already"), std::u16string::npos);
    ASSERT_TRUE(HotKeys.RegisterHotKey(&Window, 7, MOD_SHIFT, VK_F9));
    EXPECT_EQ(HotKeys.Grabbed.size(), 2u);
    EXPECT_TRUE(HotKeys.UnregisterHotKey(&Window, 7));
    EXPECT_TRUE(HotKeys.Grabbed.empty());
}

TEST_F(FakeHotKeys, UnavailableSessionFailsQuietly) {
    HotKeys.Unavailable = true;
    EXPECT_FALSE(HotKeys.RegisterHotKey(&Window, 1, MOD_CONTROL, VK_F9));
    // Exactly one message is logged, even though the session cannot register anything.
    EXPECT_EQ(Log.size(), 1u);
}

// The press still matches, so Press returns true. The window is gone, though, and flushing all
// posted events must deliver nothing to it.
TEST_F(FakeHotKeys, AWindowDestroyedBeforeItsKeyIsPressedReceivesNothing) {
    auto window = std::make_unique<THotKeyWindow>();
    ASSERT_TRUE(HotKeys.RegisterHotKey(window.get(), 1, MOD_ALT, 'Q'));
    window.reset();
    EXPECT_TRUE(HotKeys.Press(MOD_ALT, 'Q'));
    QCoreApplication::sendPostedEvents();
}

TEST(X11HotKeysOffscreen, RegistrationFailsQuietlyWithoutX11) {
    // The offscreen platform has no X11 connection, so this test runs only there.
    ASSERT_EQ(qGuiApp->platformName(), "offscreen");
    std::vector<std::u16string> log;
    TX11HotKeys hotKeys([&](const std::u16string& m) { log.push_back(m); });
    THotKeyWindow window;
    EXPECT_FALSE(hotKeys.Available());
    EXPECT_FALSE(hotKeys.RegisterHotKey(&window, 1, MOD_CONTROL, VK_F9));
    EXPECT_THAT(log, testing::ElementsAre(
                         u"Hot key Ctrl+F9 not registered: the desktop session offers no global "
                         u"keys (no X11)"));
    EXPECT_FALSE(hotKeys.UnregisterHotKey(&window, 1));
    // Atoms are still handed out when no X11 connection exists, and the first one is 0xC000.
    EXPECT_EQ(hotKeys.GlobalAddAtom(u"hotStartMonitor"), 0xC000);
}
