// One running instance per user: the first instance listens on a local socket named after its
// single-instance name; a later instance finds it there and hands it its data (a copy-data
// record: a tag, a byte count and the bytes) instead of starting a second program.
//
// The socket lives in the user's private runtime folder ($XDG_RUNTIME_DIR, else a folder of the
// user's own under /tmp that only the user may enter), and both ends check that the other end
// runs as the same user, so another user can neither receive nor send these messages.
//
// Wire format: tag (32 bits), byte count (32 bits), the bytes; the answer is the reply (32
// bits). All little-endian.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLocalServer;
class QLocalSocket;

namespace WrenVcl {

// A name keeps at most this many characters (a window class name of 64 with its terminator).
inline constexpr std::size_t MaxSingleInstanceNameLength = 63;
// The most bytes one message carries; larger messages are refused unread.
inline constexpr std::uint32_t MaxCopyDataBytes = 1u << 20;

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

// The socket of Name for this user, or empty when no private folder can be had or the path is
// too long for a socket.
std::string SingleInstanceSocketPath(std::u16string_view Name);

// True when an instance of this user listens under Name.
bool SingleInstanceRunning(std::u16string_view Name);

// Hands the record to the instance listening under Name and waits until it has handled it (at
// most TimeoutMs). The reply, or nothing when no instance of this user answered in time.
std::optional<std::int32_t> SendCopyData(std::u16string_view Name, std::uint32_t DataTag,
                                         std::string_view Data, int TimeoutMs = 10000);

// What a start of the program finds under a single-instance name, decided before the program
// reads any of its files. Claim checks for a running instance and, when there is none, starts
// listening at once (a socket left by an instance that ended abruptly is replaced), all under a
// lock: of two starts at the same moment exactly one claims the name. Messages that arrive before
// a server takes the socket over wait in the socket, to be handled once the event loop runs.
class TInstanceClaim {
public:
    enum TState {
        Unavailable, // no private folder for the socket: every start runs on its own
        Claimed,     // this process listens now; hand the socket to a TSingleInstanceServer
        Running      // another instance of this user listens; hand it the command instead
    };

    static TInstanceClaim Claim(std::u16string_view Name);

    TInstanceClaim() = default;
    TInstanceClaim(TInstanceClaim&& Other) noexcept;
    TInstanceClaim& operator=(TInstanceClaim&& Other) noexcept;
    // A socket that no server took over is closed and removed.
    ~TInstanceClaim();

    TState State() const { return FState; }
    const std::string& SocketPath() const { return FPath; }
    // The listening socket, now the caller's (-1 unless Claimed and not yet taken).
    int TakeDescriptor();

private:
    void Release() noexcept;

    TState FState = Unavailable;
    int FFd = -1;
    std::string FPath;
};

// The listening end. Each complete message is handed to the handler on the main thread; the
// handler sets Message.Result, which is sent back.
class TSingleInstanceServer : public QObject {
    Q_OBJECT

public:
    using THandler = std::function<void(RCopyDataMessage& Message)>;

    explicit TSingleInstanceServer(THandler Handler, QObject* Parent = nullptr);
    ~TSingleInstanceServer() override;

    // Starts listening under Name. False when another instance of this user already listens
    // there or the socket cannot be made; a socket left behind by a crashed instance is replaced.
    bool Listen(std::u16string_view Name);
    // Takes over the socket of a claim; false when the claim holds none.
    bool Listen(TInstanceClaim& Claim);
    bool IsListening() const;
    const std::string& SocketPath() const { return FPath; }
    void Close();

    // A sender that has not finished its message within this time is dropped.
    static constexpr int SenderTimeoutMs = 10000;

private:
    void Accept();

    THandler FHandler;
    QLocalServer* FServer;
    std::string FPath;
};

} // namespace WrenVcl
