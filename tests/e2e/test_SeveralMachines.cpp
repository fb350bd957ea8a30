// Two machines on one host, their categories folders kept in step by two real Syncthing
// instances: each machine has its own X server, home, runtime folder and Syncthing home, and the
// instances talk over 127.0.0.1 only. What one program captures reaches the other's file and pad.
//
// That a pad holds a line is seen through the duplicate rule: a copy of a text that the pad
// holds as a line is left out, so copying it there and then a new text leaves only the new one
// in the file.
#include "support_Snipcase.h"
#include "support_Syncthing.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace E2E;

namespace {

namespace fs = std::filesystem;

class TMachine {
public:
    TMachine(const std::string& Scratch, const std::string& Name)
        : FRoot(Scratch + "/" + Name), FName(Name) {
        fs::create_directories(FRoot + "/home");
        fs::create_directories(FRoot + "/runtime");
        fs::permissions(FRoot + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
        WriteFile(FRoot + "/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        WriteFile(FRoot + "/asound.conf", "pcm.!default {\n    type null\n}\n");
        fs::create_directories(CategoriesFolder());
        Server = std::make_unique<TXServer>(FRoot);
        Sync = std::make_unique<TSyncthing>(FRoot + "/syncthing", Name);
    }
    ~TMachine() {
        Quit();
        Sync.reset();
        for (pid_t group : FGroups)
            ::kill(-group, SIGKILL);
    }

    std::string CategoriesFolder() const { return FRoot + "/home/Documents/Wren Snipcase"; }
    std::string CategoryFile(const std::string& Name) const {
        return CategoriesFolder() + "/" + Name + ".txt";
    }

    TEnvironment Environment() const {
        const char* path = std::getenv("PATH");
        const std::string source = SNIPCASE_SOURCE_DIR;
        return {
            "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
            "DISPLAY=" + Server->Display(),
            "HOME=" + FRoot + "/home",
            "XDG_CONFIG_HOME=" + FRoot + "/config",
            "XDG_RUNTIME_DIR=" + FRoot + "/runtime",
            "LC_ALL=C.UTF-8",
            "QT_QPA_PLATFORM=xcb",
            "ALSA_CONFIG_PATH=" + FRoot + "/asound.conf",
            "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:"
            "detect_stack_use_after_return=1:strict_string_checks=1:suppressions=" +
                source + "/tests/platform/x11/asan_system_libraries.supp",
            "LSAN_OPTIONS=suppressions=" + source + "/tests/lsan.supp:print_suppressions=0",
            "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1",
        };
    }

    // Starts the program and waits until it has its category file and its main window.
    void Start() {
        ++FRuns;
        FProgram = std::make_unique<TChild>(
            std::vector<std::string>{SNIPCASE_PROGRAM}, Environment(),
            RRedirect{.Stdout = FRoot + "/program-output.txt", .Stderr = ErrorsFile()});
        const bool started = WaitUntil(
            [&] {
                RRun run = RunToEnd({"xdotool", "search", "--onlyvisible", "--name",
                                     "^Wren Snipcase  v[0-9][0-9.]*$"},
                                    Environment(), FRoot);
                return !run.Output.empty() && FileExists(CategoryFile("Main category"));
            },
            60s);
        ASSERT_TRUE(started) << FName << " did not start:\n" << ReadFile(ErrorsFile());
        // The start-up's own steps (monitoring, the first look at the folder) are over.
        std::this_thread::sleep_for(500ms);
    }

    // Ends the program with the termination signal, as logging out does; it must end cleanly.
    void Quit() {
        if (!FProgram)
            return;
        FProgram->Signal(SIGTERM);
        const std::optional<int> code = FProgram->Wait(60s);
        EXPECT_EQ(code, std::optional<int>(0)) << FName << ":\n" << ReadFile(ErrorsFile());
        FProgram.reset();
        const std::string errors = ReadFile(ErrorsFile());
        for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                   "runtime error:", "UndefinedBehaviorSanitizer"})
            EXPECT_EQ(errors.find(report), std::string::npos) << FName << ":\n" << errors;
    }

