#include "Platform.InstanceChannel.h"

#include "WrenCore.AppData.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.PrivateFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace WrenPlatform {

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& Other) noexcept {
    if (this != &Other)
        Reset(Other.Release());
    return *this;
}

int TFileDescriptor::Release() noexcept {
    return std::exchange(FFd, -1);
}

void TFileDescriptor::Reset(int Fd) noexcept {
    if (FFd >= 0)
        ::close(FFd);
    FFd = Fd;
}

namespace {

using TClock = std::chrono::steady_clock;

constexpr int ListenBacklog = 16;
constexpr char AbstractMark = '@';
constexpr std::size_t AbstractRandomLength = 24;

void PutUInt32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t GetUInt32(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// A folder only this user can enter: owned by the user, no access for anyone else, and not a
// symbolic link that someone could point elsewhere.
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// A folder where nobody else can put or replace a file: the user's own, writable by nobody else.
bool IsOwnFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 022) == 0;
}

std::string PrivateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' && IsPrivateFolder(runtime) ? runtime : std::string();
}

std::string FolderWithDelimiter(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool IsAbstract(const std::string& address) {
    return !address.empty() && address[0] == AbstractMark;
}

// The socket address of a path, or of "@name" (an abstract name: a leading zero byte, no file).
// Its length, 0 when the address does not fit.
socklen_t SocketAddress(const std::string& address, sockaddr_un& out) {
    out = sockaddr_un{};
    out.sun_family = AF_UNIX;
    if (address.size() >= sizeof out.sun_path || address.empty())
        return 0;
    if (IsAbstract(address)) {
        std::memcpy(out.sun_path + 1, address.data() + 1, address.size() - 1);
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
    }
    std::memcpy(out.sun_path, address.c_str(), address.size() + 1);
    return static_cast<socklen_t>(sizeof out);
}

// Connects fd to the socket at address, again when a signal interrupts; connect's result, with
// errno as connect left it.
int ConnectTo(int fd, const std::string& address) {
    sockaddr_un socketAddress;
    const socklen_t length = SocketAddress(address, socketAddress);
    if (length == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length);
    while (result != 0 && errno == EINTR);
    return result;
}

int RemainingMs(TClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, TClock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, RemainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Connects fd (non-blocking) to address before deadline. A listener whose queue is full
// (stopped, or too busy to accept) makes connect fail at once with EAGAIN: tried again until the
// deadline.
RHandOver::TOutcome ConnectBefore(int fd, const std::string& address, TClock::time_point deadline) {
    for (;;) {
        if (ConnectTo(fd, address) == 0)
            return RHandOver::Answered;
        if (errno != EAGAIN)
            return RHandOver::NotListening;
        const int left = RemainingMs(deadline);
        if (left <= 0)
            return RHandOver::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
    }
}

bool SendAll(int fd, std::string_view bytes, TClock::time_point deadline) {
    while (!bytes.empty()) {
        if (!WaitFor(fd, POLLOUT, deadline))
            return false;
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// What waiting for size bytes came to: all of them, the deadline, or the other end gone.
RHandOver::TOutcome ReceiveExactly(int fd, char* buffer, std::size_t size,
                                   TClock::time_point deadline) {
    std::size_t got = 0;
    while (got < size) {
        if (!WaitFor(fd, POLLIN, deadline))
            return RHandOver::NoAnswer;
        const ssize_t read = ::recv(fd, buffer + got, size - got, MSG_DONTWAIT);
        if (read == 0)
            return RHandOver::NotListening;
        if (read < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return RHandOver::NotListening;
        }
        got += static_cast<std::size_t>(read);
    }
    return RHandOver::Answered;
}

struct RFileId {
    std::uint64_t Device = 0, Inode = 0;
};

// A socket listening at address, replacing a file left there; -1 when it cannot be made (an
// abstract name that is taken, say). Id receives the identity of the socket file (none for an
// abstract name).
int ListenAt(const std::string& address, RFileId& id) {
    sockaddr_un socketAddress;
    const socklen_t length = SocketAddress(address, socketAddress);
    if (length == 0)
        return -1;
    const bool abstract = IsAbstract(address);
    if (!abstract)
        ::unlink(address.c_str());
    TFileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid())
        return -1;
    struct stat info {};
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0)
        return -1;
    if ((!abstract &&
         (::chmod(address.c_str(), 0600) != 0 || ::lstat(address.c_str(), &info) != 0)) ||
        ::listen(fd.Get(), ListenBacklog) != 0) {
        if (!abstract)
            ::unlink(address.c_str());
        return -1;
    }
    id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return fd.Release();
}

// Removes the socket file at path when it is still the one with identity id: a newer instance
// may have replaced it.
void RemoveIfOurs(const std::string& path, const RFileId& id) {
    struct stat info {};
    if (!IsAbstract(path) && ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_dev) == id.Device &&
        static_cast<std::uint64_t>(info.st_ino) == id.Inode)
        ::unlink(path.c_str());
}

// A random abstract name for this user: nobody can take it before this process does, since
// nobody knows it before it is written into the (private) lock file.
std::string RandomAbstractAddress() {
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[AbstractRandomLength];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return {};
    std::string address =
        std::string(1, AbstractMark) + "snipcase-" + std::to_string(::getuid()) + "-";
    for (const unsigned char byte : random)
        address += Alphabet[byte % (sizeof Alphabet - 1)];
    return address;
}

// Listens at preferred when it can, else at a random abstract name. Address receives where.
int ListenSomewhere(const std::string& preferred, std::string& address, RFileId& id) {
    if (!preferred.empty()) {
        const int fd = ListenAt(preferred, id);
        if (fd >= 0) {
            address = preferred;
            return fd;
        }
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string random = RandomAbstractAddress();
        id = {};
        const int fd = random.empty() ? -1 : ListenAt(random, id);
        if (fd >= 0) {
            address = random;
            return fd;
        }
    }
    return -1;
}

// FNV-1a, 64 bits: stable across processes and builds.
std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string FileNameOfName(std::u16string_view Name) {
    std::string name = WrenCore::U8(Name.substr(0, MaxSingleInstanceNameLength));
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    return name + "-" + std::to_string(::getuid());
}

std::string SocketPathIn(std::u16string_view Name, const std::string& suffix) {
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty())
        return {};
    const std::string path = FolderWithDelimiter(folder) + FileNameOfName(Name) + suffix + ".sock";
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

// The address written in a lock file, when it is a usable one.
std::string ReadSocketAddress(int lockFd) {
    char buffer[sizeof(sockaddr_un::sun_path)] = {};
    const ssize_t read = ::pread(lockFd, buffer, sizeof buffer - 1, 0);
    if (read <= 0)
        return {};
    std::string address(buffer, static_cast<std::size_t>(read));
    if (const std::size_t end = address.find('\n'); end != std::string::npos)
        address.resize(end);
    return address.size() > 1 && (address[0] == '/' || IsAbstract(address)) ? address
                                                                            : std::string();
}

void WriteSocketAddress(int lockFd, const std::string& address) {
    const std::string line = address + "\n";
    if (::ftruncate(lockFd, 0) != 0)
        return;
    // A start that cannot read it looks where its own runtime folder says.
    [[maybe_unused]] const ssize_t written = ::pwrite(lockFd, line.data(), line.size(), 0);
}

int OpenLockFile(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Takes the lock without waiting: 0 when taken, else the errno (EWOULDBLOCK: someone holds it).
int TryLock(int fd) {
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return locked == 0 ? 0 : errno;
}

// The folder for the lock of an instance known by name alone: the private runtime folder, else
// the user's settings folder, which only the user may write.
std::string NameLockFolder() {
    if (std::string runtime = PrivateRuntimeFolder(); !runtime.empty())
        return runtime;
    const std::u16string config = WrenCore::UserConfigFolder();
    if (config.empty())
        return {};
    WrenCore::ForcePrivateDirectories(config);
    const std::string folder = WrenCore::U8(config);
    return IsOwnFolder(folder) ? folder : std::string();
}

std::string NameLockFile(std::u16string_view Name) {
    const std::string folder = NameLockFolder();
    return folder.empty() ? std::string()
                          : FolderWithDelimiter(folder) + FileNameOfName(Name) + ".lock";
}

} // namespace

// ---- The wire ---------------------------------------------------------------------------------

std::string EncodeCopyData(std::uint32_t DataTag, std::string_view Data) {
    std::string packet;
    packet.reserve(CopyDataHeaderSize + Data.size());
    PutUInt32(packet, DataTag);
    PutUInt32(packet, static_cast<std::uint32_t>(Data.size()));
    packet += Data;
    return packet;
}

std::string EncodeCopyDataReply(std::int32_t Result) {
    std::string reply;
    PutUInt32(reply, static_cast<std::uint32_t>(Result));
    return reply;
}

RCopyDataDecoded DecodeCopyData(std::string_view Bytes) {
    RCopyDataDecoded decoded;
    if (Bytes.size() < CopyDataHeaderSize)
        return decoded;
    const std::uint32_t count = GetUInt32(Bytes.data() + 4);
    if (count > MaxCopyDataBytes) {
        decoded.State = RCopyDataDecoded::TooLarge;
        return decoded;
    }
    if (Bytes.size() - CopyDataHeaderSize < count)
        return decoded;
    decoded.State = RCopyDataDecoded::Complete;
    decoded.DataTag = GetUInt32(Bytes.data());
    decoded.Data.assign(Bytes.substr(CopyDataHeaderSize, count));
    return decoded;
}

// ---- Addresses --------------------------------------------------------------------------------

std::string SingleInstanceSocketPath(std::u16string_view Name) {
    return SocketPathIn(Name, "");
}

std::string SingleInstanceSocketPath(std::u16string_view Name, std::string_view Folder) {
    char hash[17];
    std::snprintf(
        hash, sizeof hash, "%016llx",
        static_cast<unsigned long long>(Fnv1a64(FolderWithDelimiter(std::string(Folder)))));
    return SocketPathIn(Name, std::string("-") + hash);
}

bool PeerIsThisUser(int Fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

// ---- A start that finds another instance --------------------------------------------------------

RHandOver HandOverCopyData(const std::string& Address, std::uint32_t DataTag, std::string_view Data,
                           int TimeoutMs) {
    RHandOver result;
    if (Address.empty() || Address.size() >= sizeof(sockaddr_un::sun_path) ||
        Data.size() > MaxCopyDataBytes)
        return result;
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    const TFileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid())
        return result;
    result.Outcome = ConnectBefore(fd.Get(), Address, deadline);
    if (result.Outcome != RHandOver::Answered)
        return result;
    if (!PeerIsThisUser(fd.Get())) {
        result.Outcome = RHandOver::NotListening;
        return result;
    }
    if (!SendAll(fd.Get(), EncodeCopyData(DataTag, Data), deadline)) {
        result.Outcome = RemainingMs(deadline) > 0 ? RHandOver::NotListening : RHandOver::NoAnswer;
        return result;
    }
    char reply[CopyDataReplySize];
    result.Outcome = ReceiveExactly(fd.Get(), reply, sizeof reply, deadline);
    if (result.Outcome == RHandOver::Answered)
        result.Reply = static_cast<std::int32_t>(GetUInt32(reply));
    return result;
}

bool InstanceAnswersAt(const std::string& Address) {
    const TFileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd.Valid() && ConnectTo(fd.Get(), Address) == 0 && PeerIsThisUser(fd.Get());
}

// ---- The first instance -------------------------------------------------------------------------

TInstanceClaim TInstanceClaim::Claim(std::u16string_view Name, const std::string& Folder) {
    if (Folder.empty() || Folder[0] != '/')
        return {};
    const std::string folder = FolderWithDelimiter(Folder);
    // The settings folder: the user's alone when it is made here.
    WrenCore::ForcePrivateDirectories(WrenCore::Utf8ToUtf16(folder));
    return ClaimLock(folder + "instance.lock", SingleInstanceSocketPath(Name, Folder));
}

TInstanceClaim TInstanceClaim::ClaimName(std::u16string_view Name) {
    const std::string lockFile = NameLockFile(Name);
    if (lockFile.empty())
        return {};
    return ClaimLock(lockFile, SingleInstanceSocketPath(Name));
}

std::string TInstanceClaim::HolderOfName(std::u16string_view Name) {
    const std::string lockFile = NameLockFile(Name);
    if (lockFile.empty())
        return {};
    // Read without taking the lock: a look that held it for a moment would make a start at that
    // moment believe another instance runs. An address left by an instance that has ended
    // answers nobody.
    const TFileDescriptor lock(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!lock.Valid())
        return {};
    const std::string address = ReadSocketAddress(lock.Get());
    return address.empty() ? SingleInstanceSocketPath(Name) : address;
}

TInstanceClaim TInstanceClaim::ClaimLock(const std::string& LockFile,
                                         const std::string& PreferredPath) {
    TInstanceClaim claim;
    TFileDescriptor lock(OpenLockFile(LockFile));
    if (!lock.Valid())
        return claim;
    if (const int error = TryLock(lock.Get()); error != 0) {
        if (error == EWOULDBLOCK) {
            claim.FState = Running;
            claim.FPath = ReadSocketAddress(lock.Get());
            if (claim.FPath.empty())
                claim.FPath = PreferredPath;
        }
        return claim;
    }
    claim.FState = Claimed;
    claim.FLockFd = std::move(lock);
    RFileId id;
    claim.FFd.Reset(ListenSomewhere(PreferredPath, claim.FPath, id));
    claim.FDevice = id.Device;
    claim.FInode = id.Inode;
    if (claim.FFd.Valid())
        WriteSocketAddress(claim.FLockFd.Get(), claim.FPath);
    else
        claim.FPath.clear();
    return claim;
}

TInstanceClaim::TInstanceClaim(TInstanceClaim&& Other) noexcept
    : FState(Other.FState), FFd(std::move(Other.FFd)), FLockFd(std::move(Other.FLockFd)),
      FPath(std::move(Other.FPath)), FDevice(Other.FDevice), FInode(Other.FInode) {
    Other.FPath.clear();
}

TInstanceClaim& TInstanceClaim::operator=(TInstanceClaim&& Other) noexcept {
    if (this != &Other) {
        Release();
        FState = Other.FState;
        FFd = std::move(Other.FFd);
        FLockFd = std::move(Other.FLockFd);
        FPath = std::move(Other.FPath);
        FDevice = Other.FDevice;
        FInode = Other.FInode;
        Other.FPath.clear();
    }
    return *this;
}

TInstanceClaim::~TInstanceClaim() {
    Release();
}

void TInstanceClaim::Release() noexcept {
    // The socket goes first, while the lock still keeps any newer instance away from it.
    if (FFd.Valid()) {
        FFd.Reset();
        RemoveSocketFile();
    }
    FLockFd.Reset();
}

int TInstanceClaim::TakeDescriptor() {
    return FFd.Release();
}

int TInstanceClaim::ListenAgain() {
    if (FState != Claimed || FPath.empty())
        return -1;
    RFileId id;
    const int fd = ListenAt(FPath, id);
    if (fd >= 0) {
        FDevice = id.Device;
        FInode = id.Inode;
    }
    return fd;
}

void TInstanceClaim::RemoveSocketFile() const {
    RemoveIfOurs(FPath, {FDevice, FInode});
}

} // namespace WrenPlatform
