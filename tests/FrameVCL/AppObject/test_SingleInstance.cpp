#include "support_AppObjectTest.h"

#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.SingleInstance.h"

#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace WrenTest;
using WrenVcl::SendCopyData;
using WrenVcl::TAppData;

namespace {

// The second instance: it sends from a thread of its own, since the first one answers from this
// thread's event loop.
std::optional<std::int32_t> SendFromSecondInstance(std::uint32_t tag, const std::string& data) {
    auto reply = std::async(std::launch::async,
                            [tag, data] { return SendCopyData(u"Wren Snipcase", tag, data); });
    EXPECT_TRUE(WaitUntil(
        [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return reply.get();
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

// The program entry claims the name before anything else of the program exists; a second start
// finds the first, and a socket left behind by an instance that was killed blocks nobody.
TEST_F(AppObjectTest, AStartClaimsTheNameOnceAndAStaleSocketBlocksNothing) {
    using WrenVcl::TInstanceClaim;
    const std::string socket = WrenVcl::SingleInstanceSocketPath(u"Wren Snipcase");
    {
        TInstanceClaim first = TInstanceClaim::Claim(u"Wren Snipcase");
        ASSERT_EQ(first.State(), TInstanceClaim::Claimed);
        EXPECT_EQ(first.SocketPath(), socket);
        struct stat info {};
        ASSERT_EQ(lstat(socket.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(TInstanceClaim::Claim(u"Wren Snipcase").State(), TInstanceClaim::Running);

        // A start that comes before the first has an event loop: its message waits.
        auto early = std::async(std::launch::async,
                                [] { return SendCopyData(u"Wren Snipcase", 5, "hi", 20000); });
        WrenVcl::TSingleInstanceServer server(
            [](WrenVcl::RCopyDataMessage& m) { m.Result = m.Data == "hi" ? 11 : 12; });
        ASSERT_TRUE(server.Listen(first));
        EXPECT_EQ(first.TakeDescriptor(), -1) << "the server owns the socket now";
        EXPECT_TRUE(WaitUntil(
            [&] { return early.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(early.get(), 11);
        server.Close();
        EXPECT_NE(lstat(socket.c_str(), &info), 0) << "closing removes the socket";
    }
    {
        // The instance died without cleaning up: its socket file stays, nobody listens on it.
        TInstanceClaim killed = TInstanceClaim::Claim(u"Wren Snipcase");
        ASSERT_EQ(killed.State(), TInstanceClaim::Claimed);
        close(killed.TakeDescriptor());
        struct stat info {};
        ASSERT_EQ(lstat(socket.c_str(), &info), 0);
        EXPECT_FALSE(WrenVcl::SingleInstanceRunning(u"Wren Snipcase"));
        TInstanceClaim next = TInstanceClaim::Claim(u"Wren Snipcase");
        EXPECT_EQ(next.State(), TInstanceClaim::Claimed);
    }
    // A claim that no server took removes its socket when it goes.
    struct stat info {};
    EXPECT_NE(lstat(socket.c_str(), &info), 0);
    // Without a private folder there is nothing to claim: every start runs.
    SetEnv("XDG_RUNTIME_DIR", Path(std::string(60, 'd')));
    MakeFolder(Path(std::string(60, 'd')));
    chmod(Path(std::string(60, 'd')).c_str(), 0700);
    EXPECT_EQ(TInstanceClaim::Claim(std::u16string(80, u'n')).State(), TInstanceClaim::Unavailable);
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

// The socket is reachable only through folders of this user that nobody else may enter.
TEST_F(AppObjectTest, TheSocketLivesInAPrivateFolderOfThisUser) {
    const std::string uid = std::to_string(getuid());
    EXPECT_EQ(WrenVcl::SingleInstanceSocketPath(u"Wren/Snipcase"),
              Path("run/Wren_Snipcase-" + uid + ".sock"));

    // A runtime folder that others may enter is not used.
    chmod(Path("run").c_str(), 0755);
    const std::string fallback = "/tmp/snipcase-" + uid;
    EXPECT_EQ(WrenVcl::SingleInstanceSocketPath(u"Wren Snipcase"),
              fallback + "/Wren Snipcase-" + uid + ".sock");
    struct stat info {};
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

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

} // namespace
