// Hot keys grabbed on a real X server and pressed with xdotool while another window has the
// focus; combinations another client holds.
#include "HotKeyWindow.h"
#include "Platform.HotKeyX11.h"
#include "support_X11.h"

#include <gmock/gmock.h>

using namespace WrenPlatform;
using namespace X11Test;

namespace {

class HotKeysOnX11 : public TX11Test {
protected:
    std::vector<std::u16string> Log;
    std::unique_ptr<TX11HotKeys> HotKeys;
    THotKeyWindow Window;

    void SetUp() override {
        TX11Test::SetUp();
        if (IsSkipped())
            return;
        HotKeys = std::make_unique<TX11HotKeys>(
            [this](const std::u16string& message) { Log.push_back(message); });
        ASSERT_TRUE(HotKeys->Available());
    }

    static void Press(const char* keys) {
        ASSERT_EQ(RunClient("xdotool", {"key", keys}).ExitCode, 0);
    }
};

constexpr unsigned KeysymF10 = 0xffc7;
constexpr unsigned ControlMask = 4;

} // namespace

TEST_F(HotKeysOnX11, PressesReachTheWindowWhileAnotherWindowHasTheFocus) {
    TBackground other(HelperPath(), {"window"});
    const QByteArray otherWindow = other.ReadLine();
    ASSERT_FALSE(otherWindow.isEmpty());
    // The focus goes back where it was, for the sake of suites sharing the display.
    const QByteArray focused = RunClient("xdotool", {"getwindowfocus"}, {}, true).Output.trimmed();
    struct RRestore {
        QByteArray Window;
        ~RRestore() {
            if (!Window.isEmpty())
                RunClient("xdotool", {"windowfocus", Window});
        }
    } restore{focused};
    ASSERT_EQ(RunClient("xdotool", {"windowfocus", "--sync", otherWindow}).ExitCode, 0);

    const auto id = HotKeys->GlobalAddAtom(u"hotStartMonitor");
    ASSERT_TRUE(HotKeys->RegisterHotKey(&Window, id, MOD_CONTROL, VK_F9));
    Press("ctrl+F9");
    ASSERT_TRUE(WaitUntil([&] { return Window.Ids.size() >= 1; }));
    Press("ctrl+F9");
    ASSERT_TRUE(WaitUntil([&] { return Window.Ids.size() >= 2; }));

    // The state of Num Lock does not matter.
    Press("Num_Lock");
    Press("ctrl+F9");
    Press("Num_Lock");
    ASSERT_TRUE(WaitUntil([&] { return Window.Ids.size() >= 3; }));

    // Other modifiers make another combination.
    Press("ctrl+shift+F9");
    Press("F9");
    Settle(500);
    EXPECT_THAT(Window.Ids, testing::ElementsAre(id, id, id));

    EXPECT_TRUE(HotKeys->UnregisterHotKey(&Window, id));
    Press("ctrl+F9");
    Settle(500);
    EXPECT_EQ(Window.Ids.size(), 3u);
    EXPECT_TRUE(Log.empty());
}

TEST_F(HotKeysOnX11, CombinationHeldByAnotherClientFailsQuietlyAndLeavesNoGrab) {
    // The other client holds only the Num Lock variant: the plain grab succeeds first and must
    // be given back when the later one fails.
    TBackground holder(HelperPath(), {"grab", QString::number(KeysymF10),
                                      QString::number(ControlMask), "numlock"});
    ASSERT_EQ(holder.ReadLine(), "grabbed");

    EXPECT_FALSE(HotKeys->RegisterHotKey(&Window, 1, MOD_CONTROL, VK_F10));
    EXPECT_THAT(Log, testing::ElementsAre(u"Hot key Ctrl+F10 not registered: another program "
                                          u"has grabbed it (BadAccess)"));

    TBackground second(HelperPath(),
                       {"grab", QString::number(KeysymF10), QString::number(ControlMask)});
    EXPECT_EQ(second.ReadLine(), "grabbed") << "a grab of the failed registration was left";

    // Another combination still registers.
    EXPECT_TRUE(HotKeys->RegisterHotKey(&Window, 1, MOD_CONTROL | MOD_ALT, VK_F10));
}

TEST_F(HotKeysOnX11, GrabsEndWithTheService) {
    ASSERT_TRUE(HotKeys->RegisterHotKey(&Window, 1, MOD_CONTROL | MOD_SHIFT, VK_F10));
    TBackground blocked(HelperPath(),
                        {"grab", QString::number(KeysymF10), QString::number(ControlMask | 1)});
    EXPECT_EQ(blocked.ReadLine(), "taken");
    HotKeys.reset();
    TBackground free(HelperPath(),
                     {"grab", QString::number(KeysymF10), QString::number(ControlMask | 1)});
    EXPECT_EQ(free.ReadLine(), "grabbed");
}
