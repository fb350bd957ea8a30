/*
 * Tests the application-data core: how it reads its settings file, fills defaults on a first run
 * or for missing and damaged keys, and writes the settings back when destroyed. It also checks
 * that a second instance is refused, that log calls reach the in-memory log, and that the settings
 * folder and files are private. Before and after each test, the fixture resets the process-wide
 * state and points the executable path into a temporary tree, so every test starts with no core
 * and with the settings file under home/.config. Tests that build two cores in turn reset that
 * state themselves between them.
 */
#include "WrenCore.AppData.h"
#include "WrenCore.AppDataTesting.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.INIFile.h"
#include "WrenCore.IO.h"
#include "WrenCore.StreamBuff.h"
#include "support_TempEnv.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

using namespace WrenCore;

namespace {

class AppDataCoreTest : public WrenTest::TempEnvTest {
protected:
    void SetUp() override {
        TempEnvTest::SetUp();
        // Clears the name and global core left by an earlier test; without this, the constructor
        // would refuse the new core as a second one.
        AppDataTesting::ResetProcessState();
        MakeFolder(Path("app"));
        // Every folder the core derives from the executable path, such as app/System, then lies
        // inside the temporary tree.
        AppDataTesting::SetExePath(UPath("app/snipcase"));
        // The data folder is named after the application, and the settings file inside it has the
        // same name.
        FIniPath = Path("home/.config/Wren Snipcase/Wren Snipcase.ini");
    }
    void TearDown() override {
        AppDataTesting::ResetProcessState();
        // An empty executable path keeps this fixture's path from leaking into tests that do not
        // set their own.
        AppDataTesting::SetExePath(u"");
        TempEnvTest::TearDown();
    }

    // The fixture paths depend on this application name. An empty window class makes
    // SingleInstClassName fall back to the name, as the first-run test checks.
    std::unique_ptr<TAppDataCore> Create(const std::u16string& windowClass = u"",
                                         bool multiThreaded = false) {
        return std::make_unique<TAppDataCore>(u"Wren Snipcase", windowClass, multiThreaded);
    }

    // The messages and levels of the core's log.
    static std::vector<std::pair<std::u16string, TLogVerbLvl>> Lines(const TAppDataCore& core) {
        std::vector<std::pair<std::u16string, TLogVerbLvl>> lines;
        // Dereferences RamLog, so it may only be called while the core still has a log.
        for (int i = 0; i < core.RamLog->Lines().Count(); ++i)
            lines.emplace_back(core.RamLog->Lines().Items(i)->Msg,
                               core.RamLog->Lines().Items(i)->Level);
        return lines;
    }

