// Locations reach the desktop's opener as one argument each: a stand-in xdg-open records them.
#include "Platform.DesktopShellLinux.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The suite puts a script named xdg-open first on PATH, so whatever the desktop shell launches as
// the opener only appends its arguments to a log beside the script and opens nothing.
class DesktopShellOpenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp fills in the trailing XXXXXX in place, which is why the pattern is a writable
        // array and not a string literal.
        char pattern[] = "/tmp/snipcase-open-XXXXXX";
        Folder = mkdtemp(pattern);
        fs::create_directory(Folder / "bin");
        const fs::path opener = Folder / "bin" / "xdg-open";
        // One line per argument, then an end mark, so that a test can wait for a whole call.
        std::ofstream(opener) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.log\"\n"
                                 "echo '<end>' >> \"$0.log\"\n";
        // owner_all includes the execute bit; without it the script could not be run as the opener
        // found on PATH.
        fs::permissions(opener, fs::perms::owner_all);
        Log = opener.string() + ".log";
        const char* path = std::getenv("PATH");
        // Putting the folder in front makes the recording script win over any installed xdg-open;
        // when PATH is unset, the folder is followed only by a colon.
        setenv("PATH", ((Folder / "bin").string() + ":" + (path ? path : "")).c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(Folder); }

    void SetUp() override {
        const char* display = std::getenv("SNIPCASE_TEST_DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "needs the test X display (SNIPCASE_TEST_DISPLAY)";
        // Each test starts with no log, so a call left over from an earlier test cannot be
        // mistaken for its own.
        fs::remove(Log);
    }

    // The arguments of the next call of the opener (waits generously for it to run).
    static std::vector<std::string> NextCall() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(Log);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) {
                // Only a call that has reached its end mark counts; a log still being written is
                // read again on the next round. Deleting the log leaves room for the next call
                // alone.
                if (line == "<end>") {
                    fs::remove(Log);
                    return lines;
                }
                lines.push_back(line);
            }
            // Between polls the Qt event loop gets a turn, and then 20 ms pass.
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        // A timeout gives a list that matches no expected call, so the test fails with "<no call>"
        // in its output instead of hanging.
        return {"<no call>"};
    }

    static inline fs::path Folder;
    static inline std::string Log;
};

TEST_F(DesktopShellOpenTest, AddressesArePassedAsOneEncodedArgument) {
    WrenPlatform::TLinuxDesktopShell shell;
    // The space becomes %20, the existing %22 is kept as it is, and everything after the semicolon
    // stays inside the same single argument.
    ASSERT_TRUE(shell.OpenUrl(u"https://example.org/find?q=%22a b%22;rm -rf ~"));
    EXPECT_EQ(NextCall(),
              std::vector<std::string>{"https://example.org/find?q=%22a%20b%22;rm%20-rf%20~"});
    ASSERT_TRUE(shell.OpenUrl(u"www.example.org"));
    EXPECT_EQ(NextCall(), std::vector<std::string>{"http://www.example.org"});
    // An empty location is refused with false.
    EXPECT_FALSE(shell.OpenUrl(u""));
}

TEST_F(DesktopShellOpenTest, DocumentsAndFoldersAreOpenedAsFileAddresses) {
    WrenPlatform::TLinuxDesktopShell shell;
    ASSERT_TRUE(shell.OpenUrl((Folder / "a doc.txt").u16string()));
    EXPECT_EQ(NextCall(), std::vector<std::string>{"file://" + Folder.string() + "/a%20doc.txt"});
    ASSERT_TRUE(shell.OpenFolder((Folder / "bin").u16string() + u"/"));
    EXPECT_EQ(NextCall(), std::vector<std::string>{"file://" + Folder.string() + "/bin/"});
}

} // namespace
