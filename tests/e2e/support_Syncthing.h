// Syncthing instances for the tests of several machines on one host: each with a home of its
// own, listening on TCP at a free port of 127.0.0.1 only, its GUI and REST API on another, and
// every way out of the loopback addresses off (global and local discovery, relays, NAT
// traversal, STUN, usage and crash reports, upgrades), so that no traffic leaves the host.
#pragma once

#include "support_Process.h"

#include <memory>
#include <string>

namespace E2E {

// A free TCP port of 127.0.0.1, as the system gives one to a socket bound to port 0.
int FreeLoopbackPort();

class TSyncthing {
public:
    // Makes Home with a new key and certificate; the instance is not started yet.
    TSyncthing(const std::string& Home, const std::string& Name);
    ~TSyncthing();

    const std::string& DeviceId() const { return FDeviceId; }
    int ListenPort() const { return FListenPort; }

    // Writes the configuration: one folder at Folder (its marker made), shared with Other,
    // rescanned 1 s after a change, keeping every conflict copy.
    void ShareFolderWith(const TSyncthing& Other, const std::string& Folder);
    void Start();
    void Stop();
    // True once the instance is connected to Other.
    bool ConnectedTo(const TSyncthing& Other) const;
    // What the instance logged (for failure messages).
    std::string Log() const;

private:
    std::string Cli(const std::vector<std::string>& Arguments) const;

    std::string FHome;
    std::string FName;
    std::string FDeviceId;
    std::string FApiKey;
    int FListenPort = 0;
    int FGuiPort = 0;
    std::unique_ptr<TChild> FProcess;
};

} // namespace E2E
