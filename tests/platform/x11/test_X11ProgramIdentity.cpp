// The program behind a window on a real X server: through X-Resource for windows of this test and
// of another process, through _NET_WM_PID on a server without X-Resource, and nothing at all for
// windows that are gone.
#include "Platform.ProgramIdentityX11.h"
#include "support_X11.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <limits.h>
#include <unistd.h>

using namespace WrenPlatform;
using namespace X11Test;

namespace {

std::string OwnExeName() {
    std::array<char, PATH_MAX> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    const std::string exe(path.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    return exe.substr(exe.rfind('/') + 1);
}

std::string OwnComm() {
    std::ifstream in("/proc/self/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::string HostName() {
    std::array<char, HOST_NAME_MAX + 1> name{};
    gethostname(name.data(), name.size() - 1);
    return name.data();
}

// A connection of the test's own, with windows it makes and names.
class TClient {
public:
    explicit TClient(const char* display = nullptr) : FConnection(xcb_connect(display, nullptr)) {}
    ~TClient() { xcb_disconnect(FConnection); }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    bool Valid() const { return !xcb_connection_has_error(FConnection); }
    xcb_connection_t* Connection() const { return FConnection; }

    xcb_window_t Window(xcb_window_t parent = XCB_NONE) {
        const xcb_window_t window = xcb_generate_id(FConnection);
        xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, window,
                          parent != XCB_NONE ? parent : Root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        Sync();
        return window;
    }
    void SetString(xcb_window_t window, xcb_atom_t property, const std::string& value) {
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING,
                            8, static_cast<std::uint32_t>(value.size()), value.data());
        Sync();
    }
    void SetCardinal(xcb_window_t window, const char* property, std::uint32_t value) {
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, window, Atom(property),
                            XCB_ATOM_CARDINAL, 32, 1, &value);
        Sync();
    }
    void Destroy(xcb_window_t window) {
        xcb_destroy_window(FConnection, window);
        Sync();
    }
    // A round trip: everything asked before is done.
    void Sync() {
        std::free(
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    }

private:
    xcb_window_t Root() const {
        return xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    }
    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            FConnection,
            xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    xcb_connection_t* FConnection;
};

bool NoEventWaits(xcb_connection_t* connection) {
    xcb_generic_event_t* event = xcb_poll_for_event(connection);
    std::free(event);
    return event == nullptr;
}

class ProgramIdentityOnX11 : public TX11Test {
protected:
    void SetUp() override {
        TX11Test::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Maker.Valid());
        ASSERT_TRUE(Asker.Valid());
    }
    TClient Maker; // makes the windows, as the copying program would
    TClient Asker; // asks who made them, as the clipboard reader does
};

} // namespace

TEST_F(ProgramIdentityOnX11, AWindowOfThisProcessNamesItsExecutableAndComm) {
    const xcb_window_t window = Maker.Window();
    RProgramIdentity program = ProgramOfWindow(Asker.Connection(), window);
    EXPECT_EQ(program.ExeName, OwnExeName());
    EXPECT_EQ(program.Comm, OwnComm());
    EXPECT_EQ(program.WmInstance, "");
    EXPECT_EQ(program.WmClass, "");
    EXPECT_EQ(program.DisplayName(), OwnExeName());

    Maker.SetString(window, XCB_ATOM_WM_CLASS, std::string("snipcase-inst\0Snipcase-Class\0", 29));
    program = ProgramOfWindow(Asker.Connection(), window);
    EXPECT_EQ(program.ExeName, OwnExeName());
    EXPECT_EQ(program.WmInstance, "snipcase-inst");
    EXPECT_EQ(program.WmClass, "Snipcase-Class");
    EXPECT_TRUE(MatchesProgramList(program, u"other; SNIPCASE-CLASS"));
    EXPECT_TRUE(NoEventWaits(Asker.Connection()));
}

TEST_F(ProgramIdentityOnX11, AWidgetWindowWithoutClassTakesItsTopLevelsClass) {
    const xcb_window_t top = Maker.Window();
    Maker.SetString(top, XCB_ATOM_WM_CLASS, std::string("vt100\0XTerm\0", 12));
    const xcb_window_t inner = Maker.Window(Maker.Window(top));
    const RProgramIdentity program = ProgramOfWindow(Asker.Connection(), inner);
    EXPECT_EQ(program.WmInstance, "vt100");
    EXPECT_EQ(program.WmClass, "XTerm");
    EXPECT_EQ(program.ExeName, OwnExeName());

    // Another client's window above it (a window manager's frame) is not the program's.
    TClient frameMaker;
    const xcb_window_t frame = frameMaker.Window();
    frameMaker.SetString(frame, XCB_ATOM_WM_CLASS, std::string("frame\0Frame\0", 12));
    const xcb_window_t framed = Maker.Window(frame);
    EXPECT_EQ(ProgramOfWindow(Asker.Connection(), framed).WmClass, "");
}

