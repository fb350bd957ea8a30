// One running instance per user and guarded folder: the first instance holds a lock in the
// folder it guards (the settings folder: one monitor per set of files) and listens on a local
// socket named after that folder; a later instance finds the lock taken and hands the first its
// data (a copy-data record: a tag, a byte count and the bytes) instead of starting a second
// program.
//
// The socket lives in the user's private runtime folder ($XDG_RUNTIME_DIR, else a folder of the
// user's own under /tmp that only the user may enter); its path is also written into the lock
// file, so that a start from a shell with another runtime folder still finds it. Both ends check
// that the other end runs as the same user, so another user can neither receive nor send these
// messages.
//
// Wire format: tag (32 bits), byte count (32 bits), the bytes; the answer is the reply (32
// bits). All little-endian.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLocalSocket;
class QSocketNotifier;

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
// The socket of Name for the instance that guards Folder: named after the folder's path, so that
// instances guarding two folders never take or remove each other's socket. Empty as above.
std::string SingleInstanceSocketPath(std::u16string_view Name, std::string_view Folder);

// True when an instance of this user listens under Name.
bool SingleInstanceRunning(std::u16string_view Name);

// Hands the record to the instance listening under Name and waits until it has handled it (at
// most TimeoutMs). The reply, or nothing when no instance of this user answered in time.
std::optional<std::int32_t> SendCopyData(std::u16string_view Name, std::uint32_t DataTag,
                                         std::string_view Data, int TimeoutMs = 10000);

// What a hand-over to the instance listening at a socket came to.
struct RHandOver {
    enum TOutcome {
        Answered,     // the instance handled the data; Reply is its answer
        NotListening, // nobody listens there (yet, or any more), or it went without answering
        NoAnswer      // it did not take the data or answer within the time given
    };
    TOutcome Outcome = NotListening;
    std::int32_t Reply = 0;
};

// Hands the record to the instance listening at SocketPath. TimeoutMs covers all of it: the
// connection (which a stopped or busy instance with a full queue never accepts), the sending and
// the answer; nothing here waits longer.
RHandOver HandOverCopyData(const std::string& SocketPath, std::uint32_t DataTag,
                           std::string_view Data, int TimeoutMs);

// What a start of the program finds for the folder it guards, decided before the program reads
// any of its files. Claim takes the lock file "instance.lock" in Folder (made when missing) and
// keeps it for the life of the claim; with it, it starts listening at once (a socket left by an
// instance that ended abruptly is replaced). Of two starts at the same moment exactly one claims
// the folder, whatever their runtime folders. Messages that arrive before a server takes the
// socket over wait in the socket, to be handled once the event loop runs.
class TInstanceClaim {
public:
    enum TState {
        Unavailable, // the lock file cannot be had: every start runs on its own
        Claimed,     // this process holds the folder; hand the socket to a TSingleInstanceServer
        Running      // another process holds it; hand it the command at SocketPath() instead
    };

    static TInstanceClaim Claim(std::u16string_view Name, const std::string& Folder);

    TInstanceClaim() = default;
    TInstanceClaim(TInstanceClaim&& Other) noexcept;
    TInstanceClaim& operator=(TInstanceClaim&& Other) noexcept;
    // A socket that no server took over is closed and removed.
    ~TInstanceClaim();

    TState State() const { return FState; }
    // Claimed: where this process listens (empty when no socket could be made). Running: where
    // the holder listens, as its lock file says.
    const std::string& SocketPath() const { return FPath; }
    // The listening socket, now the caller's (-1 unless Claimed and not yet taken).
    int TakeDescriptor();

private:
    friend class TSingleInstanceServer;
    void Release() noexcept;

    TState FState = Unavailable;
    int FFd = -1;
    int FLockFd = -1;
    std::string FPath;
    // The socket file this claim made.
    std::uint64_t FDevice = 0, FInode = 0;
};

// The listening end. Each complete message is handed to the handler on the main thread; the
// handler sets Message.Result, which is sent back. A sender that gave up waiting before its
// message was read is not handled: its start has ended already.
class TSingleInstanceServer : public QObject {
    Q_OBJECT

public:
    using THandler = std::function<void(RCopyDataMessage& Message)>;

    explicit TSingleInstanceServer(THandler Handler, QObject* Parent = nullptr);
    ~TSingleInstanceServer() override;

    // Starts listening under Name. False when another instance of this user already listens
    // there or the socket cannot be made; a socket left behind by a crashed instance is replaced.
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
    // one listening and wait for this process to end. Only for a server made from a claim.
    void Suspend();
    // Listens again at the same place after Suspend; false when the socket cannot be made.
    bool Resume();

    // A sender that has not finished its message within this time is dropped.
    static constexpr int SenderTimeoutMs = 10000;

private:
    // Serves the listening socket Fd made at Path (file Device, Inode); on failure closes it and
    // removes the file, which must still be ours.
    bool Adopt(int Fd, std::uint64_t Device, std::uint64_t Inode, const std::string& Path,
               bool Claimed);
    bool TakeSocket(int Fd, const std::string& Path);
    void StopListening();
    void Accept();
    void Serve(QLocalSocket* Socket);

    THandler FHandler;
    int FListenFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    std::string FPath;
    // The socket file this server made, to tell it from a newer one at the same path.
    std::uint64_t FDevice = 0, FInode = 0;
    // Listening under a claim's lock (held for the claim's life) rather than the path's own.
    bool FClaimed = false;
};

} // namespace WrenVcl
