#include "support_AppObjectTest.h"

#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.SingleInstance.h"

#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace WrenTest;
using WrenVcl::SendCopyData;
using WrenVcl::TAppData;

namespace {

// What Send gives, run as a second instance would: from a thread of its own, since the first one
// answers from this thread's event loop.
template <class F> auto FromAnotherStart(F Send) {
    auto reply = std::async(std::launch::async, Send);
    EXPECT_TRUE(WaitUntil(
        [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return reply.get();
}

std::optional<std::int32_t> SendFromSecondInstance(std::uint32_t tag, const std::string& data) {
    return FromAnotherStart([tag, data] { return SendCopyData(u"Wren Snipcase", tag, data); });
}

// A connection of another start of this user to the socket at path.
WrenPlatform::TFileDescriptor ConnectTo(const std::string& path, bool nonBlocking) {
    WrenPlatform::TFileDescriptor fd(
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd.Valid() &&
        ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fd.Reset();
    return fd;
}

TEST_F(AppObjectTest, ASecondInstanceHandsItsCommandLineToTheFirstAndForeignTagsAreRefused) {
    Start();
    EXPECT_FALSE(App->InstanceRunning());
    ASSERT_TRUE(App->SetSingleInstanceName(Main));
    EXPECT_TRUE(App->InstanceRunning());
    EXPECT_EQ(App->CopyDataID, WrenVcl::RegisterWindowMessage(u"quillstonecopydataid"));
    EXPECT_GE(App->CopyDataID, 0xC000u);

    // A foreign tag: no reply value, nothing received.
    App->Minimize();
    EXPECT_EQ(SendFromSecondInstance(App->CopyDataID + 1, WrenCore::Utf16ToUtf16LE(u"x")), 0);
    EXPECT_EQ(Main->Received, std::vector<std::u16string>{u""});

    // Our tag without data takes nothing.
    EXPECT_EQ(SendFromSecondInstance(App->CopyDataID, ""), 0);

    const std::u16string commandLine = u"\"/home/u/My Pads/notes.txt\" --über";
    EXPECT_EQ(SendFromSecondInstance(App->CopyDataID, WrenCore::Utf16ToUtf16LE(commandLine)),
              TAppData::CopyDataAccepted);
    EXPECT_EQ(Main->Received.back(), commandLine);
    // What the data asks for is the receiver's business: the window was not restored for it.
    EXPECT_TRUE(Main->isMinimized());
    EXPECT_TRUE(App->StartMinim);
}

// The program entry claims the settings folder before anything else of the program exists; a
// second start finds the first, and a socket left behind by an instance that was killed blocks
// nobody.
TEST_F(AppObjectTest, AStartClaimsTheFolderOnceAndAStaleSocketBlocksNothing) {
    using WrenVcl::TInstanceClaim;
    const std::string folder = Path("home/.config/Wren Snipcase/");
    const std::string socket = WrenVcl::SingleInstanceSocketPath(u"Wren Snipcase", folder);
    ASSERT_FALSE(socket.empty());
    {
        TInstanceClaim first = TInstanceClaim::Claim(u"Wren Snipcase", folder);
        ASSERT_EQ(first.State(), TInstanceClaim::Claimed);
        EXPECT_EQ(first.SocketPath(), socket);
        struct stat info {};
        ASSERT_EQ(lstat(socket.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(lstat((folder + "instance.lock").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const TInstanceClaim second = TInstanceClaim::Claim(u"Wren Snipcase", folder);
        EXPECT_EQ(second.State(), TInstanceClaim::Running);
        EXPECT_EQ(second.SocketPath(), socket);

        // A start that comes before the first has an event loop: its message waits.
        auto early = std::async(std::launch::async,
                                [&] { return WrenVcl::HandOverCopyData(socket, 5, "hi", 20000); });
        WrenVcl::TSingleInstanceServer server(
            [](WrenVcl::RCopyDataMessage& m) { m.Result = m.Data == "hi" ? 11 : 12; });
        ASSERT_TRUE(server.Listen(first));
        EXPECT_EQ(first.TakeDescriptor(), -1) << "the server owns the socket now";
        EXPECT_TRUE(WaitUntil(
            [&] { return early.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const WrenVcl::RHandOver answer = early.get();
        EXPECT_EQ(answer.Outcome, WrenVcl::RHandOver::Answered);
        EXPECT_EQ(answer.Reply, 11);
        server.Close();
        EXPECT_NE(lstat(socket.c_str(), &info), 0) << "closing removes the socket";
        EXPECT_EQ(TInstanceClaim::Claim(u"Wren Snipcase", folder).State(), TInstanceClaim::Running)
            << "the claim holds the folder until it goes";
    }
    {
        // The instance died without cleaning up: its socket file stays, nobody listens on it.
        TInstanceClaim killed = TInstanceClaim::Claim(u"Wren Snipcase", folder);
        ASSERT_EQ(killed.State(), TInstanceClaim::Claimed);
        close(killed.TakeDescriptor());
        killed = TInstanceClaim();
        struct stat info {};
        ASSERT_EQ(lstat(socket.c_str(), &info), 0);
        TInstanceClaim next = TInstanceClaim::Claim(u"Wren Snipcase", folder);
        EXPECT_EQ(next.State(), TInstanceClaim::Claimed);
        EXPECT_EQ(WrenVcl::HandOverCopyData(socket, 1, "x", 1000).Outcome,
                  WrenVcl::RHandOver::NoAnswer)
            << "listening, but no server has taken the socket yet";
    }
    // A claim that no server took removes its socket when it goes.
    struct stat info {};
    EXPECT_NE(lstat(socket.c_str(), &info), 0);
    EXPECT_EQ(WrenVcl::HandOverCopyData(socket, 1, "x", 1000).Outcome,
              WrenVcl::RHandOver::NotListening);
    // A folder whose lock file cannot be made cannot be claimed: the start runs on its own.
    WriteBytes(Path("file"), "");
    EXPECT_EQ(TInstanceClaim::Claim(u"Wren Snipcase", Path("file/sub")).State(),
              TInstanceClaim::Unavailable);
}

// The claim stands for the folder, not for the runtime folder of the shell that starts the
// program: a start with another runtime folder (or none) finds the first through the lock file.
// Two folders are two claims that never touch each other's socket.
TEST_F(AppObjectTest, TheClaimIsTheSettingsFolderWhateverTheRuntimeFolder) {
    using WrenVcl::TInstanceClaim;
    const std::string folder = Path("home/.config/Wren Snipcase");
    const TInstanceClaim first = TInstanceClaim::Claim(u"Wren Snipcase", folder);
    ASSERT_EQ(first.State(), TInstanceClaim::Claimed);
    for (const char* runtime : {"other-run", ""}) {
        if (*runtime) {
            MakeFolder(Path(runtime));
            chmod(Path(runtime).c_str(), 0700);
            SetEnv("XDG_RUNTIME_DIR", Path(runtime));
        } else {
            UnsetEnv("XDG_RUNTIME_DIR");
        }
        const TInstanceClaim second = TInstanceClaim::Claim(u"Wren Snipcase", folder + "/");
        EXPECT_EQ(second.State(), TInstanceClaim::Running) << runtime;
        EXPECT_EQ(second.SocketPath(), first.SocketPath()) << runtime;
    }
    const TInstanceClaim elsewhere = TInstanceClaim::Claim(u"Wren Snipcase", Path("portable"));
    ASSERT_EQ(elsewhere.State(), TInstanceClaim::Claimed);
    EXPECT_NE(elsewhere.SocketPath(), first.SocketPath());
    struct stat info {};
    EXPECT_EQ(lstat(first.SocketPath().c_str(), &info), 0);
}

// A start never hangs on an instance that is stopped or too busy to take connections: the one
// limit covers the connection, the sending and the answer, also once the listen queue is full.
TEST_F(AppObjectTest, AHandOverToAnInstanceThatNeverAnswersEndsWithinItsLimit) {
    using WrenVcl::TInstanceClaim;
    TInstanceClaim stopped = TInstanceClaim::Claim(u"Wren Snipcase", Path("cfg"));
    ASSERT_EQ(stopped.State(), TInstanceClaim::Claimed);
    std::vector<std::future<WrenVcl::RHandOver>> starts;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 24; ++i)
        starts.push_back(std::async(std::launch::async, [&] {
            return WrenVcl::HandOverCopyData(stopped.SocketPath(), 1, "show", 1000);
        }));
    for (auto& start : starts)
        EXPECT_EQ(start.get().Outcome, WrenVcl::RHandOver::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

// Closing removes the socket only while it is still this server's: a newer one at the same path
// stays. Suspended, nobody listens; resumed, the same socket answers again.
TEST_F(AppObjectTest, ClosingRemovesOnlyItsOwnSocketAndSuspendingStopsAnswering) {
    using WrenVcl::TInstanceClaim;
    TInstanceClaim claim = TInstanceClaim::Claim(u"Wren Snipcase", Path("cfg"));
    WrenVcl::TSingleInstanceServer server([](WrenVcl::RCopyDataMessage& m) { m.Result = 3; });
    ASSERT_TRUE(server.Listen(claim));
    const std::string socket = claim.SocketPath();
    const auto handOver = [&] {
        return FromAnotherStart([&] { return WrenVcl::HandOverCopyData(socket, 1, "x", 5000); });
    };
    EXPECT_EQ(handOver().Reply, 3);
    server.Suspend();
    EXPECT_FALSE(server.IsListening());
    EXPECT_EQ(handOver().Outcome, WrenVcl::RHandOver::NotListening);
    ASSERT_TRUE(server.Resume());
    EXPECT_EQ(handOver().Reply, 3);

    // Something else took the path meanwhile (a newer instance, say): it is left alone.
    std::filesystem::remove(socket);
    {
        TInstanceClaim newerClaim = TInstanceClaim::Claim(u"Wren Snipcase", Path("cfg2"));
        ASSERT_EQ(newerClaim.State(), TInstanceClaim::Claimed);
        std::filesystem::rename(newerClaim.SocketPath(), socket);
        close(newerClaim.TakeDescriptor());
    }
    struct stat before {};
    ASSERT_EQ(lstat(socket.c_str(), &before), 0);
    server.Close();
    struct stat after {};
    ASSERT_EQ(lstat(socket.c_str(), &after), 0) << "not this server's socket any more";
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(AppObjectTest, OnlyOneInstanceListensAndNobodyAnswersOnceItHasGone) {
    WrenVcl::TSingleInstanceServer first([](WrenVcl::RCopyDataMessage& m) { m.Result = 7; });
    WrenVcl::TSingleInstanceServer second([](WrenVcl::RCopyDataMessage& m) { m.Result = 8; });
    ASSERT_TRUE(first.Listen(u"Wren Snipcase"));
    EXPECT_FALSE(second.Listen(u"Wren Snipcase")) << "the first instance keeps its socket";
    EXPECT_EQ(SendFromSecondInstance(1, "ab"), 7);

    first.Close();
    EXPECT_FALSE(WrenVcl::SingleInstanceRunning(u"Wren Snipcase"));
    EXPECT_EQ(SendCopyData(u"Wren Snipcase", 1, "ab", 2000), std::nullopt);
    ASSERT_TRUE(second.Listen(u"Wren Snipcase"));
    EXPECT_EQ(SendFromSecondInstance(1, "ab"), 8);
}

// The socket file is reachable only through folders of this user that nobody else may enter.
TEST_F(AppObjectTest, TheSocketFileLivesInAPrivateFolderOfThisUser) {
    const std::string uid = std::to_string(getuid());
    EXPECT_EQ(WrenVcl::SingleInstanceSocketPath(u"Wren/Snipcase"),
              Path("run/Wren_Snipcase-" + uid + ".sock"));

    // A runtime folder that others may enter gives no file socket (the claim falls back to an
    // abstract one, below); nor does a shared folder such as /tmp, which another user could take.
    chmod(Path("run").c_str(), 0755);
    EXPECT_EQ(WrenVcl::SingleInstanceSocketPath(u"Wren Snipcase"), "");

    // Names count up to 63 characters, like window class names; a path too long for a socket
    // gives none.
    const std::u16string longName(80, u'n');
    chmod(Path("run").c_str(), 0700);
    EXPECT_EQ(WrenVcl::SingleInstanceSocketPath(longName),
              WrenVcl::SingleInstanceSocketPath(longName.substr(0, 63)));
    SetEnv("XDG_RUNTIME_DIR", Path(std::string(60, 'd')));
    MakeFolder(Path(std::string(60, 'd')));
    chmod(Path(std::string(60, 'd')).c_str(), 0700);
    EXPECT_EQ(WrenVcl::SingleInstanceSocketPath(longName), "");
}

// Without a runtime folder, or with one too long for a socket path, the first instance listens
// at an abstract socket whose name is random, written in its (private) lock file: it always fits,
// and no other user can take it first. Later starts find it there, and both ends check the user.
TEST_F(AppObjectTest, WithoutAUsableRuntimeFolderTheClaimListensAtARandomAbstractName) {
    using WrenVcl::TInstanceClaim;
    const std::string uid = std::to_string(getuid());
    const std::string longRuntime = Path(std::string(100, 'r'));
    MakeFolder(longRuntime);
    chmod(longRuntime.c_str(), 0700);
    for (const bool unset : {true, false}) {
        SCOPED_TRACE(unset ? "no runtime folder" : "a runtime folder too long for a socket");
        if (unset)
            UnsetEnv("XDG_RUNTIME_DIR");
        else
            SetEnv("XDG_RUNTIME_DIR", longRuntime);
        TInstanceClaim first = TInstanceClaim::Claim(u"Wren Snipcase", Path("cfg"));
        ASSERT_EQ(first.State(), TInstanceClaim::Claimed);
        const std::string address = first.SocketPath();
        EXPECT_EQ(address.rfind("@snipcase-" + uid + "-", 0), 0u) << address;
        EXPECT_EQ(ReadBytes(Path("cfg/instance.lock")), address + "\n");
        const TInstanceClaim second = TInstanceClaim::Claim(u"Wren Snipcase", Path("cfg"));
        EXPECT_EQ(second.State(), TInstanceClaim::Running);
        EXPECT_EQ(second.SocketPath(), address);
        const TInstanceClaim elsewhere = TInstanceClaim::Claim(u"Wren Snipcase", Path("cfg2"));
        EXPECT_NE(elsewhere.SocketPath(), address) << "every instance draws its own name";

        WrenVcl::TSingleInstanceServer server([](WrenVcl::RCopyDataMessage& m) { m.Result = 9; });
        ASSERT_TRUE(server.Listen(first));
        const WrenVcl::RHandOver answer =
            FromAnotherStart([&] { return WrenVcl::HandOverCopyData(address, 1, "x", 20000); });
        EXPECT_EQ(answer.Outcome, WrenVcl::RHandOver::Answered);
        EXPECT_EQ(answer.Reply, 9);
    }
}

// Lowers this process's descriptor limit for one scope.
class TScopedFileLimit {
public:
    explicit TScopedFileLimit(rlim_t limit) {
        getrlimit(RLIMIT_NOFILE, &FOld);
        const rlimit lowered{limit, FOld.rlim_max};
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~TScopedFileLimit() { setrlimit(RLIMIT_NOFILE, &FOld); }
    TScopedFileLimit(const TScopedFileLimit&) = delete;
    TScopedFileLimit& operator=(const TScopedFileLimit&) = delete;

private:
    rlimit FOld{};
};

int OpenDescriptors() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

// A program of the same user opens many connections and never sends. The server keeps only a
// few of them, so it neither runs out of descriptors nor stops taking connections, and a start
// that comes after them is answered.
TEST_F(AppObjectTest, AFloodOfIdleConnectionsDoesNotKeepAStartFromBeingAnswered) {
    using WrenVcl::TInstanceClaim;
    TInstanceClaim claim = TInstanceClaim::Claim(u"Wren Snipcase", Path("cfg"));
    WrenVcl::TSingleInstanceServer server([](WrenVcl::RCopyDataMessage& m) { m.Result = 4; });
    ASSERT_TRUE(server.Listen(claim));
    const std::string socket = claim.SocketPath();
    constexpr int Flood = 250;
    // Room for the flood's own ends and a few more, not for the server to keep them all.
    const TScopedFileLimit limit(static_cast<rlim_t>(OpenDescriptors() + Flood + 50));
    std::vector<WrenPlatform::TFileDescriptor> idle;
    auto flood = std::async(std::launch::async, [&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (static_cast<int>(idle.size()) < Flood && std::chrono::steady_clock::now() < giveUp) {
            if (WrenPlatform::TFileDescriptor fd = ConnectTo(socket, true); fd.Valid())
                idle.push_back(std::move(fd));
            else
                std::this_thread::yield(); // the queue is full: the server takes some first
        }
        return static_cast<int>(idle.size());
    });
    ASSERT_TRUE(WaitUntil(
        [&] { return flood.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        30000));
    EXPECT_EQ(flood.get(), Flood);
    EXPECT_LE(server.ClientCount(), WrenVcl::TSingleInstanceServer::MaxClients);

    const WrenVcl::RHandOver answer =
        FromAnotherStart([&] { return WrenVcl::HandOverCopyData(socket, 1, "toggle", 20000); });
    EXPECT_EQ(answer.Outcome, WrenVcl::RHandOver::Answered);
    EXPECT_EQ(answer.Reply, 4);
}

// While the process has no descriptor left, a waiting connection cannot be taken: the server stops
// asking (instead of being woken for it again and again) and takes it once descriptors are free.
TEST_F(AppObjectTest, WhileDescriptorsAreShortTheServerWaitsAndThenAnswers) {
    using WrenVcl::TInstanceClaim;
    TInstanceClaim claim = TInstanceClaim::Claim(u"Wren Snipcase", Path("cfg"));
    WrenVcl::TSingleInstanceServer server([](WrenVcl::RCopyDataMessage& m) { m.Result = 6; });
    ASSERT_TRUE(server.Listen(claim));
    const std::string socket = claim.SocketPath();
    const WrenPlatform::TFileDescriptor start = ConnectTo(socket, false);
    ASSERT_TRUE(start.Valid());
    const std::string message = WrenPlatform::EncodeCopyData(1, "show");
    ASSERT_EQ(::send(start.Get(), message.data(), message.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(message.size()));
    EXPECT_FALSE(server.AcceptPaused());
    {
        // No descriptor number below the limit is free: accept fails with EMFILE. (Everything
        // this test and the server call then has been called before: the sanitizers' first look
        // at a class needs a descriptor of its own.)
        const int lowestFree = ::dup(0);
        ASSERT_GE(lowestFree, 0);
        ::close(lowestFree);
        const TScopedFileLimit limit(static_cast<rlim_t>(lowestFree));
        EXPECT_TRUE(WaitUntil([&] { return server.AcceptPaused(); }));
    }
    EXPECT_TRUE(WaitUntil([&] { return !server.AcceptPaused(); }));
    char reply[WrenPlatform::CopyDataReplySize];
    ASSERT_EQ(::recv(start.Get(), reply, sizeof reply, MSG_WAITALL),
              static_cast<ssize_t>(sizeof reply));
    EXPECT_EQ(std::string(reply, sizeof reply), WrenPlatform::EncodeCopyDataReply(6));
}

// The messages as they travel: a message is complete only with all of its bytes, and a byte
// count above the limit is refused before any data is read.
TEST(InstanceMessages, DecodingTakesWholeMessagesAndRefusesOversizedOnes) {
    using WrenPlatform::RCopyDataDecoded;
    const std::string packet = WrenPlatform::EncodeCopyData(0xC123, "toggle");
    EXPECT_EQ(packet.substr(0, 8), std::string("\x23\xC1\0\0\x06\0\0\0", 8));
    for (std::size_t cut = 0; cut < packet.size(); ++cut)
        EXPECT_EQ(WrenPlatform::DecodeCopyData(packet.substr(0, cut)).State,
                  RCopyDataDecoded::Incomplete)
            << cut;
    const RCopyDataDecoded whole = WrenPlatform::DecodeCopyData(packet + "next");
    EXPECT_EQ(whole.State, RCopyDataDecoded::Complete);
    EXPECT_EQ(whole.DataTag, 0xC123u);
    EXPECT_EQ(whole.Data, "toggle");
    EXPECT_EQ(WrenPlatform::DecodeCopyData(std::string("\1\0\0\0\1\0\x10\0", 8)).State,
              RCopyDataDecoded::TooLarge);
    EXPECT_EQ(WrenPlatform::EncodeCopyDataReply(-2), std::string("\xFE\xFF\xFF\xFF", 4));
}

} // namespace
