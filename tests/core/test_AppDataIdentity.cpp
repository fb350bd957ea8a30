/*
 * Tests the static identity side of the core: the application name, the folders derived from it
 * and from the executable path, the portable, beta-tester and running-home markers, and the
 * assertions raised when a name is missing or unusable. IdentityProbe runs only the identity steps
 * of the constructor, so the folder rules are checked without reading settings or making a log.
 * The fixture resets process state and places the executable at app/snipcase.x86 in the temporary
 * tree; the expected short name, snipcase, shows the extension being dropped.
 */
#include "WrenCore.AppData.h"
#include "WrenCore.AppDataTesting.h"
#include "support_TempEnv.h"

using namespace WrenCore;
using WrenTest::ExpectAssertion;

namespace {

// Reaches the identity steps of the core constructor without building the whole core.
class IdentityProbe : public TAppDataCore {
public:
    // Runs the identity steps of the constructor on their own. A second call without a reset
    // throws, just as a second core does.
    static void Establish(const std::u16string& name) {
        EstablishIdentity(name);
        DetectPortableMode();
    }
};

class AppDataIdentity : public WrenTest::TempEnvTest {
protected:
    void SetUp() override {
        TempEnvTest::SetUp();
        AppDataTesting::ResetProcessState();
        MakeFolder(Path("app"));
        AppDataTesting::SetExePath(UPath("app/snipcase.x86"));
    }
    void TearDown() override {
        AppDataTesting::ResetProcessState();
        AppDataTesting::SetExePath(u"");
        TempEnvTest::TearDown();
    }
};

// The unit name each expected assertion must report.
const std::string kUnit = "WrenCore.AppData";

TEST_F(AppDataIdentity, BeforeConstructionOnlyNameFreeOperationsWork) {
    const std::u16string notCreated = u"AppName is empty! Ensure TAppDataCore.Create was called.";
    // Every operation that needs the name asserts with the same message until a name is set.
    ExpectAssertion([] { TAppDataCore::AppName(); }, notCreated, kUnit);
    ExpectAssertion([] { TAppDataCore::AppDataFolder(false); }, notCreated, kUnit);
    ExpectAssertion([] { TAppDataCore::AppDataFolderAllUsers(false); }, notCreated, kUnit);
    ExpectAssertion([] { TAppDataCore::IniFile(); }, notCreated, kUnit);

    // Operations based only on the executable path work without a name.
    EXPECT_EQ(TAppDataCore::AppFolder(), UPath("app/"));
    EXPECT_EQ(TAppDataCore::AppSysDir(), UPath("app/System/"));
    EXPECT_EQ(TAppDataCore::GetStyleDir(), UPath("app/System/Skins/"));
    EXPECT_EQ(TAppDataCore::ExeShortName(), u"snipcase");
    EXPECT_FALSE(TAppDataCore::RunningHome());
    EXPECT_FALSE(TAppDataCore::BetaTesterMode());

    TAppDataCore::EndInitialization();
    EXPECT_FALSE(TAppDataCore::Initializing());
}

TEST_F(AppDataIdentity, FoldersOfANamedApplication) {
    IdentityProbe::Establish(u"Wren Snipcase");
    EXPECT_EQ(TAppDataCore::AppName(), u"Wren Snipcase");
    EXPECT_TRUE(TAppDataCore::Initializing());
    EXPECT_FALSE(TAppDataCore::Portable());

    // Passing false only computes the path and creates nothing; passing true also creates the
    // folder.
    EXPECT_EQ(TAppDataCore::AppDataFolder(false), UPath("home/.config/Wren Snipcase/"));
    EXPECT_FALSE(Exists(Path("home/.config/Wren Snipcase")));
    EXPECT_EQ(TAppDataCore::IniFile(), UPath("home/.config/Wren Snipcase/Wren Snipcase.ini"));
    EXPECT_EQ(TAppDataCore::AppDataFolder(true), UPath("home/.config/Wren Snipcase/"));
    EXPECT_TRUE(Exists(Path("home/.config/Wren Snipcase")));

    EXPECT_EQ(TAppDataCore::AppDataFolderAllUsers(false), UPath("etc/xdg/Wren Snipcase/"));
    EXPECT_FALSE(Exists(Path("etc/xdg/Wren Snipcase")));
    TAppDataCore::AppDataFolderAllUsers(true);
    EXPECT_TRUE(Exists(Path("etc/xdg/Wren Snipcase")));

    TAppDataCore::EndInitialization();
    EXPECT_FALSE(TAppDataCore::Initializing());
}

TEST_F(AppDataIdentity, ConfigFoldersFollowTheXdgRules) {
    IdentityProbe::Establish(u"App");

    // A trailing delimiter in the variable still gives a single delimiter before the name.
    SetEnv("XDG_CONFIG_HOME", Path("cfg/")); // one delimiter between the parts
    EXPECT_EQ(TAppDataCore::AppDataFolder(false), UPath("cfg/App/"));
    SetEnv("XDG_CONFIG_HOME", "relative/cfg"); // not absolute: ignored
    EXPECT_EQ(TAppDataCore::AppDataFolder(false), UPath("home/.config/App/"));
    UnsetEnv("XDG_CONFIG_HOME");
    EXPECT_EQ(TAppDataCore::AppDataFolder(false), UPath("home/.config/App/"));

    // The relative entry and the empty entry are skipped, and the first absolute directory, first,
    // wins.
    SetEnv("XDG_CONFIG_DIRS", "rel/dir::" + Path("first") + ":" + Path("second"));
    EXPECT_EQ(TAppDataCore::AppDataFolderAllUsers(false), UPath("first/App/"));
    UnsetEnv("XDG_CONFIG_DIRS");
    // Without the variable, the standard /etc/xdg is used, outside the temporary tree.
    EXPECT_EQ(TAppDataCore::AppDataFolderAllUsers(false), u"/etc/xdg/App/");
}

TEST_F(AppDataIdentity, PortableMarkerKeepsDataBesideTheExecutable) {
    // Only the marker's existence counts; its content is ignored.
    WriteBytes(Path("app/portable.marker"), "anything at all");
    IdentityProbe::Establish(u"Wren Snipcase");
    EXPECT_TRUE(TAppDataCore::Portable());
    EXPECT_EQ(TAppDataCore::AppDataFolder(false), UPath("app/"));
    EXPECT_EQ(TAppDataCore::IniFile(), UPath("app/Wren Snipcase.ini"));
    // The all-users folder ignores portable mode.
    EXPECT_EQ(TAppDataCore::AppDataFolderAllUsers(false), UPath("etc/xdg/Wren Snipcase/"));
}

TEST_F(AppDataIdentity, SecondConstructionIsRefusedAndKeepsTheFirstName) {
    IdentityProbe::Establish(u"First");
    try {
        IdentityProbe::Establish(u"Second");
        FAIL() << "second construction accepted";
    } catch (const EAssertionFailed&) {
        FAIL() << "an exception, not an assertion, was expected";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Error! AppDataCore already constructed!");
    }
    // The refused call leaves the first name in place.
    EXPECT_EQ(TAppDataCore::AppName(), u"First");
}

TEST_F(AppDataIdentity, NamesWithCharactersInvalidInAPathAreRejectedAtConstruction) {
    // These characters are rejected during construction. The message is the fixed text with the
    // name appended directly, without a separator.
    const std::u16string names[] = {u"a*b", u"a?b", u"a|b", u"a<b", u"a\"b", u"tab\there"};
    for (const std::u16string& name : names) {
        AppDataTesting::ResetProcessState();
        ExpectAssertion([&] { IdentityProbe::Establish(name); },
                        u"Invalid characters in AppName" + name, kUnit);
    }
    AppDataTesting::ResetProcessState();
    // An empty name asserts with a message of its own.
    ExpectAssertion([] { IdentityProbe::Establish(u""); }, u"AppName is empty!", kUnit);
}

TEST_F(AppDataIdentity, NamesWithFolderCharactersFailAtTheFirstFolderOperation) {
    // Delimiters and colons pass construction. Each folder operation then asserts, with a message
    // worded differently from the constructor's.
    for (const std::u16string name : {u"a/b", u"a\\b", u"a:b"}) {
        AppDataTesting::ResetProcessState();
        IdentityProbe::Establish(name); // valid in a path
        const std::u16string message = u"Invalid chars in AppName: " + name;
        ExpectAssertion([] { TAppDataCore::AppDataFolder(true); }, message, kUnit);
        ExpectAssertion([] { TAppDataCore::AppDataFolderAllUsers(false); }, message, kUnit);
        ExpectAssertion([] { TAppDataCore::IniFile(); }, message, kUnit);
    }
}

TEST_F(AppDataIdentity, BetaTesterMarkerInEitherFolder) {
    struct Case {
        bool inSys, inApp;
    };
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        // Both markers are removed at the start of every pass so each case starts clean; a missing
        // file is not an error for std::remove.
        std::remove(Path("app/System/betatester").c_str());
        std::remove(Path("app/betatester").c_str());
        if (c.inSys)
            WriteBytes(Path("app/System/betatester"), "");
        if (c.inApp)
            WriteBytes(Path("app/betatester"), "");
        EXPECT_EQ(TAppDataCore::BetaTesterMode(), c.inSys || c.inApp)
            << "System: " << c.inSys << ", app: " << c.inApp;
    }
}

