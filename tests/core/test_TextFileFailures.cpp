// Writes that fail for real: refused folders, read-only and full file systems, file size limits
// and writers killed in the middle. The file must always hold its old or its new text.
#include "FileTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.PadFile.h"
#include "WrenCore.PadText.h"
#include "WrenCore.SafeFile.h"
#include "WrenCore.TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace WrenCore;
using FileTestSupport::ListNames;
using FileTestSupport::ReadBytes;
using FileTestSupport::RunInChild;
using FileTestSupport::SetImmutable;
using FileTestSupport::TempFolder;
using FileTestSupport::WriteBytes;

namespace {

std::u16string WriteError(const std::string& path, const char* reason) {
    return u"Error writing to file " + U16(path) + u": " + U16(reason);
}

// The message of the EFileError that the write raises, or a note that it raised none.
std::u16string FailureOf(const std::string& path, const std::u16string& text, bool overwrite) {
    try {
        StringToFile(U16(path), text, overwrite, bomIfNeeded);
    } catch (const EFileError& e) {
        return e.Message();
    }
    return u"<written>";
}

// Many lines of 80 characters; Mark makes two texts differ on every line.
std::u16string Pad(size_t lines, char16_t mark) {
    std::u16string line(78, mark);
    line += u"\r\n";
    std::u16string text;
    text.reserve(lines * line.size());
    for (size_t i = 0; i < lines; ++i)
        text += line;
    return text;
}

// Collects what went wrong inside a child process, where gtest's checks do not reach.
class ChildChecks {
public:
    void Expect(bool condition, const std::string& what) {
        if (!condition)
            FProblems += (FProblems.empty() ? "" : "; ") + what;
    }
    std::string Result() const { return FProblems.empty() ? "OK" : "FAIL: " + FProblems; }

private:
    std::string FProblems;
};

// Runs body in a child with a private mount namespace and a fresh tmpfs on mountPoint; "SKIP: ..."
// when the system does not allow it (no privileges, no namespaces).
std::string WithPrivateTmpfs(const std::string& mountPoint, const char* options,
                             const std::function<std::string()>& body) {
    return RunInChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("SKIP: no mount namespace: ") + std::strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("SKIP: cannot make mounts private: ") + std::strerror(errno);
        if (mount("snipcase-test", mountPoint.c_str(), "tmpfs", 0, options) != 0)
            return std::string("SKIP: cannot mount tmpfs: ") + std::strerror(errno);
        return body();
    });
}

#define EXPECT_CHILD_OK(result)                                                                    \
    do {                                                                                           \
        const std::string outcome = (result);                                                      \
        if (outcome.starts_with("SKIP"))                                                           \
            GTEST_SKIP() << outcome;                                                               \
        EXPECT_EQ(outcome, "OK");                                                                  \
    } while (0)

} // namespace

TEST(TextFileFailures, AFileWhereAFolderShouldBe) {
    TempFolder temp;
    WriteBytes(temp / "file", "keep");
    const std::string path = temp / "file/pad.txt";
    EXPECT_EQ(FailureOf(path, u"x", true), WriteError(path, "Not a directory"));
    EXPECT_EQ(FailureOf(path, u"x", false), WriteError(path, "Not a directory"));
    EXPECT_EQ(ReadBytes(temp / "file"), "keep");
}

TEST(TextFileFailures, AFolderThatCannotBeCreated) {
    const std::string path = "/proc/self/snipcase-missing/pad.txt";
    EXPECT_EQ(FailureOf(path, u"x", true), WriteError(path, "No such file or directory"));
    EXPECT_EQ(FailureOf(path, u"x", false), WriteError(path, "No such file or directory"));
    // /proc itself exists but takes no files.
    EXPECT_EQ(FailureOf("/proc/snipcase.txt", u"x", true),
              WriteError("/proc/snipcase.txt", "No such file or directory"));
}

TEST(TextFileFailures, AnImmutableFileIsLeftAlone) {
    TempFolder temp;
    const std::string path = temp / "pad.txt";
    WriteBytes(path, "old");
    if (!SetImmutable(path, true))
        GTEST_SKIP() << "the immutable attribute is not available here";
    EXPECT_EQ(FailureOf(path, u"new", true), WriteError(path, "Operation not permitted"));
    EXPECT_EQ(FailureOf(path, u"new", false), WriteError(path, "Operation not permitted"));
    SetImmutable(path, false);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(ListNames(temp.Path()), "pad.txt");
}

