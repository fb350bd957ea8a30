// Hot keys grabbed on a real X server and pressed with xdotool while another window has the
// focus; combinations another client holds.
#include "HotKeyWindow.h"
#include "Platform.HotKeyX11.h"
#include "WrenVcl.Visual.HotKey.h"
#include "support_X11.h"

#include <QCoreApplication>
#include <QKeyEvent>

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

namespace {

// The hot key follows the keyboard layout: the key that carries the letter, digit or mark in
// the layout in use fires it, whether the layout was set before the key was registered or after.
class HotKeysInLayouts : public HotKeysOnX11 {
protected:
    void TearDown() override {
        if (!IsSkipped())
            SetLayout({"-layout", "us"});
        HotKeysOnX11::TearDown();
    }

    static void SetLayout(const QStringList& arguments) {
        ASSERT_EQ(RunClient("setxkbmap", arguments).ExitCode, 0)
            << arguments.join(' ').toStdString();
    }

    // Sets the layout with the key registered, and waits until the grabs followed it.
    void ChangeLayout(const QStringList& arguments) {
        const int before = HotKeys->Regrabs();
        SetLayout(arguments);
        ASSERT_TRUE(WaitUntil([&] { return HotKeys->Regrabs() > before; }));
        // A new keymap comes in several events: the last regrab is the one that counts.
        Settle(300);
    }

    // Presses Ctrl and the key at Fires and expects one hot-key event, then Ctrl and the key at
    // NotFires and expects none. Keys are pressed by their key codes, so that the test, not the
    // client that types, decides which key is pressed.
    void ExpectKey(int fires, int notFires) {
        const size_t before = Window.Ids.size();
        PressKeycode(fires);
        ASSERT_TRUE(WaitUntil([&] { return Window.Ids.size() == before + 1; })) << fires;
        PressKeycode(notFires);
        Settle(400);
        EXPECT_EQ(Window.Ids.size(), before + 1) << "key code " << notFires << " fired it too";
    }
    static void PressKeycode(int keycode) {
        ASSERT_EQ(RunClient(HelperPath(),
                            {"press", QString::number(ControlKeycode), QString::number(keycode)})
                      .ExitCode,
                  0);
    }
    static constexpr int ControlKeycode = 37; // evdev key codes, as setxkbmap sets them
};

struct RLayoutCase {
    const char* Layout;
    unsigned VirtualKey;
    int Fires;    // the key that carries it in the layout
    int NotFires; // the key at its place on a US keyboard, or one that looks alike
};

constexpr unsigned VkComma = 0xBC;

// German swaps Y (52) and Z (29); French swaps A (24) and Q (38), has its digits on the second
// level of the top row (1 over & at 10; the keypad's 1 is 87) and its comma at 58, where the US
// M is (59 has the French semicolon).
constexpr RLayoutCase LayoutCases[] = {
    {"de", 'Z', 29, 52},
    {"fr", 'A', 24, 38},
    {"fr", '1', 10, 87},
    {"fr", VkComma, 58, 59},
};

} // namespace

TEST_F(HotKeysInLayouts, TheKeyCarryingItInTheLayoutSetBeforeRegisteringFires) {
    for (const RLayoutCase& layout : LayoutCases) {
        SCOPED_TRACE(std::string(layout.Layout) + " " + std::to_string(layout.Fires));
        SetLayout({"-layout", layout.Layout});
        ASSERT_TRUE(HotKeys->RegisterHotKey(&Window, 1, MOD_CONTROL, layout.VirtualKey));
        ExpectKey(layout.Fires, layout.NotFires);
        EXPECT_TRUE(HotKeys->UnregisterHotKey(&Window, 1));
        SetLayout({"-layout", "us"});
    }
    EXPECT_TRUE(Log.empty());
}

TEST_F(HotKeysInLayouts, TheGrabFollowsALayoutSetAfterRegistering) {
    for (const RLayoutCase& layout : LayoutCases) {
        SCOPED_TRACE(std::string(layout.Layout) + " " + std::to_string(layout.Fires));
        ASSERT_TRUE(HotKeys->RegisterHotKey(&Window, 1, MOD_CONTROL, layout.VirtualKey));
        ChangeLayout({"-layout", layout.Layout});
        ExpectKey(layout.Fires, layout.NotFires);
        ChangeLayout({"-layout", "us"});
        EXPECT_TRUE(HotKeys->UnregisterHotKey(&Window, 1));
    }
    EXPECT_TRUE(Log.empty());
}

TEST_F(HotKeysInLayouts, WithTwoLayoutsOnlyTheActiveOnesKeyIsGrabbed) {
    // Z is on two keys of us,de, one in each layout; the first layout is the active one.
    SetLayout({"-layout", "us,de", "-option", "grp:alt_shift_toggle"});
    ASSERT_TRUE(HotKeys->RegisterHotKey(&Window, 1, MOD_CONTROL, 'Z'));
    ExpectKey(52, 29);
    // The comma is at 59 in both.
    ASSERT_TRUE(HotKeys->RegisterHotKey(&Window, 2, MOD_CONTROL, VkComma));
    ExpectKey(59, 60);
    SetLayout({"-layout", "us", "-option", ""});
    EXPECT_TRUE(Log.empty());
}

TEST_F(HotKeysInLayouts, TheSettingsFieldRecordsAKeyAsTheLayoutNamesIt) {
    struct RPress {
        const char* Layout;
        std::uint32_t Keycode; // evdev key codes, as setxkbmap sets them
        Qt::Key QtKey;         // what Qt reports for the press with Ctrl
        WrenVcl::TShortCut Recorded;
    };
    const RPress presses[] = {
        {"us", 10, Qt::Key_1, WrenVcl::scCtrl | '1'},
        {"fr", 10, Qt::Key_Ampersand, WrenVcl::scCtrl | '1'}, // "&" over "1"
        {"fr", 24, Qt::Key_A, WrenVcl::scCtrl | 'A'},         // where US has Q
        {"fr", 58, Qt::Key_Comma, WrenVcl::scCtrl | VkComma}, // where US has M
        {"de", 29, Qt::Key_Z, WrenVcl::scCtrl | 'Z'},         // where US has Y
    };
    WrenVcl::THotKey field;
    for (const RPress& press : presses) {
        SCOPED_TRACE(std::string(press.Layout) + " " + std::to_string(press.Keycode));
        SetLayout({"-layout", press.Layout});
        field.SetHotKey(WrenVcl::scNone);
        QKeyEvent event(QEvent::KeyPress, press.QtKey, Qt::ControlModifier, press.Keycode, 0,
                        ControlMask);
        QCoreApplication::sendEvent(&field, &event);
        EXPECT_EQ(field.HotKey(), press.Recorded);
    }
}
