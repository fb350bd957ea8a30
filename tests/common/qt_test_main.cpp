// Entry point for test suites whose code needs a QApplication (widgets, clipboard, timers).
#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
    // Test discovery lists the tests without the suite's environment but with the test command's
    // display; listing needs no display, and the X11 platform would load libraries the sanitizers
    // find fault with, so it runs offscreen.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a display (test discovery, a machine without X) the suites still start: tests that
    // need one skip themselves.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
