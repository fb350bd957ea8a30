// Entry point for test suites whose code needs a QApplication (widgets, clipboard, timers).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Without a display (test discovery, a machine without X) the suites still start: tests that
    // need one skip themselves.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