TEST(TextFileFailures, AFolderThatRefusesNewFilesStillLetsItsFilesBeRewritten) {
    TempFolder temp;
    const std::string folder = temp / "locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    WriteBytes(folder + "/pad.txt", "old");
    if (!SetImmutable(folder, true))
        GTEST_SKIP() << "the immutable attribute is not available here";
    // No temporary file can be made beside it, so the file is rewritten in place.
    StringToFile(U16(folder + "/pad.txt"), u"new \u00e9", true, bomIfNeeded);
    StringToFile(U16(folder + "/pad.txt"), u"!", false, bomIfNeeded);
    // A new file cannot be made at all.
    EXPECT_EQ(FailureOf(folder + "/new.txt", u"x", true),
              WriteError(folder + "/new.txt", "Operation not permitted"));
    EXPECT_EQ(FailureOf(folder + "/new.txt", u"x", false),
              WriteError(folder + "/new.txt", "Operation not permitted"));
    SetImmutable(folder, false);
    EXPECT_EQ(ReadBytes(folder + "/pad.txt"), "\xEF\xBB\xBFnew \xC3\xA9!");
    EXPECT_EQ(ListNames(folder), "pad.txt");
}

TEST(TextFileFailures, AReadOnlyFileSystem) {
    TempFolder temp;
    const std::string mountPoint = temp / "ro";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0777), 0);
    EXPECT_CHILD_OK(WithPrivateTmpfs(mountPoint, "size=1m", [&] {
        ChildChecks checks;
        const std::string path = mountPoint + "/pad.txt";
        WriteBytes(path, "old");
        if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("SKIP: cannot remount read-only: ") + std::strerror(errno);
        checks.Expect(FailureOf(path, u"new", true) == WriteError(path, "Read-only file system"),
                      "replace: " + U8(FailureOf(path, u"new", true)));
        checks.Expect(FailureOf(path, u"new", false) == WriteError(path, "Read-only file system"),
                      "append: " + U8(FailureOf(path, u"new", false)));
        checks.Expect(FailureOf(mountPoint + "/other.txt", u"new", true) ==
                          WriteError(mountPoint + "/other.txt", "Read-only file system"),
                      "new file");
        checks.Expect(ReadBytes(path) == "old", "content changed");
        checks.Expect(ListNames(mountPoint) == "pad.txt", "left: " + ListNames(mountPoint));
        return checks.Result();
    }));
}

TEST(TextFileFailures, AFullDiskKeepsTheOldContent) {
    TempFolder temp;
    const std::string mountPoint = temp / "full";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0777), 0);
    EXPECT_CHILD_OK(WithPrivateTmpfs(mountPoint, "size=256k", [&] {
        ChildChecks checks;
        const std::string path = mountPoint + "/pad.txt";
        const std::u16string old = Pad(1000, u'o'); // 80 kB of the 256 kB
        StringToFile(U16(path), old, true, bomIfNeeded);
        const std::string oldBytes = ReadBytes(path);
        const std::u16string big = Pad(5000, u'n'); // 400 kB: never fits
        checks.Expect(FailureOf(path, big, true) == WriteError(path, "No space left on device"),
                      "replace: " + U8(FailureOf(path, big, true)));
        checks.Expect(ReadBytes(path) == oldBytes, "replace changed the file");
        checks.Expect(FailureOf(path, big, false) == WriteError(path, "No space left on device"),
                      "append: " + U8(FailureOf(path, big, false)));
        checks.Expect(ReadBytes(path) == oldBytes, "append left part of its text");
        checks.Expect(ListNames(mountPoint) == "pad.txt", "left: " + ListNames(mountPoint));
        // Space is not lost either: a write that fits still succeeds.
        StringToFile(U16(path), old + u"one more", true, bomIfNeeded);
        checks.Expect(StringFromFile(U16(path)) == old + u"one more", "later write");
        return checks.Result();
    }));
}