    // The absolute settings file path, in the narrow form the file helpers and chmod take.
    std::string FIniPath;
};

TEST_F(AppDataCoreTest, FirstRunTakesTheFirstRunValuesAndWritesThemAtTheEnd) {
    auto core = Create();
    EXPECT_TRUE(core->RunningFirstTime());
    // The core still counts as initializing right after construction.
    EXPECT_TRUE(TAppDataCore::Initializing());
    EXPECT_EQ(AppDataCore, core.get());
    EXPECT_TRUE(Exists(Path("home/.config/Wren Snipcase"))) << "the data folder is created";
    EXPECT_FALSE(Exists(FIniPath));
    EXPECT_EQ(core->Opacity, 250);
    EXPECT_EQ(core->HideHint(), 4000);
    EXPECT_EQ(core->HintType(), htTooltips);
    EXPECT_TRUE(core->Minimize2Tray);
    EXPECT_FALSE(core->AutoStartUp);
    EXPECT_FALSE(core->StartMinim);
    EXPECT_FALSE(core->ShowLogOnError());
    ASSERT_TRUE(core->RamLog);
    EXPECT_FALSE(core->RamLog->ShowOnError);
    // Only a first run sets UserPath, to the per-user data folder; with an existing file it stays
    // empty.
    EXPECT_EQ(core->UserPath, TAppDataCore::AppDataFolder(false));
    EXPECT_EQ(core->SingleInstClassName(), u"Wren Snipcase");
    EXPECT_EQ(core->CompanyName, u"Melbrook");
    EXPECT_FALSE(core->ProductHome.empty());
    for (const std::u16string* web :
         {&core->CompanyHome, &core->ProductOrder, &core->ProductSupport, &core->ProductWelcome,
          &core->ProductUninstal})
        EXPECT_EQ(*web, core->ProductHome);

    // Destroying the core clears the global pointer and saves the settings. A first run writes
    // every key with its first-run value, one per line, ending in CRLF.
    core.reset();
    EXPECT_EQ(AppDataCore, nullptr);
    EXPECT_EQ(ReadBytes(FIniPath), "[AppData Settings]\r\n"
                                   "AutoStartUp=0\r\n"
                                   "StartMinim=0\r\n"
                                   "Minimize2Tray=1\r\n"
                                   "Opacity=250\r\n"
                                   "ShowOnError=0\r\n"
                                   "HintType=1\r\n"
                                   "HideHint=4000\r\n"
                                   "LastFile=\r\n"
                                   "PrivateFolder=1\r\n");
}

// A file that exists but lacks the keys gives defaults different from the first-run ones: Opacity
// 255 instead of 250, HideHint 2500 instead of 4000, hints off, no tray, and the log shown on
// error.
TEST_F(AppDataCoreTest, AnEmptySectionGivesTheMissingKeyDefaults) {
    WriteBytes(FIniPath, "[AppData Settings]\r\n");
    auto core = Create(u"SnipcaseWindow");
    EXPECT_FALSE(core->RunningFirstTime());
    EXPECT_EQ(core->Opacity, 255);
    EXPECT_EQ(core->HideHint(), 2500);
    EXPECT_EQ(core->HintType(), htOff);
    EXPECT_FALSE(core->Minimize2Tray);
    EXPECT_TRUE(core->ShowLogOnError());
    EXPECT_TRUE(core->RamLog->ShowOnError);
    EXPECT_TRUE(core->LastFile.empty());
    EXPECT_TRUE(core->UserPath.empty()) << "only the first run sets it";
    EXPECT_EQ(core->SingleInstClassName(), u"SnipcaseWindow");
}

TEST_F(AppDataCoreTest, StoredSettingsAreReadAndWrittenBackWithTheRestOfTheFile) {
    WriteBytes(FIniPath, "[MainForm]\r\nTop=10\r\n"
                         "[AppData Settings]\r\nHintType=2\r\nOpacity=199\r\nStartMinim=1\r\n"
                         "AutoStartUp=1\r\nShowOnError=0\r\nHideHint=1234\r\n"
                         "LastFile=/home/u/pad.txt\r\n");
    auto core = Create();
    // HintType 2 reads as htStatBar, while 1 reads as htTooltips and 0 as htOff elsewhere in these
    // tests.
    EXPECT_EQ(core->HintType(), htStatBar);
    EXPECT_EQ(core->Opacity, 199);
    EXPECT_TRUE(core->StartMinim);
    EXPECT_TRUE(core->AutoStartUp);
    EXPECT_FALSE(core->ShowLogOnError());
    EXPECT_EQ(core->HideHint(), 1234);
    EXPECT_EQ(core->LastFile, u"/home/u/pad.txt");
    core->Opacity = 100;
    core->SetHintType(htOff);
    // Setting the flag on the core passes it through to the log object.
    core->SetShowLogOnError(true);
    EXPECT_TRUE(core->RamLog->ShowOnError);
    core.reset();
    // The other section survives untouched. Keys already in the file keep their places with the
    // new values, and the keys the file lacked, Minimize2Tray and PrivateFolder, are appended at
    // the end of the section.
    EXPECT_EQ(ReadBytes(FIniPath), "[MainForm]\r\nTop=10\r\n"
                                   "[AppData Settings]\r\nHintType=0\r\nOpacity=100\r\n"
                                   "StartMinim=1\r\nAutoStartUp=1\r\nShowOnError=1\r\n"
                                   "HideHint=1234\r\nLastFile=/home/u/pad.txt\r\n"
                                   "Minimize2Tray=0\r\nPrivateFolder=1\r\n");
}

// The core reads its settings before anything else of the program exists; a damaged value there
// must neither stop the start nor be applied: it is reported in the log and the missing-key
// default stays.
TEST_F(AppDataCoreTest, DamagedValuesAreReportedAndTheDefaultsStay) {
    WriteBytes(FIniPath, "[AppData Settings]\r\nHintType=9\r\nOpacity=abc\r\nHideHint=-5\r\n"
                         "StartMinim=yes\r\nMinimize2Tray=1\r\n");
    auto core = Create();
    EXPECT_EQ(core->HintType(), htOff);
    EXPECT_EQ(core->Opacity, 255);
    EXPECT_EQ(core->HideHint(), 2500);
    EXPECT_FALSE(core->StartMinim);
    EXPECT_TRUE(core->Minimize2Tray) << "the good values around them are read";
    std::vector<std::string> warnings;
    for (const auto& [message, level] : Lines(*core))
        if (level == lvWarnings)
            warnings.push_back(Utf16ToUtf8(message));
    // Four of the five values are bad. The warnings come in the order StartMinim, Opacity,
    // HintType, HideHint rather than the file's order, so the keys are read in the core's own
    // order. Each warning names the section and the raw key=value.
    ASSERT_EQ(warnings.size(), 4u);
    const char* keys[] = {"StartMinim=yes", "Opacity=abc", "HintType=9", "HideHint=-5"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(warnings[i].find(std::string("[AppData Settings] ") + keys[i]), std::string::npos)
            << warnings[i];
}

TEST_F(AppDataCoreTest, ASecondCoreIsRefusedAndTheFirstKeepsWorking) {
    auto core = Create();
    // The temporary is built while the first core lives, so its constructor throws before it
    // replaces anything.
    EXPECT_THROW(TAppDataCore(u"Other", u"", false), Exception);
    EXPECT_EQ(TAppDataCore::AppName(), u"Wren Snipcase");
    EXPECT_EQ(AppDataCore, core.get());
    core->LogInfo(u"still here");
    EXPECT_EQ(Lines(*core).back().first, u"still here");
}

TEST_F(AppDataCoreTest, LastUsedFolderFallsBackToTheDocumentsFolder) {
    // Points the documents folder into the temporary tree so the fallback is known.
    SetEnv("XDG_DOCUMENTS_DIR", Path("docs"));
    auto core = Create();
    EXPECT_EQ(core->LastUsedFolder(), DocumentsFolder());
    // The fallback ends with a delimiter, like a folder stored by the program.
    EXPECT_EQ(core->LastUsedFolder().back(), u'/');
    core->SetLastUsedFolder(u"/data/pads/");
    EXPECT_EQ(core->LastUsedFolder(), u"/data/pads/");
    // Storing an empty folder makes the getter fall back to the documents folder again.
    core->SetLastUsedFolder(u"");
    EXPECT_EQ(core->LastUsedFolder(), DocumentsFolder());
}

TEST_F(AppDataCoreTest, LogFacadeForwardsAndIsSilentWithoutALog) {
    auto core = Create(u"", true);
    core->LogVerb(u"v");
    core->LogHint(u"h");
    core->LogInfo(u"i");
    core->LogImpo(u"p");
    core->LogWarn(u"w");
    core->LogError(u"e");
    core->LogMsg(u"m");
    core->LogBold(u"b");
    core->LogEmptyRow();
    // LogMsg, LogBold and LogEmptyRow all log at the info level; the empty row is an empty
    // message.
    const std::vector<std::pair<std::u16string, TLogVerbLvl>> expected = {
        {u"v", lvVerbose},   {u"h", lvHints},    {u"i", lvInfos},
        {u"p", lvImportant}, {u"w", lvWarnings}, {u"e", lvErrors},
        {u"m", lvInfos},     {u"b", lvInfos},    {u"", lvInfos}};
    EXPECT_EQ(Lines(*core), expected);
    // Index 7 is the LogBold line, the only one marked bold.
    EXPECT_TRUE(core->RamLog->Lines().Items(7)->Bold);
    core->PopUpLogWindow(); // no observer: nothing happens
    core->LogClear();
    EXPECT_EQ(core->RamLog->Lines().Count(), 0);

    // With the log gone, each facade call must do nothing instead of reaching through a null log,
    // and the show-on-error flag is still kept by the core itself.
    core->RamLog.reset();
    core->LogError(u"nobody listens");
    core->LogClear();
    core->PopUpLogWindow();
    core->SetShowLogOnError(true);
    EXPECT_TRUE(core->ShowLogOnError());
}

TEST_F(AppDataCoreTest, CheckSysDirLogsAMissingSystemFolder) {
    auto core = Create();
    // The fixture never makes app/System, so the first check fails and logs an error naming the
    // expected folder with its trailing delimiter.
    EXPECT_FALSE(core->CheckSysDir());
    ASSERT_FALSE(Lines(*core).empty());
    EXPECT_EQ(Lines(*core).back(),
              std::make_pair(u"The program was not properly installed! The \"System\" folder is "
                             u"missing. Checked in: " +
                                 UPath("app/System/"),
                             lvErrors));
    MakeFolder(Path("app/System"));
    EXPECT_TRUE(core->CheckSysDir());
}

TEST_F(AppDataCoreTest, DamagedBinaryFilesAreReportedToTheLog) {
    auto core = Create();
    // The right magic number, then a signature of another file kind.
    WriteBytes(Path("damaged.logbin"), std::string("KeSt\x05\0\0\0Other\x05\0", 15));
    {
        TWrenStream stream = TWrenStream::CreateRead(UPath("damaged.logbin"));
        // ReadHeader returns 0 when the signature is not the expected one, and the report goes to
        // the core's log at the error level.
        EXPECT_EQ(stream.ReadHeader("TRamLog"), 0);
    }
    ASSERT_FALSE(Lines(*core).empty());
    EXPECT_EQ(Lines(*core).back(),
              std::make_pair(std::u16string(u"Signature mismatch: TRamLog"), lvErrors));
}

TEST_F(AppDataCoreTest, ASettingsFileThatCannotBeWrittenDoesNotBreakTheEnd) {
    WriteBytes(FIniPath, "[AppData Settings]\r\nOpacity=10\r\n");
    auto core = Create();
    // A read-only file makes an explicit save throw, but the save during destruction must swallow
    // the failure and leave the file as it was.
    chmod(FIniPath.c_str(), 0444);
    core->Opacity = 20;
    EXPECT_THROW(core->SaveSettings(), EIniFileException);
    EXPECT_NO_THROW(core.reset());
    EXPECT_EQ(ReadBytes(FIniPath), "[AppData Settings]\r\nOpacity=10\r\n");
}

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails, so a
// missing path never matches an expected mode.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets the process umask for one scope.
class TScopedUmask {
public:
    // umask returns the previous mask, which the destructor puts back.
    explicit TScopedUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~TScopedUmask() { ::umask(FOld); }
    // A copy would restore the old mask a second time, so copying is disabled.
    TScopedUmask(const TScopedUmask&) = delete;
    TScopedUmask& operator=(const TScopedUmask&) = delete;

private:
    mode_t FOld;
};

// The settings folder holds the settings and the log, which names the categories and the times of
// skipped secrets: nobody else may enter it or read them, whatever the umask.
TEST_F(AppDataCoreTest, TheSettingsFolderAndItsFilesArePrivateWhateverTheUmask) {
    // 022 is the usual mask, and 0 would leave new files writable by everyone; under both, the
    // folder must come out 0700 and the files 0600.
    for (const mode_t mask : {mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(mask);
        const TScopedUmask scoped(mask);
        const std::string folder = Path("home/.config/Wren Snipcase");
        // Removing the folder makes the core create it anew under the current mask.
        std::filesystem::remove_all(folder);
        {
            auto core = Create();
            EXPECT_EQ(ModeOf(folder), 0700u);
            core->LogInfo(u"a line");
            core->RamLog->SaveToFile(UPath("home/.config/Wren Snipcase/PeriodicLogSave.logbin"));
            EXPECT_EQ(ModeOf(folder + "/PeriodicLogSave.logbin"), 0600u);
            // An INI file other than the core's, written into the same folder, also gets 0600.
            TIniFileEx other(u"S", TAppDataCore::AppDataFolder(false) + u"Other.ini");
            other.Write(u"k", 1);
            other.UpdateFile();
            EXPECT_EQ(ModeOf(folder + "/Other.ini"), 0600u);
        }
        // The settings file is written only when the core is destroyed, so its mode is checked
        // after the scope ends.
        EXPECT_EQ(ModeOf(FIniPath), 0600u);
        // The next pass builds a core again, so the process state is reset and the executable path
        // set once more.
        AppDataTesting::ResetProcessState();
        AppDataTesting::SetExePath(UPath("app/snipcase"));
    }
}

// A folder made open by an older version, or by hand, is narrowed once and the log says so; a
// user who opens it again afterwards means it. Files keep their modes.
TEST_F(AppDataCoreTest, AnOpenSettingsFolderIsNarrowedOnceAndItsFilesKeepTheirModes) {
    const std::string folder = Path("home/.config/Wren Snipcase");
    WriteBytes(FIniPath, "[AppData Settings]\r\nOpacity=10\r\n");
    // 0755 stands for a folder open to other users; the file gets 0644 to show that narrowing does
    // not touch files.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(FIniPath.c_str(), 0644), 0);
    const std::u16string said = u"The settings folder " + UPath("home/.config/Wren Snipcase/") +
                                u" was open to other users; it is now private to you (0700).";
    {
        auto core = Create();
        EXPECT_EQ(ModeOf(folder), 0700u);
        const auto lines = Lines(*core);
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::make_pair(said, lvInfos)),
                  lines.end());
    }
    // Only the folder is narrowed; a file that already existed keeps its 0644.
    EXPECT_EQ(ModeOf(FIniPath), 0644u) << "an existing file keeps its mode";
    AppDataTesting::ResetProcessState();
    AppDataTesting::SetExePath(UPath("app/snipcase"));
    // The user opens the folder again after the narrowing. The next core leaves 0750 alone and
    // logs nothing, so the narrowing is not repeated on every start.
    ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
    {
        auto core = Create();
        EXPECT_EQ(ModeOf(folder), 0750u) << "narrowed once only";
        for (const auto& line : Lines(*core))
            EXPECT_NE(line.first, said);
    }
}

// In portable mode the settings folder is the program's own: it is left as it is.
TEST_F(AppDataCoreTest, PortableModeLeavesTheProgramFolderAlone) {
    // An empty marker file beside the executable switches on portable mode.
    WriteBytes(Path("app/portable.marker"), "");
    ASSERT_EQ(::chmod(Path("app").c_str(), 0755), 0);
    auto core = Create();
    EXPECT_TRUE(TAppDataCore::Portable());
    EXPECT_EQ(ModeOf(Path("app")), 0755u);
}

// A derived object sees its own overrides once the core is built.
class PlatformCore : public TAppDataCore {
public:
    // By the time this body runs, the object is a PlatformCore, so calling the virtual setters
    // here reaches the overrides, which calls made inside the base constructor would not. The
    // setters get the values the core already read.
    PlatformCore() : TAppDataCore(u"Wren Snipcase", u"", false) {
        SetHintType(HintType());
        SetHideHint(HideHint());
    }
    void SetHintType(THintType Value) override {
        TAppDataCore::SetHintType(Value);
        AppliedHintType = Value;
    }
    void SetHideHint(int Value) override {
        TAppDataCore::SetHideHint(Value);
        AppliedHideHint = Value;
    }
    // These start values differ from the expected ones, so the checks show that the overrides ran.
    THintType AppliedHintType = htOff;
    int AppliedHideHint = -1;
};

TEST_F(AppDataCoreTest, DerivedObjectsApplyTheSettingsReadByTheCore) {
    PlatformCore core;
    // The temporary tree has no settings file, so these are the first-run values.
    EXPECT_EQ(core.AppliedHintType, htTooltips);
    EXPECT_EQ(core.AppliedHideHint, 4000);
    // After DefaultSettings, the applied delay is still the first-run default of 4000.
    core.DefaultSettings();
    EXPECT_EQ(core.AppliedHideHint, 4000);
}

} // namespace