// Home means either a .dpr project file named like the executable in its folder, or a RunningHome
// marker in the program folder but not in System. The project name replaces only the extension:
// snipcase.x86 looks for snipcase.dpr, a name without an extension gets .dpr appended, and a dot
// in a folder name does not count as an extension.
TEST_F(AppDataIdentity, RunningHomeFromProjectFileOrMarker) {
    struct Case {
        std::string exe, file;
        bool expected;
    };
    const Case cases[] = {
        {"app/snipcase.x86", "app/snipcase.dpr", true},               // extension replaced
        {"app/snipcase", "app/snipcase.dpr", true},                   // no extension: appended
        {"app/my.tools/snipcase", "app/my.tools/snipcase.dpr", true}, // a dot in the folder
        {"app/my.tools/snipcase", "app/my.dpr", false},
        {"app/snipcase.x86", "app/snipcase.x86.dpr", false},
        {"app/snipcase.x86", "app/RunningHome", true},
        {"app/snipcase.x86", "app/System/RunningHome", false},
    };
    for (const Case& c : cases) {
        WriteBytes(Path(c.file), "");
        AppDataTesting::SetExePath(UPath(c.exe));
        EXPECT_EQ(TAppDataCore::RunningHome(), c.expected) << c.exe << " with " << c.file;
        std::remove(Path(c.file).c_str());
    }
}

} // namespace