TEST(TextFileFailures, AFileSizeLimitKeepsTheOldContent) {
    TempFolder temp;
    const std::string path = temp / "pad.txt";
    const std::u16string old = Pad(100, u'o');
    StringToFile(U16(path), old, true, bomIfNeeded);
    EXPECT_EQ(RunInChild([&] {
                  ChildChecks checks;
                  // Beyond the limit a write fails with EFBIG instead of killing the process.
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{64 * 1024, 64 * 1024};
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                      return std::string("FAIL: setrlimit");
                  const std::u16string big = Pad(2000, u'n');
                  checks.Expect(FailureOf(path, big, true) == WriteError(path, "File too large"),
                                "replace: " + U8(FailureOf(path, big, true)));
                  checks.Expect(FailureOf(path, big, false) == WriteError(path, "File too large"),
                                "append: " + U8(FailureOf(path, big, false)));
                  return checks.Result();
              }),
              "OK");
    EXPECT_EQ(StringFromFile(U16(path)), old);
    EXPECT_EQ(ListNames(temp.Path()), "pad.txt");
}

namespace {

// Forks writers that replace folder/pad.txt with two contents in turn, kills each at a random
// moment and checks after every kill that the file holds one of the two, byte for byte. The
// writers replace bytes directly: text conversion happens before any file is touched, and would
// otherwise take most of a cycle and let the kills miss the file operations.
std::string KillWritersRepeatedly(const std::string& folder, int rounds) {
    const std::string path = folder + "/pad.txt";
    const std::string firstBytes = U8(Pad(40000, u'a')) + "first";              // 3.2 MB
    const std::string secondBytes = "\xEF\xBB\xBF" + U8(Pad(15000, u'\u00e9')); // 2.4 MB
    ReplaceFileBytes(U16(path), firstBytes);

    std::mt19937 random(std::random_device{}());
    // Up to a few write cycles, so that kills land in every phase of a write.
    std::uniform_int_distribution<int> delayUs(0, 40000);
    for (int round = 0; round < rounds; ++round) {
        const pid_t writer = fork();
        if (writer < 0)
            return "FAIL: fork";
        if (writer == 0) {
            try {
                for (;;) {
                    ReplaceFileBytes(U16(path), secondBytes);
                    ReplaceFileBytes(U16(path), firstBytes);
                }
            } catch (...) {
            }
            _exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(writer, SIGKILL);
        int status = 0;
        while (waitpid(writer, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFSIGNALED(status))
            return "FAIL: the writer stopped by itself in round " + std::to_string(round);
        const std::string now = ReadBytes(path);
        if (now != firstBytes && now != secondBytes)
            return "FAIL: round " + std::to_string(round) + ": the file holds " +
                   std::to_string(now.size()) + " bytes that are neither text";
        // Only the file and the temporary file of a killed writer are there. The temporary file
        // goes: left, such files fill the small tmpfs after a score of rounds on a busy machine,
        // and the next writer stops at a full disk.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name == "pad.txt")
                continue;
            if (!(name.starts_with(".pad.txt.") && name.ends_with(".tmp")))
                return "FAIL: unexpected file " + name;
            std::filesystem::remove(entry.path());
        }
    }
    // A new write still works.
    StringToFile(U16(path), u"done", true, bomIfNeeded);
    return ReadBytes(path) == "done" ? "OK" : "FAIL: the last write";
}

} // namespace

TEST(TextFileFailures, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewText) {
    TempFolder temp;
    // On disk most of a write's time is the flush, which a kill does not undo; in memory
    // (tmpfs, where a flush costs nothing) the kills land inside the copying itself.
    const std::string memory = temp / "memory";
    ASSERT_EQ(mkdir(memory.c_str(), 0777), 0);
    const std::string inMemory =
        WithPrivateTmpfs(memory, "size=64m", [&] { return KillWritersRepeatedly(memory, 50); });
    if (!inMemory.starts_with("SKIP")) {
        EXPECT_EQ(inMemory, "OK") << "on tmpfs";
    }
    const std::string disk = temp / "disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0777), 0);
    EXPECT_EQ(KillWritersRepeatedly(disk, 12), "OK") << "on disk";
}

TEST(TextFileFailures, AReaderNeverSeesAHalfWrittenFile) {
    TempFolder temp;
    const std::string path = temp / "pad.txt";
    const std::u16string first = Pad(2000, u'a');
    const std::u16string second = Pad(1500, u'\u00e9');
    StringToFile(U16(path), first, true, bomIfNeeded);
    const std::string firstBytes = ReadBytes(path);
    StringToFile(U16(path), second, true, bomIfNeeded);
    const std::string secondBytes = ReadBytes(path);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        try {
            for (;;) {
                StringToFile(U16(path), first, true, bomIfNeeded);
                StringToFile(U16(path), second, true, bomIfNeeded);
            }
        } catch (...) {
        }
        _exit(1);
    }
    int torn = 0, reads = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        const std::string now = ReadBytes(path);
        ++reads;
        if (now != firstBytes && now != secondBytes)
            ++torn;
    }
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

