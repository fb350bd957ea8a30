/*
 * Tests writing and removing autostart desktop entries under the config folder: the entry's file
 * name and Name come from the program's file name, Exec holds the quoted, escaped path, and a
 * given name and icon are written escaped. Paths with a newline or no usable name, and a config
 * folder that cannot be made, give false.
 */
#include "support_AppObjectTest.h"

#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.AutoStart.h"

#include <filesystem>

using namespace WrenTest;
using WrenVcl::TAppData;

namespace {

// Only the scratch HOME is needed; no application object is created.
class AutoStartTest : public TempEnvTest {};

TEST_F(AutoStartTest, AnEntryIsWrittenWithTheQuotedPathAndRemovedAgain) {
    // The path holds a space, dollar, quote, percent, backslash and backtick, each of which Exec
    // quoting treats specially.
    const std::u16string program = u"/opt/My Apps/a$b \"c\"%d\\e`f.bin";
    const std::string entry = Path("home/.config/autostart/a$b \"c\"%d\\e`f.desktop");
    ASSERT_TRUE(TAppData::RunFileAtStartUp(program, true));
    // In Exec a dollar, quote or backtick gets two backslashes before it, a percent doubles and a
    // backslash becomes four; the Name line only doubles the backslash.
    EXPECT_EQ(ReadBytes(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=a$b \"c\"%d\\\\e`f\n"
              "Exec=\"/opt/My Apps/a\\\\$b \\\\\"c\\\\\"%%d\\\\\\\\e\\\\`f.bin\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");

    ASSERT_TRUE(TAppData::RunFileAtStartUp(program, false));
    EXPECT_FALSE(Exists(entry));
    EXPECT_TRUE(TAppData::RunFileAtStartUp(program, false)) << "nothing to remove is fine";
}

TEST_F(AutoStartTest, AGivenNameAndIconAreWrittenEscaped) {
    ASSERT_TRUE(
        WrenVcl::RunFileAtStartUp(u"/usr/bin/snipcase", true, {u"Snip\\case", u"snipcase"}));
    EXPECT_EQ(ReadBytes(Path("home/.config/autostart/snipcase.desktop")),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Snip\\\\case\n"
              "Exec=\"/usr/bin/snipcase\"\n"
              "Icon=snipcase\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // A name with a newline cannot be held in an entry, so the call fails.
    EXPECT_FALSE(WrenVcl::RunFileAtStartUp(u"/usr/bin/snipcase", true, {u"two\nlines", u""}));
}

TEST_F(AutoStartTest, PathsAnEntryCannotHoldAndUnusableFoldersGiveFalse) {
    EXPECT_FALSE(TAppData::RunFileAtStartUp(u"/opt/two\nlines", true));
    EXPECT_FALSE(TAppData::RunFileAtStartUp(u"/opt/.hidden", true)) << "no name for the entry";
    EXPECT_FALSE(Exists(Path("home/.config/autostart/two.desktop")));

    // XDG_CONFIG_HOME must be absolute; otherwise the folder under HOME counts.
    SetEnv("XDG_CONFIG_HOME", "relative/config");
    ASSERT_TRUE(TAppData::RunFileAtStartUp(u"/usr/bin/snipcase", true));
    EXPECT_TRUE(Exists(Path("home/.config/autostart/snipcase.desktop")));

    // A plain file where the config folder should be keeps the autostart folder from being made.
    WriteBytes(Path("blocker"), "a file where the folder should be");
    SetEnv("XDG_CONFIG_HOME", Path("blocker"));
    EXPECT_FALSE(TAppData::RunFileAtStartUp(u"/usr/bin/snipcase", true));
}

TEST_F(AutoStartTest, TheRunningProgramStartsItself) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    // The entry is named after the running test binary's own stem, read from /proc/self/exe.
    const std::string entry = Path("home/.config/autostart/" + self.stem().string() + ".desktop");
    ASSERT_TRUE(TAppData::RunSelfAtStartUp(true));
    // Only the Exec line is checked, since the other lines depend on the binary's name.
    EXPECT_NE(ReadBytes(entry).find("Exec=\"" + self.string() + "\"\n"), std::string::npos);
    ASSERT_TRUE(TAppData::RunSelfAtStartUp(false));
    EXPECT_FALSE(Exists(entry));
}

} // namespace
