// Minimising, with and without a notification area on the desktop. Xvfb runs no window manager,
// so the iconify agent stands in for the part of one that minimises windows.
#include "support_Snipcase.h"

#include <cstdlib>
#include <map>
#include <sstream>

using namespace E2E;

namespace {

class Minimising : public TSnipcaseTest {
protected:
    void SetUp() override {
        TSnipcaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Background({SNIPCASE_ICONIFY_AGENT}, "ready");
    }

    // The program's visible windows other than its main window: its tray icon, docked.
    std::vector<std::string> TrayIconWindows() {
        const std::string ids =
            RunToEnd({"xdotool", "search", "--onlyvisible", "--class", "snipcase"}, Environment(),
                     Scratch)
                .Output;
        std::istringstream in(ids);
        std::vector<std::string> windows;
        for (std::string id; in >> id;)
            if (id != MainWindow)
                windows.push_back(id);
        return windows;
    }

    void Minimise() { Client({"xdotool", "windowminimize", MainWindow}); }

    // A notification area at the top right of the screen.
    void StartTray() {
        Background({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                    "--height", "32", "--transparent", "false"});
        ASSERT_TRUE(WaitUntil([&] {
            return !RunToEnd({"xdotool", "search", "--class", "trayer"}, Environment(), Scratch)
                        .Output.empty();
        }));
    }

    // Minimises to the tray and returns the icon's window.
    std::string MinimiseToTray() {
        Minimise();
        std::vector<std::string> icons;
        EXPECT_TRUE(WaitUntil([&] {
            icons = TrayIconWindows();
            return !icons.empty() && WmState(MainWindow) == "Withdrawn";
        }));
        return icons.empty() ? std::string() : icons[0];
    }

    // Clicks Button on the middle of Window.
    void ClickOn(const std::string& Window, const std::string& Button) {
        std::istringstream shell(Client({"xdotool", "getwindowgeometry", "--shell", Window}));
        std::map<std::string, int> geometry; // X, Y, WIDTH, HEIGHT
        for (std::string line; std::getline(shell, line);)
            if (const std::size_t equals = line.find('='); equals != std::string::npos)
                geometry[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        ASSERT_GT(geometry["WIDTH"], 0);
        Client({"xdotool", "mousemove", std::to_string(geometry["X"] + geometry["WIDTH"] / 2),
                std::to_string(geometry["Y"] + geometry["HEIGHT"] / 2), "click", Button});
    }

    // Opens the icon's menu with a right click and picks its Item-th entry (from 1, separators
    // not counted) with the keyboard.
    void PickFromTrayMenu(const std::string& Icon, int Item) {
        const std::size_t before = TrayIconWindows().size();
        // An icon made a moment ago may not sit where trayer finally places it yet: a click that
        // opened nothing is given again.
        bool opened = false;
        for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
            ClickOn(Icon, "3");
            opened = WaitUntil([&] { return TrayIconWindows().size() > before; }, 4s);
        }
        ASSERT_TRUE(opened) << "the menu did not open";
        std::vector<std::string> keys(static_cast<std::size_t>(Item), "Down");
        keys.push_back("Return");
        Keys(keys);
    }
};

TEST_F(Minimising, HidesTheWindowInTheNotificationAreaAndAClickOnTheIconBringsItBack) {
    if (!InPath("trayer"))
        GTEST_SKIP() << "trayer is not installed";
    Background({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                "32", "--transparent", "false"});
    ASSERT_TRUE(WaitUntil([&] {
        return !RunToEnd({"xdotool", "search", "--class", "trayer"}, Environment(), Scratch)
                    .Output.empty();
    }));
    StartProgram([&] { return FileExists(CategoryFile("etc")); });
    EXPECT_TRUE(TrayIconWindows().empty()) << "no icon before minimising";

    Minimise();
    std::vector<std::string> icons;
    ASSERT_TRUE(WaitUntil([&] {
        icons = TrayIconWindows();
        return !icons.empty() && WmState(MainWindow) == "Withdrawn";
    })) << "window: "
        << MapState(MainWindow) << " " << WmState(MainWindow);
    EXPECT_EQ(MapState(MainWindow), "IsUnMapped");

    // A click on the icon, where trayer shows it.
    ClickOn(icons[0], "1");
    EXPECT_TRUE(WaitUntil([&] {
        return MapState(MainWindow) == "IsViewable" && TrayIconWindows().empty();
    })) << MapState(MainWindow);
    EXPECT_EQ(WmState(MainWindow), "Normal");
    QuitProgram(TQuit::FileExit);
}

TEST_F(Minimising, TheIconsMenuCopiesThePadWithoutCapturingItShowsTheWindowAndExits) {
    if (!InPath("trayer"))
        GTEST_SKIP() << "trayer is not installed";
    StartTray();
    StartProgram([&] { return FileExists(CategoryFile("etc")); });
    // A pad of several lines: captured, its copy would hold a line break, which no line of the
    // pad equals, so it would be added again.
    Copy("one");
    ExpectFileBecomes(CategoryFile("Main category"), "one\r\n", "first capture");
    Copy("two");
    ExpectFileBecomes(CategoryFile("Main category"), "one\r\ntwo\r\n", "second capture");
    const std::string icon = MinimiseToTray();
    ASSERT_FALSE(icon.empty());

    // Copy collected text: the pad goes to the clipboard and is not captured back into it; the
    // next text copied is captured after it as usual.
    PickFromTrayMenu(icon, 3);
    std::string clipboard;
    EXPECT_TRUE(WaitUntil([&] {
        clipboard =
            RunToEnd({"xclip", "-o", "-selection", "clipboard"}, Environment(), Scratch).Output;
        // The pad's text, with the line breaks of X11 programs.
        return clipboard == "one\ntwo\n";
    })) << clipboard;
    Copy("three");
    ExpectFileBecomes(CategoryFile("Main category"), "one\r\ntwo\r\nthree\r\n", "capture after it");

    // Show window.
    PickFromTrayMenu(icon, 1);
    ASSERT_TRUE(WaitUntil([&] { return MapState(MainWindow) == "IsViewable"; }));

    // Exit, from the tray.
    const std::string again = MinimiseToTray();
    ASSERT_FALSE(again.empty());
    PickFromTrayMenu(again, 5);
    const std::optional<int> code = Program->Wait(60s);
    ASSERT_TRUE(code.has_value()) << "the program did not end:\n" << ProgramErrors();
    EXPECT_EQ(*code, 0) << ProgramErrors();
    EXPECT_EQ(ReadFile(CategoryFile("Main category")), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(Minimising, WithoutANotificationAreaTheWindowStaysMinimised) {
    StartProgram([&] { return FileExists(CategoryFile("etc")); });
    Minimise();
    ASSERT_TRUE(WaitUntil([&] { return WmState(MainWindow) == "Iconic"; }));
    // A copy handled after the minimising shows that the program has had its say about it.
    Copy("copied while minimised");
    ExpectFileBecomes(CategoryFile("Main category"), "copied while minimised\r\n",
                      "capture while minimised");
    EXPECT_EQ(WmState(MainWindow), "Iconic") << "not withdrawn from the taskbar";
    EXPECT_TRUE(TrayIconWindows().empty());
    QuitProgram(TQuit::TermSignal);
}

} // namespace