namespace {

// The capture number Index of a round, long enough that kills land inside its write.
std::u16string CaptureLine(int round, int index) {
    return U16("round " + std::to_string(round) + " capture " + std::to_string(index) + " ") +
           std::u16string(1000 + (index * 7919) % 2000, char16_t(u'a' + index % 26));
}

// Forks writers that save a pad as the window does (captures appended, every tenth save a full
// replace as after an edit), kills each at a random moment and checks that the file holds every
// capture whose save had returned, and after them at most the start of the capture being saved.
std::string KillAppendingWritersRepeatedly(const std::string& folder, int rounds) {
    const std::string path = folder + "/pad.txt";
    ReplaceFileBytes(U16(path), "[Main]\r\n");
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(0, 60000);
    for (int round = 0; round < rounds; ++round) {
        const std::string before = ReadBytes(path);
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return "FAIL: pipe";
        const pid_t writer = fork();
        if (writer < 0)
            return "FAIL: fork";
        if (writer == 0) {
            close(pipeFds[0]);
            try {
                TPadFile file;
                TPadText pad(*file.Load(U16(path)));
                for (int index = 0;; ++index) {
                    pad.AddLine(CaptureLine(round, index));
                    file.Save(pad.Text(), index % 10 != 9);
                    if (write(pipeFds[1], &index, sizeof index) != sizeof index)
                        break;
                }
            } catch (...) {
            }
            _exit(1);
        }
        close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(writer, SIGKILL);
        int status = 0;
        while (waitpid(writer, &status, 0) < 0 && errno == EINTR) {
        }
        int saved = -1, index = 0;
        while (read(pipeFds[0], &index, sizeof index) == sizeof index)
            saved = index;
        close(pipeFds[0]);
        if (!WIFSIGNALED(status))
            return "FAIL: the writer stopped by itself in round " + std::to_string(round);
        TPadText expected(DecodeTextBytes(before));
        for (int i = 0; i <= saved; ++i)
            expected.AddLine(CaptureLine(round, i));
        const std::string savedBytes = U8(expected.Text());
        expected.AddLine(CaptureLine(round, saved + 1));
        const std::string next = U8(expected.Text()).substr(savedBytes.size());
        const std::string now = ReadBytes(path);
        if (!now.starts_with(savedBytes))
            return "FAIL: round " + std::to_string(round) + ": a saved capture is missing (" +
                   std::to_string(saved + 1) + " saved)";
        if (!next.starts_with(now.substr(savedBytes.size())))
            return "FAIL: round " + std::to_string(round) + ": more than the capture being saved";
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "pad.txt" && !(name.starts_with(".pad.txt.") && name.ends_with(".tmp")))
            return "FAIL: unexpected file " + name;
    }
    return "OK";
}

} // namespace

TEST(TextFileFailures, AnAppendingWriterKilledAtAnyMomentKeepsEverySavedCapture) {
    TempFolder temp;
    const std::string memory = temp / "memory";
    ASSERT_EQ(mkdir(memory.c_str(), 0777), 0);
    const std::string inMemory = WithPrivateTmpfs(
        memory, "size=64m", [&] { return KillAppendingWritersRepeatedly(memory, 40); });
    if (!inMemory.starts_with("SKIP")) {
        EXPECT_EQ(inMemory, "OK") << "on tmpfs";
    }
    const std::string disk = temp / "disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0777), 0);
    EXPECT_EQ(KillAppendingWritersRepeatedly(disk, 12), "OK") << "on disk";
}

namespace {

// Makes the rest of the child's life run as an ordinary user: as root, no folder refuses a file.
bool BecomeNobody() {
    constexpr uid_t Nobody = 65534;
    return setresgid(Nobody, Nobody, Nobody) == 0 && setresuid(Nobody, Nobody, Nobody) == 0;
}

} // namespace

