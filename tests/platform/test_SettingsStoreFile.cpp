/*
 * Tests TFileSettingsStore, which keeps settings in one text file. Writes create missing folders,
 * leave only the store and a ".lock" file beside it, and a value is later read back through a
 * fresh store. A read of a missing store creates nothing, and a key that cannot be used or opened
 * makes WriteString return false. A write that fails half-way throws EFileError and leaves the old
 * file untouched. DefaultFilePath is built from XDG_CONFIG_HOME when that is absolute, and from
 * HOME otherwise.
 */
#include "Platform.SettingsStoreFile.h"

#include "WrenCore.Errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using WrenPlatform::TFileSettingsStore;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SettingsStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array; each test
        // gets a new folder, and TearDown removes it.
        char pattern[] = "/tmp/snipcase-store-XXXXXX";
        Folder = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(Folder); }
    fs::path Folder;
};

TEST_F(SettingsStoreFileTest, WritesCreateFolderAndFileAndReadBack) {
    const fs::path file = Folder / "deep" / "Wren" / "Registry.ini";
    TFileSettingsStore store(file.string());
    ASSERT_TRUE(store.WriteString(u"HKEY_CURRENT_USER\\Software\\A", u"Name", u"value \"1\""));
    // Names differing only in case are one value: this write replaces it but keeps the first
    // spelling "Name", as the file text below shows.
    ASSERT_TRUE(store.WriteString(u"HKEY_CURRENT_USER\\Software\\A", u"name", u"value 2"));
    EXPECT_EQ(
        TFileSettingsStore(file.string()).ReadString(u"HKEY_CURRENT_USER\\Software\\A", u"NAME"),
        u"value 2");
    EXPECT_EQ(ReadText(file), "[HKEY_CURRENT_USER\\Software\\A]\n\"Name\"=\"value 2\"\n");
    // Only the store and its lock file: no temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        names.push_back(entry.path().filename().string());
    // The names are sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Registry.ini", "Registry.ini.lock"}));
}

TEST_F(SettingsStoreFileTest, ReadingAMissingStoreCreatesNothing) {
    const fs::path file = Folder / "Wren" / "Registry.ini";
    TFileSettingsStore store(file.string());
    EXPECT_FALSE(store.ReadString(u"HKEY_CURRENT_USER\\X", u"v"));
    EXPECT_FALSE(fs::exists(Folder / "Wren"));
}

TEST_F(SettingsStoreFileTest, AKeyThatCannotBeOpenedWritesNothing) {
    // A regular file where a folder is needed makes folder creation fail, and WriteString reports
    // that by returning false instead of throwing.
    std::ofstream(Folder / "blocker") << "a file where the folder should be";
    TFileSettingsStore blocked((Folder / "blocker" / "Registry.ini").string());
    EXPECT_FALSE(blocked.WriteString(u"HKEY_CURRENT_USER\\X", u"v", u"1"));

    TFileSettingsStore store((Folder / "Registry.ini").string());
    // A key path with a line break is refused before any file is created.
    EXPECT_FALSE(store.WriteString(u"HKEY_CURRENT_USER\\bad\nkey", u"v", u"1"));
    EXPECT_FALSE(fs::exists(Folder / "Registry.ini"));
    EXPECT_FALSE(TFileSettingsStore("").WriteString(u"HKEY_CURRENT_USER\\X", u"v", u"1"));
}

TEST_F(SettingsStoreFileTest, AFailedWriteRaisesAndKeepsTheOldValues) {
    const fs::path file = Folder / "Registry.ini";
    TFileSettingsStore store(file.string());
    ASSERT_TRUE(store.WriteString(u"HKEY_CURRENT_USER\\X", u"v", u"old"));
    const std::string before = ReadText(file);

    // A file size limit makes the write of the new text fail half-way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going past the limit makes the write fail with EFBIG instead of ending
    // the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Sixteen bytes is far less than the new text, which holds 200 characters of value alone.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    bool raised = false;
    try {
        store.WriteString(u"HKEY_CURRENT_USER\\X", u"v", std::u16string(200, u'n'));
    } catch (const WrenCore::EFileError& error) {
        raised = true;
        EXPECT_EQ(error.Code(), EFBIG);
        // rfind with position 0 returns 0 only if the message begins with this text.
        EXPECT_EQ(error.Message().rfind(u"Cannot write the settings file ", 0), 0u);
    }
    // The limit and the handler are put back before the checks below, so the rest of the run
    // writes files normally.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(store.ReadString(u"HKEY_CURRENT_USER\\X", u"v"), u"old");
    // Two entries, the store and its lock file, show that the failed write left no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2);
}

TEST(SettingsStoreDefaultPathTest, FollowsTheXdgConfigFolder) {
    // The old values are copied into strings, since setenv may invalidate the pointers that getenv
    // returned.
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string restoreXdg = savedXdg ? savedXdg : "";
    const char* savedHome = std::getenv("HOME");
    const std::string restoreHome = savedHome ? savedHome : "";

    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/cfg/", 1);
    EXPECT_EQ(TFileSettingsStore::DefaultFilePath(), "/cfg/Wren/Registry.ini");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(TFileSettingsStore::DefaultFilePath(), "/home/someone/.config/Wren/Registry.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TFileSettingsStore::DefaultFilePath(), "/home/someone/.config/Wren/Registry.ini");

    // XDG_CONFIG_HOME is already unset at this point, so it only needs to be set back when it had
    // a value before.
    if (savedXdg)
        setenv("XDG_CONFIG_HOME", restoreXdg.c_str(), 1);
    if (savedHome)
        setenv("HOME", restoreHome.c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace
