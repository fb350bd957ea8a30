// The recall popup on X11: its global key over another program's window, typing to filter, the
// line it puts on the clipboard (which is not captured again and gives no beep), the search of
// every category, and the focus, which is back where it was once the popup closes.
#include "support_Snipcase.h"

#include <sstream>

using namespace E2E;

namespace {

class Recall : public TSnipcaseTest {
protected:
    // Beeps go to a file instead of nowhere, so that a beep shows.
    void SetUp() override {
        TSnipcaseTest::SetUp();
        WriteFile(Scratch + "/asound.conf", "pcm.!default {\n    type file\n    slave.pcm {\n"
                                            "        type null\n    }\n    file \"" +
                                                Beeps() + "\"\n    format \"raw\"\n}\n");
    }
    std::string Beeps() const { return Scratch + "/beeps.raw"; }
    // A beep reaches its file by the time the sound device is let go, two seconds after it.
    bool Beeped() const {
        return WaitUntil([&] { return FileExists(Beeps()) && !ReadFile(Beeps()).empty(); }, 4s);
    }

    // The visible windows whose caption is exactly Caption.
    std::string Windows(const std::string& Caption) {
        return RunToEnd({"xdotool", "search", "--onlyvisible", "--name", "^" + Caption + "$"},
                        Environment(), Scratch)
            .Output;
    }
    bool PopupShown() { return !Windows("Recall").empty(); }
    std::string FocusedWindow() {
        std::istringstream id(Client({"xdotool", "getwindowfocus"}));
        std::string window;
        id >> window;
        return window;
    }
    void Type(const std::string& Text) {
        Client({"xdotool", "type", "--delay", "60", Text});
        MarkAction();
    }
    std::string ClipboardText() { return Client({"xclip", "-selection", "clipboard", "-o"}); }

    // Starts the program over a pad of three captures and gives another program's window the
    // focus; returns that window.
    std::string StartOverAnotherWindow() {
        WriteIni("[MainForm]\r\n");
        pad = "[Main category]\r\n";
        StartProgram([&] { return ReadFile(File()) == pad; });
        for (const char* text : {"Apple pie", "banana split", "cherry"}) {
            Copy(text);
            pad += std::string(text) + "\r\n";
            ExpectFileBecomes(File(), pad, text);
        }
        Background({SNIPCASE_DRAG_SOURCE, File()}, "ready");
        std::string other;
        WaitUntil([&] {
            std::istringstream ids(
                RunToEnd({"xdotool", "search", "--onlyvisible", "--classname", "drag_source"},
                         Environment(), Scratch)
                    .Output);
            ids >> other;
            return !other.empty();
        });
        EXPECT_FALSE(other.empty()) << "the other program's window";
        Focus(other);
        return other;
    }
    // Opens the popup with the global key and waits for it.
    void OpenPopup() {
        Keys({"ctrl+shift+F9"});
        ASSERT_TRUE(WaitUntil([&] { return PopupShown(); })) << "no popup; program's errors:\n"
                                                             << ProgramErrors();
    }
    std::string File() const { return CategoryFile("Main category"); }
    std::string pad;
};

TEST_F(Recall, TheKeyOpensThePopupTypingFiltersAndEnterCopiesWithoutACapture) {
    const std::string other = StartOverAnotherWindow();
    OpenPopup();
    // "Apple pie" is a line of the pad already: were the copy taken for someone else's, the
    // duplicate rule would leave it out with a beep.
    Type("APP");
    Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] { return !PopupShown(); }));
    EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == "Apple pie"; }))
        << "the clipboard holds: " << ClipboardText();
    EXPECT_EQ(FocusedWindow(), other);

    Copy("after the recall");
    pad += "after the recall\r\n";
    ExpectFileBecomes(File(), pad, "the next copy, and nothing before it");
    EXPECT_FALSE(Beeped()) << "no duplicate beep for the recalled line";
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(File()), pad);
}

TEST_F(Recall, TabFindsALineOnlyAnotherCategoryHoldsAndEscapeGivesTheFocusBack) {
    const std::string other = StartOverAnotherWindow();
    WriteFile(CategoryFile("etc"), "older in etc\r\nonly in etc\r\n");
    OpenPopup();
    Type("only in");
    Keys({"Tab"});
    // The other files are searched beside the list, which is empty until they answer: Enter
    // takes nothing before then, and is pressed again.
    EXPECT_TRUE(WaitUntil([&] {
        if (PopupShown())
            Keys({"Return"});
        return ClipboardText() == "only in etc";
    })) << "the clipboard holds: "
        << ClipboardText();
    ASSERT_TRUE(WaitUntil([&] { return !PopupShown(); }));

    OpenPopup();
    Type("banana");
    Keys({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return !PopupShown(); }));
    EXPECT_EQ(FocusedWindow(), other);
    EXPECT_EQ(ClipboardText(), "only in etc") << "Escape copies nothing";
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(File()), pad) << "the category file gains nothing";
}

} // namespace