// A folder that takes no new file, on a full disk: the whole-file rewrite has nowhere to go but
// the file itself, and it must not start overwriting what it cannot finish. A rewrite that fits
// still goes through.
TEST(TextFileFailures, ARewriteInPlaceOnAFullDiskLeavesTheOldText) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a tmpfs and a folder of another user";
    TempFolder temp;
    const std::string mountPoint = temp / "full";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0777), 0);
    ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0) << "the other user must reach the folder";
    EXPECT_CHILD_OK(WithPrivateTmpfs(mountPoint, "size=256k", [&] {
        ChildChecks checks;
        const std::string folder = mountPoint + "/pads";
        const std::string path = folder + "/pad.txt";
        mkdir(folder.c_str(), 0755);
        const std::u16string old = Pad(1000, u'o'); // 80 kB
        StringToFile(U16(path), old, true, bomIfNeeded);
        // The rest of the disk, but for about 100 kB.
        WriteBytes(mountPoint + "/filler", std::string(70 * 1024, 'f'));
        if (chown(path.c_str(), 65534, 65534) != 0 || chmod(path.c_str(), 0644) != 0 ||
            chmod(folder.c_str(), 0555) != 0 || !BecomeNobody())
            return std::string("SKIP: cannot become another user");
        const std::string oldBytes = ReadBytes(path);
        const std::u16string big = Pad(1000, u'o') + Pad(1200, u'\u00e9'); // 80 kB + 192 kB
        checks.Expect(FailureOf(path, big, true) == WriteError(path, "No space left on device"),
                      "replace: " + U8(FailureOf(path, big, true)));
        checks.Expect(ReadBytes(path) == oldBytes, "the file was torn");
        checks.Expect(ListNames(folder) == "pad.txt", "left: " + ListNames(folder));
        const std::u16string fits = old + u"\u00e9 one more";
        StringToFile(U16(path), fits, true, bomIfNeeded);
        checks.Expect(StringFromFile(U16(path)) == fits, "a rewrite that fits");
        const std::u16string shorter = u"\u00e9 short";
        StringToFile(U16(path), shorter, true, bomIfNeeded);
        checks.Expect(StringFromFile(U16(path)) == shorter, "a shorter rewrite");
        return checks.Result();
    }));
}

// A save killed between writing its temporary file and renaming it leaves the whole pad in the
// (synced) folder. The next start removes such files, and only those: files a writer still holds
// and new ones may be a save under way, and other names are the user's.
TEST(TextFileFailures, TemporaryFilesLeftByKilledSavesAreRemovedAndNothingElse) {
    TempFolder temp;
    const std::string folder = temp.Path();
    const auto make = [&](const std::string& name, int ageSeconds) {
        WriteBytes(folder + "/" + name, "the whole pad");
        const timespec times[2] = {{time(nullptr) - ageSeconds, 0},
                                   {time(nullptr) - ageSeconds, 0}};
        utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    make(".Main category.txt.a1b2c3d4e5f6.tmp", 120);
    make(".Categories.list.zzzzzzzzzzzz.tmp", 61);
    make(".Main category.txt.000000000000.tmp", 5); // a save may be writing it
    make(".held.txt.abcdefghijkl.tmp", 120);
    make(".pad.txt.ABCDEFGHIJKL.tmp", 120); // not a name of ours
    make(".pad.txt.abc.tmp", 120);
    make("pad.txt.abcdefghijkl.tmp", 120);
    make("notes.tmp", 120);
    ASSERT_EQ(mkdir((folder + "/.dir.abcdefghijkl.tmp").c_str(), 0700), 0);
    ASSERT_EQ(symlink("notes.tmp", (folder + "/.link.abcdefghijkl.tmp").c_str()), 0);
    const int held = open((folder + "/.held.txt.abcdefghijkl.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    std::vector<std::u16string> removed = RemoveStaleTempFiles(U16(folder));
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::u16string>{u".Categories.list.zzzzzzzzzzzz.tmp",
                                                    u".Main category.txt.a1b2c3d4e5f6.tmp"}));
    EXPECT_EQ(ListNames(folder), ".Main category.txt.000000000000.tmp .dir.abcdefghijkl.tmp "
                                 ".held.txt.abcdefghijkl.tmp .link.abcdefghijkl.tmp "
                                 ".pad.txt.ABCDEFGHIJKL.tmp .pad.txt.abc.tmp notes.tmp "
                                 "pad.txt.abcdefghijkl.tmp");
    close(held);
    EXPECT_EQ(RemoveStaleTempFiles(U16(folder)),
              std::vector<std::u16string>{u".held.txt.abcdefghijkl.tmp"});
    EXPECT_TRUE(RemoveStaleTempFiles(U16(folder + "/missing")).empty());
}
