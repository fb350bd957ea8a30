// The window's opacity as compositors see it: the property _NET_WM_WINDOW_OPACITY, whose value
// is the opacity scaled to 0xFFFFFFFF; an opaque window carries none.
#include "support_Snipcase.h"

#include <cstdint>

using namespace E2E;

namespace {

std::string OpacityProperty(std::uint64_t Alpha) {
    return "_NET_WM_WINDOW_OPACITY(CARDINAL) = " + std::to_string(Alpha * 0xFFFFFFFFu / 255) + "\n";
}

const std::string NoOpacity = "_NET_WM_WINDOW_OPACITY:  not found.\n";

class Opacity : public TSnipcaseTest {
protected:
    bool OpacityBecomes(const std::string& Expected) {
        return WaitUntil(
            [&] { return Property(MainWindow, "_NET_WM_WINDOW_OPACITY") == Expected; });
    }
};

TEST_F(Opacity, FollowsTheSpinOnceTheUserChangesIt) {
    StartProgram([&] { return FileExists(CategoryFile("etc")); });
    // At start the application's own setting holds, whatever the spin shows.
    EXPECT_TRUE(OpacityBecomes(OpacityProperty(250)));

    // The spin is the seventeenth stop of the focus chain on the Settings tab (the recall key's
    // field comes before it); typing replaces its value, which applies as soon as it is valid.
    Focus(MainWindow);
    Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab",
          "Tab", "Tab", "Tab", "Tab"});
    Client({"xdotool", "type", "--delay", "50", "120"});
    EXPECT_TRUE(OpacityBecomes(OpacityProperty(120)));
    Keys({"Up"}); // one step of 3
    EXPECT_TRUE(OpacityBecomes(OpacityProperty(123)));
    Keys({"ctrl+a"});
    Client({"xdotool", "type", "--delay", "50", "255"});
    EXPECT_TRUE(OpacityBecomes(NoOpacity)) << "alpha blending is off at 255";
    Keys({"Down"});
    EXPECT_TRUE(OpacityBecomes(OpacityProperty(252)));
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(IniValue(ReadFile(IniFile()), "MainForm", "spnOpacity"), "252");
}

TEST_F(Opacity, TheStoredSettingAppliesAtStart) {
    const struct {
        const char* Stored;
        std::string Property;
    } cases[] = {{"128", OpacityProperty(128)}, {"255", NoOpacity}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        WriteIni(std::string("[AppData Settings]\r\nOpacity=") + c.Stored + "\r\n");
        StartProgram([&] { return FileExists(CategoryFile("Main category")); });
        EXPECT_TRUE(OpacityBecomes(c.Property)) << Property(MainWindow, "_NET_WM_WINDOW_OPACITY");
        QuitProgram(TQuit::TermSignal);
    }
}

} // namespace
