// Damaged storage, as the whole program meets it: a list file that is a folder at start-up, and
// a category file that cannot be written when the program is told to end.
#include "support_Snipcase.h"

#include <filesystem>
#include <sstream>

using namespace E2E;

namespace {

class BrokenStorage : public TSnipcaseTest {
protected:
    // The first visible window whose caption is exactly Caption, waiting for it.
    std::string FindWindow(const std::string& Caption) {
        std::string window;
        WaitUntil([&] {
            RRun run =
                RunToEnd({"xdotool", "search", "--onlyvisible", "--name", "^" + Caption + "$"},
                         Environment(), Scratch);
            std::istringstream ids(run.Output);
            ids >> window;
            return !window.empty();
        });
        return window;
    }
    // Presses Return in the error box that is up.
    void DismissErrorBox() {
        const std::string box = FindWindow("Wren Snipcase - Error");
        ASSERT_FALSE(box.empty()) << "no error box; program's errors:\n" << ProgramErrors();
        Focus(box);
        Keys({"Return"});
    }
    // The recovery files in the settings folder.
    std::vector<std::string> RecoveryFiles() const {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(SettingsFolder(), error))
            if (entry.path().filename().string().find(" (unsaved ") != std::string::npos)
                files.push_back(entry.path().string());
        return files;
    }
};

TEST_F(BrokenStorage, AListFileThatIsAFolderIsReportedAndCapturesGoOn) {
    std::filesystem::create_directories(CategoriesFolder() + "Categories.list");
    Copy("at start");
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return ReadFile(file) == "at start\r\n"; });
    // The box is still up, and the program captures all the same.
    ASSERT_FALSE(FindWindow("Wren Snipcase - Error").empty());
    Copy("while the box is up");
    ExpectFileBecomes(file, "at start\r\nwhile the box is up\r\n", "capture with a broken list");
    DismissErrorBox();
    Copy("after the box");
    ExpectFileBecomes(file, "at start\r\nwhile the box is up\r\nafter the box\r\n",
                      "capture after the box");
    QuitProgram(TQuit::TermSignal);
    EXPECT_TRUE(std::filesystem::is_directory(CategoriesFolder() + "Categories.list"));
}

TEST_F(BrokenStorage, TerminatedWithAPadItCannotSaveItKeepsItAndTheNextStartSaysWhere) {
    Copy("one");
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return ReadFile(file) == "one\r\n"; });
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    Copy("two");
    DismissErrorBox(); // the capture's save failed
    QuitProgram(TQuit::TermSignal);

    const std::vector<std::string> kept = RecoveryFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(
        std::filesystem::path(kept[0]).filename().string().rfind("Main category (unsaved ", 0), 0u)
        << kept[0];
    EXPECT_EQ(ReadFile(kept[0]), "one\r\ntwo\r\n");
    EXPECT_EQ(IniValue(ReadFile(IniFile()), "Unsaved pad", "RecoveryFile"), kept[0]);

    // The next start names the file: the log window comes up with it.
    std::filesystem::remove(file);
    StartProgram();
    EXPECT_FALSE(FindWindow("Log").empty()) << ProgramErrors();
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(IniValue(ReadFile(IniFile()), "Unsaved pad", "RecoveryFile"), "");
}

} // namespace
