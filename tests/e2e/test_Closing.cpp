// Ending the program, from its menu or by a termination signal, and starting it again.
#include "support_Snipcase.h"

#include <filesystem>
#include <thread>

using namespace E2E;

namespace {

class Closing : public TSnipcaseTest, public testing::WithParamInterface<TQuit> {};

TEST_P(Closing, SavesPadSeparatorAndSettingsAndTheNextStartRestoresThem) {
    WriteFile(SeparatorFile(), " ~~");
    Copy("kept text");
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return ReadFile(file) == "kept text ~~\r\n"; });

    // The user moves and sizes the window and unticks "Auto monitor clipboard at start up" (the
    // second stop of the keyboard's focus chain; the tab bar is the first).
    Client({"xdotool", "windowmove", "--sync", MainWindow, "40", "60"});
    Client({"xdotool", "windowsize", "--sync", MainWindow, "700", "620"});
    Focus(MainWindow);
    Keys({"Tab", "Tab", "space"});
    QuitProgram(GetParam());

    const std::string ini = ReadFile(IniFile());
    EXPECT_EQ(IniValue(ini, "MainForm", "Left"), "40") << ini;
    EXPECT_EQ(IniValue(ini, "MainForm", "Top"), "60");
    EXPECT_EQ(IniValue(ini, "MainForm", "Width"), "700");
    EXPECT_EQ(IniValue(ini, "MainForm", "Height"), "620");
    EXPECT_EQ(IniValue(ini, "MainForm", "chkAutoMonitor"), "0");
    EXPECT_EQ(ReadFile(SeparatorFile()), " ~~");
    EXPECT_EQ(ReadFile(file), "kept text ~~\r\n");

    // Second start: the categories list found is applied as it is, not written again (a sync
    // engine would carry the rewrite to every machine).
    Copy("waiting on the clipboard");
    const std::string list = CategoriesFolder() + "Categories.list";
    const auto listWritten = std::filesystem::last_write_time(list);
    StartProgram();
    EXPECT_EQ(RunToEnd({"xdotool", "getwindowgeometry", MainWindow}, Environment(), Scratch).Output,
              "Window " + MainWindow + "\n  Position: 40,60 (screen: 0)\n  Geometry: 700x620\n");
    // Monitoring did not start by itself: the hot key starts it, which captures the clipboard's
    // text after the pad loaded from the file, with the separator read back.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(std::filesystem::last_write_time(list), listWritten);
    Keys({"ctrl+F9"});
    ExpectFileBecomes(file, "kept text ~~\r\nwaiting on the clipboard ~~\r\n", "start by hot key");
    Copy("copied after");
    ExpectFileBecomes(file, "kept text ~~\r\nwaiting on the clipboard ~~\r\ncopied after ~~\r\n",
                      "capture after a restart");
    QuitProgram(GetParam());
    EXPECT_EQ(IniValue(ReadFile(IniFile()), "MainForm", "chkAutoMonitor"), "0");
}

INSTANTIATE_TEST_SUITE_P(, Closing, testing::Values(TQuit::FileExit, TQuit::TermSignal),
                         [](const testing::TestParamInfo<TQuit>& caseInfo) {
                             return caseInfo.param == TQuit::FileExit ? "FileExit" : "TermSignal";
                         });

} // namespace
