/*
 * Tests the registry helpers against a settings store kept in an INI file inside a temporary
 * folder. Values written under a root key and key path read back. Key paths and value names
 * compare without regard to case, and leading or trailing backslashes do not matter. Another root
 * key does not see the values. Reading a missing key or value gives the default and creates no
 * file. A store that cannot open a key makes writes return false and reads give the default.
 */
#include "Platform.SettingsStoreFake.h"
#include "Platform.SettingsStoreFile.h"
#include "WrenVcl.Common.Registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace WrenVcl;

class RegistryTest : public ::testing::Test {
protected:
    static fs::path MakeFolder() {
        // mkdtemp fills in the X's and creates the folder, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/snipcase-reg-XXXXXX";
        return mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Member order matters here: Folder is made first, Store is built on a file inside it, and
    // Guard then puts Store in place as the settings service the Reg functions use.
    const fs::path Folder = MakeFolder();
    WrenPlatform::TFileSettingsStore Store{(Folder / "Wren" / "Registry.ini").string()};
    WrenPlatform::TScopedService<WrenPlatform::ISettingsStore> Guard{
        WrenPlatform::SettingsStoreService(), Store};
};

TEST_F(RegistryTest, WrittenValuesReadBackUnderTheirRootKey) {
    const std::u16string key = u"Software\\TesselWorks\\Wren Snipcase";
    ASSERT_TRUE(
        RegWriteString(HKEY_CURRENT_USER, key, u"App data path", u"/home/u/.local/x/", false));
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, key, u"Install path", u"/opt/snipcase/", true));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, u"App data path", u"?"), u"/home/u/.local/x/");
    // The key path differs in case and has backslashes at both ends, and the value name differs in
    // case, yet the value is found.
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, u"\\software\\tesselworks\\WREN SNIPCASE\\",
                            u"install path", u"?"),
              u"/opt/snipcase/");
    EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, key, u"Install path", u"?"), u"?");
}

TEST_F(RegistryTest, MissingValuesAndKeysGiveTheDefaultAndCreateNothing) {
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, u"Software\\Nobody", u"x", u"fallback"),
              u"fallback");
    // The read of a missing key left the store's folder uncreated.
    EXPECT_FALSE(fs::exists(Folder / "Wren"));
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, u"Software\\Somebody", u"x", u"1", true));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, u"Software\\Somebody", u"y", u"fallback"),
              u"fallback");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, u"Software\\Nobody", u"x", u""), u"");
}

TEST_F(RegistryTest, AKeyThatCannotBeOpenedIsFalseAndWritesNothing) {
    WrenPlatform::TFakeSettingsStore closed;
    // The fake store cannot open keys. This guard takes the place of the fixture's file store for
    // the rest of the test.
    closed.CanOpen = false;
    WrenPlatform::TScopedService<WrenPlatform::ISettingsStore> guard(
        WrenPlatform::SettingsStoreService(), closed);
    EXPECT_FALSE(RegWriteString(HKEY_CURRENT_USER, u"Software\\X", u"v", u"1", false));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, u"Software\\X", u"v", u"none"), u"none");
}

} // namespace
