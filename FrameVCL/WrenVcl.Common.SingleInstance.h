// One running instance per user and guarded folder, on the channel of Platform.InstanceChannel.h
// (the lock file, the socket, the peer check and the wire format live there): the names of
// window messages, the record handed to the form that listens, and the server that reads other
// starts' messages on the main thread.
#pragma once

#include "Platform.InstanceChannel.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace WrenVcl {

using WrenPlatform::HandOverCopyData;
using WrenPlatform::MaxCopyDataBytes;
using WrenPlatform::MaxSingleInstanceNameLength;
using WrenPlatform::RHandOver;
using WrenPlatform::SingleInstanceSocketPath;
using WrenPlatform::TInstanceClaim;

// The same number in 0xC000..0xFFFF in every process for the same name (ASCII letters compared
// without regard to case), as a registered window message would be.
std::uint32_t RegisterWindowMessage(std::u16string_view Name);

// One message from another instance, and the reply the receiver gives to it.
struct RCopyDataMessage {
    std::uint32_t DataTag = 0;
    std::string Data; // the byte count is Data.size()
    std::int32_t Result = 0;
};

// Delivered (sent, not posted) to the form that listens for other instances.
class TCopyDataEvent : public QEvent {
public:
    static constexpr QEvent::Type CopyDataEventType =
        static_cast<QEvent::Type>(QEvent::User + 0x4A);
    explicit TCopyDataEvent(RCopyDataMessage& AMessage)
        : QEvent(CopyDataEventType), Message(AMessage) {}
    RCopyDataMessage& Message;
};

// True when an instance of this user listens under Name.
bool SingleInstanceRunning(std::u16string_view Name);

// Hands the record to the instance listening under Name and waits until it has handled it (at
// most TimeoutMs). The reply, or nothing when no instance of this user answered in time.
std::optional<std::int32_t> SendCopyData(std::u16string_view Name, std::uint32_t DataTag,
                                         std::string_view Data, int TimeoutMs = 10000);

// The listening end. Each complete message is handed to the handler on the main thread; the
// handler sets Message.Result, which is sent back. A sender that gave up waiting before its
// message was read is not handled: its start has ended already.
//
// Another program of the user may open connections and never send: the server keeps at most
// MaxClients senders at once and drops the oldest idle one for a new one, takes at most that many
// connections per turn of the event loop, and stops taking connections for a moment while the
// process is short of descriptors. What else the main thread does (captures) never waits for it.
class TSingleInstanceServer : public QObject {
    Q_OBJECT

public:
    using THandler = std::function<void(RCopyDataMessage& Message)>;

    explicit TSingleInstanceServer(THandler Handler, QObject* Parent = nullptr);
    ~TSingleInstanceServer() override;

    // Starts listening under Name, holding Name's lock (TInstanceClaim::ClaimName) until Close.
    // False when another instance of this user holds it or no socket can be made; a socket left
    // behind by a crashed instance is replaced.
    bool Listen(std::u16string_view Name);
    // Takes over the socket of a claim; false when the claim holds none. The claim must outlive
    // the server: its lock guards the socket.
    bool Listen(TInstanceClaim& Claim);
    bool IsListening() const;
    const std::string& SocketPath() const { return FPath; }
    // Stops listening and removes the socket, under the lock and only when the file is still
    // the one this server made.
    void Close();
    // Stops taking messages for a while (a window that is about to end): later starts find no
    // one listening and wait for this process to end.
    void Suspend();
    // Listens again at the same place after Suspend; false when the socket cannot be made.
    bool Resume();
    // True while connections wait because the process is short of descriptors.
    bool AcceptPaused() const { return FAcceptPaused; }
    // The senders being served now.
    int ClientCount() const;

    // A sender that has not finished its message within this time is dropped.
    static constexpr int SenderTimeoutMs = 10000;
    // The senders served at once.
    static constexpr int MaxClients = 8;
    // How long taking connections pauses while descriptors are short.
    static constexpr int AcceptPauseMs = 100;

private:
    struct RClient {
        QPointer<QLocalSocket> Socket;
        // Its message is complete (being handled, or answered): the sender is not idle.
        std::shared_ptr<bool> Handled;
    };

    // Serves the listening socket Fd of the claim; on failure closes it and removes its file.
    bool Adopt(int Fd);
    void StopListening();
    void Accept();
    // Makes room for one more sender: true when there is room (an idle sender may be dropped).
    bool MakeRoom();
    bool DropOldestIdle();
    void PauseAccepting();
    void Serve(QLocalSocket* Socket);

    THandler FHandler;
    int FListenFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    QTimer* FResumeTimer = nullptr;
    bool FAcceptPaused = false;
    std::string FPath;
    // The claim whose lock guards the socket: the caller's, or FOwnClaim for Listen(Name).
    TInstanceClaim* FClaim = nullptr;
    std::unique_ptr<TInstanceClaim> FOwnClaim;
    // Oldest first.
    std::vector<RClient> FClients;
};

} // namespace WrenVcl
