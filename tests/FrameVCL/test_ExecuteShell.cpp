/*
 * Tests for the helpers that hand URLs, folders and files to the desktop shell. A fake shell
 * records each call as a request kind with its argument, and its DesktopAnswers and
 * FileManagerAnswers flags make it refuse. A fake message box catches the errors shown to the
 * user. Both fakes are installed for each test, and each test runs in a temporary folder that
 * holds pad.txt.
 */
#include "Platform.DesktopShellFake.h"
#include "Platform.MessageBoxFake.h"
#include "WrenCore.Errors.h"
#include "WrenVcl.Common.ExecuteShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace WrenVcl;
using TCall = WrenPlatform::TFakeDesktopShell::RCall;
using TRequest = WrenPlatform::TFakeDesktopShell::TRequest;

class ExecuteShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/snipcase-exec-XXXXXX";
        Folder = mkdtemp(pattern);
        std::ofstream(Folder / "pad.txt") << "x";
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Folder;
    WrenPlatform::TFakeDesktopShell Desktop;
    WrenPlatform::TScopedService<WrenPlatform::IDesktopShell> DesktopGuard{
        WrenPlatform::DesktopShellService(), Desktop};
    WrenPlatform::TFakeMessageBoxService Boxes;
    WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService> BoxGuard{
        WrenPlatform::MessageBoxService(), Boxes};
};

// Empty text makes no call. Double quotes become %22 and the rest of the URL is left as is. When
// the desktop refuses, no box is shown.
TEST_F(ExecuteShellTest, ExecuteURLEncodesQuotesAndIgnoresEmptyText) {
    ExecuteURL(u"");
    EXPECT_TRUE(Desktop.Calls.empty());
    ExecuteURL(u"https://example.org/?q=\"a\"");
    EXPECT_EQ(Desktop.Calls,
              (std::vector<TCall>{{TRequest::OpenUrl, u"https://example.org/?q=%22a%22"}}));
    Desktop.DesktopAnswers = false; // a refusal is not reported
    ExecuteURL(u"https://example.org/");
    EXPECT_TRUE(Boxes.Shown.empty());
}

// An empty name does nothing at all. A missing folder makes no shell call and shows a box naming
// the path on a second line.
TEST_F(ExecuteShellTest, ExecuteExplorerOpensExistingFoldersOnly) {
    ExecuteExplorer(u"");
    EXPECT_TRUE(Desktop.Calls.empty());
    EXPECT_TRUE(Boxes.Shown.empty());
    ExecuteExplorer((Folder / "missing").u16string());
    EXPECT_TRUE(Desktop.Calls.empty());
    EXPECT_EQ(Boxes.Last().Text, u"Folder does not exist:\r\n" + (Folder / "missing").u16string());
    ExecuteExplorer(Folder.u16string());
    EXPECT_EQ(Desktop.Calls, (std::vector<TCall>{{TRequest::OpenFolder, Folder.u16string()}}));
}

// The file manager is asked to show the file first. When it refuses, the file's folder with a
// trailing "/" is opened instead and the result is still true. Only when that fails too is the
// result false.
TEST_F(ExecuteShellTest, ExecuteExplorerSelectShowsTheFileOrFallsBackToItsFolder) {
    const std::u16string file = (Folder / "pad.txt").u16string();
    EXPECT_TRUE(ExecuteExplorerSelect(file));
    EXPECT_EQ(Desktop.Calls, (std::vector<TCall>{{TRequest::ShowFile, file}}));

    Desktop.Calls.clear();
    Desktop.FileManagerAnswers = false;
    EXPECT_TRUE(ExecuteExplorerSelect(file));
    EXPECT_EQ(Desktop.Calls,
              (std::vector<TCall>{{TRequest::ShowFile, file},
                                  {TRequest::OpenFolder, Folder.u16string() + u"/"}}));
    Desktop.DesktopAnswers = false;
    EXPECT_FALSE(ExecuteExplorerSelect(file));
}

// A relative name is turned into a full path against the current directory. The directory is
// restored right after the call so it does not stay inside the folder TearDown removes.
TEST_F(ExecuteShellTest, ExecuteExplorerSelectGivesTheFileManagerAFullPath) {
    const fs::path saved = fs::current_path();
    fs::current_path(Folder);
    EXPECT_TRUE(ExecuteExplorerSelect(u"./pad.txt"));
    fs::current_path(saved);
    EXPECT_EQ(Desktop.Calls,
              (std::vector<TCall>{{TRequest::ShowFile, (Folder / "pad.txt").u16string()}}));
}

// A missing file, a folder and an empty name each throw EFileError naming the input, and none of
// them reaches the shell.
TEST_F(ExecuteShellTest, ExecuteExplorerSelectRaisesForAMissingFile) {
    for (const std::u16string& name :
         {(Folder / "missing.txt").u16string(), Folder.u16string(), std::u16string()}) {
        try {
            ExecuteExplorerSelect(name);
            ADD_FAILURE() << "no exception";
        } catch (const WrenCore::EFileError& error) {
            EXPECT_EQ(error.Message(), u"ExecuteExplorerSelect: file not found: " + name);
        }
    }
    EXPECT_TRUE(Desktop.Calls.empty());
}

} // namespace
