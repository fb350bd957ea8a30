// The channel between two starts of the program: one running instance per user and guarded folder.
// The first instance holds a lock file in the folder it guards (the settings folder: one monitor
// per set of files) and listens on a local socket; a later start finds the lock taken and hands
// the first its data (a copy-data record: a tag, a byte count and the bytes) instead of starting a
// second program.
//
// Where the socket is: in the user's private runtime folder ($XDG_RUNTIME_DIR, when only the user
// may enter it and the path fits a socket address), named after the guarded folder. Without one,
// an abstract socket (no file; Linux) whose name is random, made anew by every instance. Either
// way its address is written into the lock file, which only the user can read, so that a start
// from a shell with another runtime folder, or none, still finds it; a name nobody can guess
// cannot be taken first by another user. Both ends check that the other end runs as the same
// user (SO_PEERCRED), so another user can neither receive nor send these messages.
//
// Wire format: tag (32 bits), byte count (32 bits), the bytes; the answer is the reply (32
// bits). All little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace WrenPlatform {

// A name keeps at most this many characters (a window class name of 64 with its terminator).
inline constexpr std::size_t MaxSingleInstanceNameLength = 63;
// The most bytes one message carries; larger messages are refused unread.
inline constexpr std::uint32_t MaxCopyDataBytes = 1u << 20;
// The bytes before a message's data: its tag and its byte count.
inline constexpr std::size_t CopyDataHeaderSize = 8;
// The bytes of an answer.
inline constexpr std::size_t CopyDataReplySize = 4;

// A file descriptor owned by one object: closed when it goes.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd = -1) noexcept : FFd(Fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& Other) noexcept : FFd(Other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& Other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const noexcept { return FFd; }
    bool Valid() const noexcept { return FFd >= 0; }
    // The descriptor, now the caller's.
    int Release() noexcept;
    void Reset(int Fd = -1) noexcept;

private:
    int FFd;
};

// ---- The wire ---------------------------------------------------------------------------------

// One message as it travels.
std::string EncodeCopyData(std::uint32_t DataTag, std::string_view Data);
std::string EncodeCopyDataReply(std::int32_t Result);

// What the bytes received so far from one sender hold.
struct RCopyDataDecoded {
    enum TState {
        Incomplete, // wait for more
        Complete,   // DataTag and Data hold the message
        TooLarge    // the byte count is above MaxCopyDataBytes: drop the sender unread
    };
    TState State = Incomplete;
    std::uint32_t DataTag = 0;
    std::string Data;
};
// Decodes the first message in Bytes; bytes after it are not looked at.
RCopyDataDecoded DecodeCopyData(std::string_view Bytes);

// ---- Addresses --------------------------------------------------------------------------------

// The file socket of Name for this user in the private runtime folder, or empty when there is no
// such folder or the path is too long for a socket address.
std::string SingleInstanceSocketPath(std::u16string_view Name);
// As above for the instance that guards Folder: named after the folder's path, so that instances
// guarding two folders never take or remove each other's socket.
std::string SingleInstanceSocketPath(std::u16string_view Name, std::string_view Folder);

// The peer of a connected local socket runs as this user.
bool PeerIsThisUser(int Fd);

// ---- A start that finds another instance --------------------------------------------------------

// What a hand-over to the instance listening at an address came to.
struct RHandOver {
    enum TOutcome {
        Answered,     // the instance handled the data; Reply is its answer
        NotListening, // nobody listens there (yet, or any more), or it went without answering
        NoAnswer      // it did not take the data or answer within the time given
    };
    TOutcome Outcome = NotListening;
    std::int32_t Reply = 0;
};

// Hands the record to the instance listening at Address (a socket path, or "@" and an abstract
// name). TimeoutMs covers all of it: the connection (which a stopped or busy instance with a full
// queue never accepts), the sending and the answer; nothing here waits longer.
RHandOver HandOverCopyData(const std::string& Address, std::uint32_t DataTag, std::string_view Data,
                           int TimeoutMs);

// An instance of this user listens at Address and takes connections.
bool InstanceAnswersAt(const std::string& Address);

// ---- The first instance -------------------------------------------------------------------------

// What a start of the program finds for the folder it guards, decided before the program reads
// any of its files. Claim takes the lock file "instance.lock" in Folder (made, private, when
// missing) and keeps it for the life of the claim; with it, it starts listening at once (a socket
// left by an instance that ended abruptly is replaced). Of two starts at the same moment exactly
// one claims the folder, whatever their runtime folders. Messages that arrive before a server
// takes the socket over wait in the socket, to be handled once the event loop runs.
class TInstanceClaim {
public:
    enum TState {
        Unavailable, // the lock file cannot be had: every start runs on its own
        Claimed,     // this process holds the folder; hand the socket to a server
        Running      // another process holds it; hand it the command at SocketPath() instead
    };

    static TInstanceClaim Claim(std::u16string_view Name, const std::string& Folder);
    // The same for an instance known by Name alone (no guarded folder): the lock file is
    // "<Name>-<uid>.lock" in the private runtime folder, or in the user's settings folder
    // ($XDG_CONFIG_HOME) when there is none.
    static TInstanceClaim ClaimName(std::u16string_view Name);
    // Where the instance that took Name's lock last listens (or listened), as the lock file says;
    // empty when there is no lock file.
    static std::string HolderOfName(std::u16string_view Name);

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
    // Claimed: listens again at SocketPath() after the socket was closed (a server that stopped
    // taking messages for a while); -1 when it cannot. The descriptor is the caller's.
    int ListenAgain();
    // Removes the socket file at SocketPath() when it is still the one this claim made.
    void RemoveSocketFile() const;

private:
    static TInstanceClaim ClaimLock(const std::string& LockFile, const std::string& PreferredPath);
    void Release() noexcept;

    TState FState = Unavailable;
    TFileDescriptor FFd;
    TFileDescriptor FLockFd;
    std::string FPath;
    // The socket file this claim made (none for an abstract socket).
    std::uint64_t FDevice = 0, FInode = 0;
};

} // namespace WrenPlatform
