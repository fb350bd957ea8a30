// The first start of the program for a user who never ran it.
#include "support_Snipcase.h"

#include <cstdlib>

using namespace E2E;

namespace {

using FirstRun = TSnipcaseTest;

TEST_F(FirstRun, CreatesTheCategoriesAndCapturesTheClipboardItFinds) {
    Copy("copied before the start");
    // Monitoring starts by itself: the welcome text goes and the clipboard's text is captured.
    StartProgram(
        [&] { return ReadFile(CategoryFile("Main category")) == "copied before the start\r\n"; });
    for (const char* name : {"Category 2", "Category 3", "etc"})
        EXPECT_EQ(ReadFile(CategoryFile(name)), "[" + std::string(name) + "]\r\n") << name;
    EXPECT_EQ(ReadFile(CategoriesFolder() + "Categories.list"),
              "Main category\r\nCategory 2\r\nCategory 3\r\netc\r\n");
    EXPECT_FALSE(FileExists(BackupFile())) << "no backup unless asked for";
    // The registry values of the first run name the settings folder.
    EXPECT_NE(ReadFile(Config + "/Wren/Registry.ini").find(SettingsFolder()), std::string::npos)
        << ReadFile(Config + "/Wren/Registry.ini");

    // A picture of the window as the user sees it, kept beside the tests. The window may be
    // mapped before it is painted: it must show more than one colour soon.
    if (InPath("import") && InPath("identify")) {
        const std::string picture =
            std::string(SNIPCASE_E2E_OUTPUT_DIR) + "/snipcase-main-window.png";
        int colours = 0;
        WaitUntil([&] {
            Client({"import", "-window", MainWindow, picture});
            colours = std::atoi(Client({"identify", "-format", "%k", picture}).c_str());
            return colours > 1;
        });
        EXPECT_GT(colours, 1) << "the window is blank: " << picture;
    }

    QuitProgram(TQuit::FileExit);
    const std::string ini = ReadFile(IniFile());
    EXPECT_EQ(IniValue(ini, "MainForm", "PageControl"), "2") << "the Settings tab is in front";
    EXPECT_EQ(IniValue(ini, "MainForm", "chkAutoMonitor"), "1");
    EXPECT_EQ(ReadFile(SeparatorFile()), "");
}

TEST_F(FirstRun, AnEmptyClipboardAddsNoLineAndNothingLandsOnTheDesktop) {
    // Nothing on the clipboard of this X server: starting to monitor captures nothing, so the
    // first copy is the file's first line.
    StartProgram([&] { return FileExists(CategoryFile("etc")); });
    Copy("first copy");
    ExpectFileBecomes(CategoryFile("Main category"), "first copy\r\n", "first copy");
    QuitProgram(TQuit::FileExit);
    EXPECT_FALSE(FileExists(Home + "/Desktop/snipcase.desktop"))
        << "no launcher on the desktop unasked";
}

} // namespace