    // Another program of this machine copies Text.
    void Copy(const std::string& Text) {
        const std::string file = FRoot + "/copied.txt";
        WriteFile(file, Text);
        RRun run = RunToEnd({"xclip", "-selection", "clipboard", "-i", file}, Environment(), FRoot);
        if (run.Group > 0)
            FGroups.push_back(run.Group);
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
    }

    // The files whose names hold Part; not the sync engine's own temporary files (it keeps the
    // half-downloaded copy of a file that was deleted meanwhile, for a day).
    std::vector<std::string> FilesLike(const std::string& Part) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(CategoriesFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.find(Part) != std::string::npos && !name.starts_with(".syncthing.") &&
                !name.starts_with("~syncthing~"))
                names.push_back(name);
        }
        return names;
    }

    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TSyncthing> Sync;

private:
    std::string ErrorsFile() const {
        return FRoot + "/program-errors-" + std::to_string(FRuns) + ".txt";
    }

    std::string FRoot;
    std::string FName;
    std::unique_ptr<TChild> FProgram;
    int FRuns = 0;
    std::vector<pid_t> FGroups;
};

class SeveralMachines : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xclip", "xdotool", "syncthing"})
            if (!InPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        std::string pattern = "/tmp/snipcase-machines-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Scratch = pattern;
        ASSERT_NO_THROW({
            A = std::make_unique<TMachine>(Scratch, "a");
            B = std::make_unique<TMachine>(Scratch, "b");
        });
        A->Sync->ShareFolderWith(*B->Sync, A->CategoriesFolder());
        B->Sync->ShareFolderWith(*A->Sync, B->CategoriesFolder());
    }
    void TearDown() override {
        A.reset();
        B.reset();
        if (!Scratch.empty()) {
            std::error_code error;
            fs::remove_all(Scratch, error);
        }
    }

    void StartSync() {
        A->Sync->Start();
        B->Sync->Start();
        ASSERT_TRUE(WaitUntil(
            [&] { return A->Sync->ConnectedTo(*B->Sync) && B->Sync->ConnectedTo(*A->Sync); }, 60s))
            << "Syncthing did not connect:\n"
            << A->Sync->Log() << B->Sync->Log();
    }

    // Waits until the file of "Main category" holds Expected on both machines.
    void ExpectBothHold(const std::string& Expected, const std::string& What) {
        const auto start = std::chrono::steady_clock::now();
        for (TMachine* machine : {A.get(), B.get()}) {
            const std::string file = machine->CategoryFile("Main category");
            EXPECT_TRUE(WaitUntil([&] { return ReadFile(file) == Expected; }, 60s))
                << What << ": " << file << " holds " << testing::PrintToString(ReadFile(file))
                << "\nexpected " << testing::PrintToString(Expected);
        }
        std::printf("[ latency  ] %s: %lld ms\n", What.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
    }

    // Text is a line of Machine's pad: copying it there adds nothing, and Marker, copied next,
    // is added after what the file held.
    void ExpectPadHolds(TMachine& Machine, const std::string& Text, const std::string& Marker,
                        std::string& Expected) {
        Machine.Copy(Text);
        std::this_thread::sleep_for(300ms);
        Machine.Copy(Marker);
        Expected += Marker + "\r\n";
        ExpectBothHold(Expected, "after " + Marker);
    }

    std::string Scratch;
    std::unique_ptr<TMachine> A;
    std::unique_ptr<TMachine> B;
};

TEST_F(SeveralMachines, BStartingAfterTheFirstSyncSharesBothWays) {
    StartSync();
    A->Start();
    A->Copy("from A");
    // A first run captures into an empty pad: the file holds the capture alone.
    std::string expected = "from A\r\n";
    ASSERT_TRUE(
        WaitUntil([&] { return ReadFile(B->CategoryFile("Main category")) == expected; }, 60s))
        << A->Sync->Log() << B->Sync->Log();

    B->Start();
    // The list it found is used as it is, not written again.
    EXPECT_EQ(ReadFile(B->CategoriesFolder() + "/Categories.list"),
              ReadFile(A->CategoriesFolder() + "/Categories.list"));
    ExpectPadHolds(*B, "from A", "from B", expected);
    ExpectPadHolds(*A, "from B", "from A again", expected);
    ExpectPadHolds(*B, "from A again", "from B again", expected);
    for (TMachine* machine : {A.get(), B.get()}) {
        EXPECT_TRUE(machine->FilesLike("conflict").empty());
        EXPECT_TRUE(machine->FilesLike("sync-conflict").empty());
    }
}

