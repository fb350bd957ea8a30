// The pad as a user types in it while captures arrive, with real key presses on the X server,
// and under a screen reader listening on the accessibility bus.
#include "support_Snipcase.h"

#include <string>

using namespace E2E;

namespace {

class PadView : public TSnipcaseTest {
protected:
    // The pad in front with the keyboard focus: Escape from the find bar gives it back to the
    // pad.
    void FocusThePad() {
        Focus(MainWindow);
        Keys({"ctrl+f", "Escape"});
    }
    void Type(const std::string& Text) {
        Client({"xdotool", "type", "--delay", "50", Text});
        MarkAction();
    }
    bool FileHolds(const std::string& File, const std::string& Part) const {
        return ReadFile(File).find(Part) != std::string::npos;
    }
    TEnvironment Environment() const override {
        TEnvironment environment = TSnipcaseTest::Environment();
        if (!SessionBus.empty())
            environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + SessionBus);
        return environment;
    }
    std::string SessionBus;
};

TEST_F(PadView, TypingAndCapturesLoseNothingOfEachOther) {
    WriteIni("[MainForm]\r\nPageControl=0\r\n");
    const std::string file = CategoryFile("Main category");
    WriteFile(file, "old\r\n");
    StartProgram();
    FocusThePad();
    Keys({"ctrl+End"});
    Type("note");
    Copy("CAP");
    ASSERT_TRUE(WaitUntil([&] { return FileHolds(file, "CAP"); })) << ReadFile(file);
    // Typing goes on in the row the user was typing in, not in the captured line.
    Type("more");
    Keys({"ctrl+s"});
    ASSERT_TRUE(WaitUntil([&] { return FileHolds(file, "notemore"); })) << ReadFile(file);
    EXPECT_TRUE(FileHolds(file, "notemore\r\nCAP")) << ReadFile(file);

    // A selection of that row does not take in the capture that arrives meanwhile.
    Keys({"Home", "shift+End"});
    Copy("SECOND");
    ASSERT_TRUE(WaitUntil([&] { return FileHolds(file, "SECOND"); })) << ReadFile(file);
    Keys({"Delete", "ctrl+s"});
    ASSERT_TRUE(WaitUntil([&] { return !FileHolds(file, "notemore"); })) << ReadFile(file);
    EXPECT_TRUE(FileHolds(file, "\r\nCAP")) << ReadFile(file);
    EXPECT_TRUE(FileHolds(file, "SECOND")) << ReadFile(file);

    // Tab types a tab and the pad keeps the focus: what follows is typed too.
    Keys({"ctrl+End", "Tab"});
    Type("tabbed");
    Keys({"ctrl+s"});
    EXPECT_TRUE(WaitUntil([&] { return FileHolds(file, "\ttabbed"); })) << ReadFile(file);
    QuitProgram(TQuit::FileExit);
}

// With a screen reader registered for text changes, the program starts on a pad of a million
// lines, takes typing and captures, and saves them; the reader hears of the typing.
TEST_F(PadView, AScreenReaderListeningGetsTheChangesAndThePadStaysWhole) {
    SessionBus = "unix:path=" + Scratch + "/session-bus";
    Background(
        {"dbus-daemon", "--session", "--nofork", "--print-address", "--address=" + SessionBus},
        "unix:");
    Background({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    TChild& listener = Background({SNIPCASE_ATSPI_LISTENER}, "ready");
    ASSERT_TRUE(listener.Running());
    const std::string heard = Scratch + "/background-2.txt";

    WriteIni("[MainForm]\r\nPageControl=0\r\n");
    const std::string file = CategoryFile("Main category");
    std::string pad;
    pad.reserve(16u << 20);
    for (int i = 0; i < 1000000; ++i)
        pad += "line " + std::to_string(i) + "\r\n";
    WriteFile(file, pad);
    StartProgram();
    FocusThePad();
    Keys({"ctrl+End"});
    Type("note");
    Copy("CAP");
    ASSERT_TRUE(WaitUntil([&] { return FileHolds(file, "CAP"); }, 120s));
    Type("more");
    Keys({"ctrl+s"});
    ASSERT_TRUE(WaitUntil([&] { return FileHolds(file, "notemore"); }, 120s));
    EXPECT_TRUE(Program->Running());
    const std::string saved = ReadFile(file);
    EXPECT_TRUE(saved.starts_with(pad)) << "the million lines stay as they were";
    EXPECT_TRUE(saved.find("notemore\r\nCAP", pad.size()) != std::string::npos)
        << saved.substr(pad.size());
    EXPECT_TRUE(WaitUntil([&] { return FileHolds(heard, "text-changed insert"); }))
        << ReadFile(heard);
    QuitProgram(TQuit::FileExit);
}

} // namespace
