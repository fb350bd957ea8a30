// This suite's entry: the xcb platform on the test command's display. Listing the tests needs no
// display; without one every test skips. The display's keyboard focus is shared by every test
// process on it, so this suite takes the lock the X11 suites take.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace {

class TNeedsXServer : public testing::Environment {
public:
    explicit TNeedsXServer(bool onDisplay) : FOnDisplay(onDisplay) {}
    void SetUp() override {
        if (!FOnDisplay)
            GTEST_SKIP() << "needs an X11 display (DISPLAY)";
    }

private:
    bool FOnDisplay;
};

} // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    const bool onDisplay = !listing && !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", onDisplay ? "xcb" : "offscreen");
    if (onDisplay) {
        const QByteArray path =
            "/tmp/snipcase-x11-" + qgetenv("DISPLAY").replace(':', '_').replace('/', '_') + ".lock";
        const int lock = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new TNeedsXServer(onDisplay));
    return RUN_ALL_TESTS();
}