TEST_F(SeveralMachines, AProgramStoppedWhileTheOtherCapturedShowsTheCapturesAtItsNextStart) {
    StartSync();
    A->Start();
    A->Copy("first");
    std::string expected = "first\r\n";
    ExpectBothHold(expected, "first capture");
    B->Start();
    ExpectPadHolds(*B, "first", "from B", expected);

    B->Quit();
    A->Copy("while B was stopped");
    expected += "while B was stopped\r\n";
    ExpectBothHold(expected, "capture while B was stopped");
    B->Start();
    ExpectPadHolds(*B, "while B was stopped", "B is back", expected);
}

// B starts before anything of A's arrived: it makes the first run's list and header-only files,
// which meet A's history when the two connect. The header-only side counts as empty.
TEST_F(SeveralMachines, BStartingBeforeTheFirstSyncSharesBothWays) {
    A->Start();
    A->Copy("from A");
    ASSERT_TRUE(
        WaitUntil([&] { return ReadFile(A->CategoryFile("Main category")) == "from A\r\n"; }));
    B->Start();
    StartSync();
    std::string expected = "from A\r\n";
    ExpectBothHold(expected, "the first sync");
    ExpectPadHolds(*B, "from A", "from B", expected);
    ExpectPadHolds(*A, "from B", "from A again", expected);
    for (TMachine* machine : {A.get(), B.get()}) {
        EXPECT_TRUE(WaitUntil([&] { return machine->FilesLike("sync-conflict").empty(); }))
            << testing::PrintToString(machine->FilesLike("sync-conflict"));
        EXPECT_TRUE(machine->FilesLike("(conflict ").empty());
    }
    EXPECT_EQ(ReadFile(A->CategoriesFolder() + "/Categories.list"),
              ReadFile(B->CategoriesFolder() + "/Categories.list"));
}

// Both machines copy at the same moment, round after round: the sync engine keeps one version of
// the file and a conflict copy of the other, which the program merges. In the end both files are
// the same, hold every capture exactly once, and no conflict copy is left.
TEST_F(SeveralMachines, CopiesAtTheSameMomentEndIdenticalWithEveryCaptureOnce) {
    StartSync();
    A->Start();
    A->Copy("start");
    ExpectBothHold("start\r\n", "the first capture");
    B->Start();
    std::vector<std::string> captures{"start"};
    for (int round = 1; round <= 4; ++round) {
        const std::string onA = "A round " + std::to_string(round);
        const std::string onB = "B round " + std::to_string(round);
        std::thread copyOnB([&] { B->Copy(onB); });
        A->Copy(onA);
        copyOnB.join();
        captures.push_back(onA);
        captures.push_back(onB);
        // The next round starts while the engines may still be at the last one.
        std::this_thread::sleep_for(1500ms);
    }
    const auto settled = [&] {
        const std::string a = ReadFile(A->CategoryFile("Main category"));
        if (a != ReadFile(B->CategoryFile("Main category")))
            return false;
        for (const std::string& capture : captures) {
            const std::string line = capture + "\r\n";
            const std::size_t first = a.find(line);
            if (first == std::string::npos || a.find(line, first + 1) != std::string::npos)
                return false;
        }
        return a.size() ==
                   [&] {
                       std::size_t size = 0;
                       for (const std::string& capture : captures)
                           size += capture.size() + 2;
                       return size;
                   }() &&
               A->FilesLike("sync-conflict").empty() && B->FilesLike("sync-conflict").empty();
    };
    EXPECT_TRUE(WaitUntil(settled, 120s))
        << "A: " << testing::PrintToString(ReadFile(A->CategoryFile("Main category")))
        << "\nB: " << testing::PrintToString(ReadFile(B->CategoryFile("Main category")))
        << "\nconflict copies: " << testing::PrintToString(A->FilesLike("sync-conflict"))
        << testing::PrintToString(B->FilesLike("sync-conflict"));
    for (TMachine* machine : {A.get(), B.get()})
        EXPECT_TRUE(machine->FilesLike("(conflict ").empty());
}

} // namespace
