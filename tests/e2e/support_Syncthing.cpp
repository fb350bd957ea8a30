/*
 * Runs Syncthing instances for the tests: the constructor gives each a home, key, device ID, API
 * key and two loopback ports; ShareFolderWith writes that home's whole configuration around one
 * shared folder; Start and Stop run and end the server; and ConnectedTo and Log report on it. The
 * command line client reaches the running server through its GUI port and API key, and the
 * server's output goes to one log file in the home.
 */
#include "support_Syncthing.h"

#include "support_Snipcase.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace E2E {

namespace fs = std::filesystem;

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!bound)
        throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

namespace {

// Only PATH is taken from the test's environment (with a fallback when it is unset); HOME points
// Syncthing at the instance's own home.
TEnvironment SyncthingEnvironment(const std::string& Home) {
    const char* path = std::getenv("PATH");
    return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + Home,
            // No upgrade checks, no default folder in the home.
            "STNOUPGRADE=1", "STNODEFAULTFOLDER=1", "LC_ALL=C.UTF-8"};
}

// A key of 32 characters, each drawn from the 26 lowercase letters and 10 digits.
std::string RandomKey() {
    std::random_device random;
    std::string key;
    for (int i = 0; i < 32; ++i)
        key += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return key;
}

// Drops trailing line breaks, carriage returns and spaces only, so "ID-1\r\n" becomes "ID-1";
// leading blanks stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

// The members are initialised in their declaration order, so the key and both ports exist before
// the body runs. Either failing step throws, with the command's output in the message.
TSyncthing::TSyncthing(const std::string& Home, const std::string& Name)
    : FHome(Home), FName(Name), FApiKey(RandomKey()), FListenPort(FreeLoopbackPort()),
      FGuiPort(FreeLoopbackPort()) {
    // The home must exist before the commands run, since it is also their working folder.
    fs::create_directories(FHome);
    const TEnvironment environment = SyncthingEnvironment(FHome);
    RRun generate = RunToEnd({"syncthing", "generate", "--home=" + FHome, "--no-default-folder"},
                             environment, FHome);
    if (generate.ExitCode != 0)
        throw std::runtime_error("syncthing generate failed: " + generate.Output);
    RRun id =
        RunToEnd({"syncthing", "serve", "--home=" + FHome, "--device-id"}, environment, FHome);
    // The device ID is the whole trimmed output; an empty one counts as a failure even with exit
    // code 0.
    FDeviceId = Trimmed(id.Output);
    if (id.ExitCode != 0 || FDeviceId.empty())
        throw std::runtime_error("no device id: " + id.Output);
}

TSyncthing::~TSyncthing() {
    Stop();
}

void TSyncthing::ShareFolderWith(const TSyncthing& Other, const std::string& Folder) {
    // The folder and its .stfolder marker are created here, matching the markerName written below.
    fs::create_directories(Folder + "/.stfolder");
    // Each device entry carries the device's own listen port, so either instance can dial the
    // other on 127.0.0.1.
    const auto device = [](const TSyncthing& Device) {
        return "    <device id=\"" + Device.FDeviceId + "\" name=\"" + Device.FName +
               "\" compression=\"metadata\" introducer=\"false\">\n"
               "        <address>tcp://127.0.0.1:" +
               std::to_string(Device.FListenPort) + "</address>\n    </device>\n";
    };
    // Everything that would reach beyond 127.0.0.1 is off; the GUI has no TLS, so that the
    // command line client talks to it without a certificate.
    WriteFile(FHome + "/config.xml",
              "<configuration version=\"36\">\n"
              "    <folder id=\"snipcase\" label=\"Snipcase\" path=\"" +
                  Folder +
                  "\" type=\"sendreceive\" rescanIntervalS=\"3600\" fsWatcherEnabled=\"true\" "
                  "fsWatcherDelayS=\"1\" ignorePerms=\"false\" autoNormalize=\"true\">\n"
                  "        <device id=\"" +
                  FDeviceId + "\"></device>\n        <device id=\"" + Other.FDeviceId +
                  "\"></device>\n"
                  "        <maxConflicts>-1</maxConflicts>\n"
                  "        <markerName>.stfolder</markerName>\n"
                  "    </folder>\n" +
                  device(*this) + device(Other) +
                  "    <gui enabled=\"true\" tls=\"false\">\n"
                  "        <address>127.0.0.1:" +
                  std::to_string(FGuiPort) + "</address>\n        <apikey>" + FApiKey +
                  "</apikey>\n    </gui>\n"
                  "    <options>\n"
                  "        <listenAddress>tcp://127.0.0.1:" +
                  std::to_string(FListenPort) +
                  "</listenAddress>\n"
                  "        <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                  "        <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                  "        <relaysEnabled>false</relaysEnabled>\n"
                  "        <natEnabled>false</natEnabled>\n"
                  "        <urAccepted>-1</urAccepted>\n"
                  "        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                  "        <crashReportingEnabled>false</crashReportingEnabled>\n"
                  "        <announceLANAddresses>false</announceLANAddresses>\n"
                  "        <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
                  "        <startBrowser>false</startBrowser>\n"
                  "    </options>\n"
                  "</configuration>\n");
}

// Standard output and standard error share one file, which Log reads back.
void TSyncthing::Start() {
    FProcess = std::make_unique<TChild>(
        std::vector<std::string>{"syncthing", "serve", "--home=" + FHome, "--no-browser",
                                 "--no-restart"},
        SyncthingEnvironment(FHome),
        RRedirect{.Stdout = FHome + "/syncthing.log", .Stderr = FHome + "/syncthing.log"});
}

// Stops only a running process, waiting up to 10 s, and always drops the handle, so the
// destructor's later call finds nothing to stop.
void TSyncthing::Stop() {
    if (FProcess && FProcess->Running())
        FProcess->Stop(10s);
    FProcess.reset();
}

// Returns the client's output only; its exit code is not checked, so a failure shows up as
// unexpected output.
std::string TSyncthing::Cli(const std::vector<std::string>& Arguments) const {
    std::vector<std::string> command{"syncthing", "cli",
                                     "--gui-address=127.0.0.1:" + std::to_string(FGuiPort),
                                     "--gui-apikey=" + FApiKey};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    return RunToEnd(command, SyncthingEnvironment(FHome), FHome, 20s).Output;
}

bool TSyncthing::ConnectedTo(const TSyncthing& Other) const {
    const std::string connections = Cli({"show", "connections"});
    // The quoted ID matches the device's key in the JSON, not a longer ID that merely contains it.
    const std::size_t at = connections.find("\"" + Other.FDeviceId + "\"");
    if (at == std::string::npos)
        return false;
    // "connected": true counts only before the first '}' after the ID. With "ID": { "connected":
    // false }, "OTHER": { "connected": true }, the true lies past that '}' and the result is
    // false.
    const std::size_t end = connections.find('}', at);
    const std::size_t connected = connections.find("\"connected\": true", at);
    return connected != std::string::npos && connected < end;
}

std::string TSyncthing::Log() const {
    return ReadFile(FHome + "/syncthing.log");
}

} // namespace E2E