TEST_F(ProgramIdentityOnX11, AWindowOfAnotherProcessNamesThatProcess) {
    TBackground helper(HelperPath(), {"window"});
    const QByteArray id = helper.ReadLine();
    ASSERT_FALSE(id.isEmpty());
    bool ok = false;
    const auto window = static_cast<xcb_window_t>(id.toUInt(&ok, 0));
    ASSERT_TRUE(ok) << id.constData();
    const RProgramIdentity program = ProgramOfWindow(Asker.Connection(), window);
    const std::string helperName = QFileInfo(HelperPath()).fileName().toStdString();
    EXPECT_EQ(program.ExeName, helperName);
    // The kernel keeps 15 bytes of a command's name.
    EXPECT_EQ(program.Comm, helperName.substr(0, 15));
    EXPECT_TRUE(
        MatchesProgramList(program, QFileInfo(HelperPath()).fileName().toUpper().toStdU16String()));
}

TEST_F(ProgramIdentityOnX11, NoWindowOrAWindowThatIsGoneGivesNothingAndNoStrayError) {
    const xcb_window_t window = Maker.Window();
    Maker.Destroy(window);
    EXPECT_FALSE(ProgramOfWindow(Asker.Connection(), window).Known());
    EXPECT_FALSE(ProgramOfWindow(Asker.Connection(), XCB_NONE).Known());
    EXPECT_FALSE(ProgramOfWindow(nullptr, window).Known());
    EXPECT_TRUE(NoEventWaits(Asker.Connection())) << "a failed request's error is not an event";
    // The connection still works.
    EXPECT_EQ(ProgramOfWindow(Asker.Connection(), Maker.Window()).ExeName, OwnExeName());
}

// A server without X-Resource (as some remote and nested servers are): the window's _NET_WM_PID
// names the process, but only on the host WM_CLIENT_MACHINE names.
TEST_F(ProgramIdentityOnX11, WithoutXResourceTheWindowsProcessIdServesOnThisHostOnly) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-extension"),
                  QStringLiteral("X-Resource")});
    ASSERT_TRUE(server.waitForStarted(20000));
    struct REnd {
        QProcess& Server;
        ~REnd() {
            Server.terminate();
            if (!Server.waitForFinished(20000))
                Server.kill();
        }
    } end{server};
    ASSERT_TRUE(WaitUntil([&] { return server.canReadLine(); }));
    const std::string display = ":" + server.readLine().trimmed().toStdString();

    TClient maker(display.c_str());
    TClient asker(display.c_str());
    ASSERT_TRUE(maker.Valid());
    ASSERT_TRUE(asker.Valid());
    const xcb_window_t window = maker.Window();
    EXPECT_FALSE(ProgramOfWindow(asker.Connection(), window).Known()) << "nothing names it";

    maker.SetCardinal(window, "_NET_WM_PID", static_cast<std::uint32_t>(getpid()));
    EXPECT_FALSE(ProgramOfWindow(asker.Connection(), window).Known())
        << "a process id without its host may be another machine's";
    maker.SetString(window, XCB_ATOM_WM_CLIENT_MACHINE, "elsewhere.example.org");
    EXPECT_FALSE(ProgramOfWindow(asker.Connection(), window).Known());

    maker.SetString(window, XCB_ATOM_WM_CLIENT_MACHINE, HostName());
    const RProgramIdentity program = ProgramOfWindow(asker.Connection(), window);
    EXPECT_EQ(program.ExeName, OwnExeName());
    EXPECT_EQ(program.Comm, OwnComm());
}

// xclip connects, then leaves a child to serve the copy and ends: the process X-Resource names is
// gone. The window's _NET_WM_PID, on this host, then names the program.
TEST_F(ProgramIdentityOnX11, AProcessIdOfTheWindowServesWhenTheClientsProcessHasEnded) {
    ASSERT_EQ(RunClient("xclip", {"-selection", "clipboard"}, "from xclip").ExitCode, 0);
    xcb_connection_t* connection = Maker.Connection();
    auto* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 9, "CLIPBOARD"), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_atom_t clipboard = atom->atom;
    std::free(atom);
    auto* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    ASSERT_NE(owner, nullptr);
    const xcb_window_t window = owner->owner;
    std::free(owner);
    ASSERT_NE(window, XCB_NONE);
    struct RRelease {
        xcb_connection_t* Connection;
        xcb_atom_t Clipboard;
        ~RRelease() {
            // xclip ends when it loses the clipboard.
            xcb_set_selection_owner(Connection, XCB_NONE, Clipboard, XCB_CURRENT_TIME);
            xcb_flush(Connection);
        }
    } release{connection, clipboard};

    EXPECT_FALSE(ProgramOfWindow(Asker.Connection(), window).Known());
    // Any client may set a window's properties: this test speaks for xclip.
    Maker.SetCardinal(window, "_NET_WM_PID", static_cast<std::uint32_t>(getpid()));
    Maker.SetString(window, XCB_ATOM_WM_CLIENT_MACHINE, HostName());
    EXPECT_EQ(ProgramOfWindow(Asker.Connection(), window).ExeName, OwnExeName());
}
