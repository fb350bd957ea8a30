// Files dragged from another program (here a file manager's kind of drag) onto the pad.
#include "support_Snipcase.h"

#include <string>
#include <thread>

using namespace E2E;

namespace {

using Drop = TSnipcaseTest;

TEST_F(Drop, AFileDraggedOntoThePadIsLoadedNotPastedAsItsAddress) {
    // The Main tab in front, where the pad is.
    WriteIni("[MainForm]\r\nPageControl=0\r\n");
    const std::string dropped = Scratch + "/dropped notes.txt";
    WriteFile(dropped, "line from the file\r\n");
    const std::string file = CategoryFile("Main category");
    Copy("on the clipboard");
    StartProgram([&] { return ReadFile(file).ends_with("on the clipboard\r\n"); });
    // Out of the way of the drag source's window at the top left; no window manager moves it.
    Client({"xdotool", "windowmove", "--sync", MainWindow, "200", "0"});
    Client({"xdotool", "windowsize", "--sync", MainWindow, "600", "600"});
    std::this_thread::sleep_for(500ms);

    Background({SNIPCASE_DRAG_SOURCE, dropped}, "ready");
    // Press on the source, move in steps onto the right part of the Main tab (the pad), let go.
    Client({"xdotool", "mousemove", "--sync", "40", "40"});
    std::this_thread::sleep_for(300ms);
    Client({"xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(300ms);
    for (const char* x : {"60", "150", "300", "450", "600", "620"}) {
        Client({"xdotool", "mousemove", x, "300"});
        std::this_thread::sleep_for(150ms);
    }
    Client({"xdotool", "mouseup", "1"});

    // The pad now holds the file, whose path is the caption; the next capture follows it.
    EXPECT_TRUE(WaitUntil([&] {
        return Property(MainWindow, "_NET_WM_NAME").find(dropped) != std::string::npos;
    })) << Property(MainWindow, "_NET_WM_NAME");
    Copy("after the drop");
    ExpectFileBecomes(file, "line from the file\r\nafter the drop\r\n", "capture after a drop");
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), "line from the file\r\nafter the drop\r\n");
}

} // namespace
