#include "WrenVcl.Common.SingleInstance.h"

#include "WrenCore.Encoding.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace WrenVcl {

namespace {

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t ReplySize = 4;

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
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

std::string PrivateRuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && runtime[0] == '/' && IsPrivateFolder(runtime))
        return runtime;
    const std::string fallback = "/tmp/snipcase-" + std::to_string(getuid());
    mkdir(fallback.c_str(), 0700); // an existing folder is checked below like a new one
    return IsPrivateFolder(fallback) ? fallback : std::string();
}

// The peer of a connected local socket runs as this user.
bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == getuid();
}

class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : FFd(fd) {}
    ~TFileDescriptor() {
        if (FFd >= 0)
            close(FFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

using TClock = std::chrono::steady_clock;

int RemainingMs(TClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, TClock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, RemainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// The address of the local socket at path (SingleInstanceSocketPath keeps it short enough).
sockaddr_un SocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Connects fd to the socket at path, again when a signal interrupts; connect's result, with
// errno as connect left it.
int ConnectTo(int fd, const std::string& path) {
    const sockaddr_un address = SocketAddress(path);
    int result;
    do
        result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    return result;
}

// Connects fd (non-blocking) to the socket at path before deadline. A listener whose queue is
// full (stopped, or too busy to accept) makes connect fail at once with EAGAIN: tried again until
// the deadline.
RHandOver::TOutcome ConnectBefore(int fd, const std::string& path, TClock::time_point deadline) {
    for (;;) {
        if (ConnectTo(fd, path) == 0)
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
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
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
        const ssize_t read = recv(fd, buffer + got, size - got, MSG_DONTWAIT);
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

// Held while an instance checks for another one and starts listening under a name, so that two
// instances starting together cannot both decide they are the first.
class TListenLock {
public:
    explicit TListenLock(const std::string& socketPath)
        : FFd(open((socketPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (FFd.Get() >= 0)
            while (flock(FFd.Get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    TFileDescriptor FFd;
};

// Whether an instance listens at path. Asked without waiting: an instance that is alive but too
// busy to take the connection (its queue is full) still counts as running.
bool SomeoneListensAt(const std::string& path) {
    const TFileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return false;
    const int result = ConnectTo(fd.Get(), path);
    // Refused or missing: nobody there, whatever file an ended instance left behind.
    return result == 0 || errno == EAGAIN || errno == EINPROGRESS;
}

struct RFileId {
    std::uint64_t Device = 0, Inode = 0;
};

// A socket listening at path, replacing whatever is there; -1 when it cannot be made. Id
// receives the identity of the socket file.
int ListenAt(const std::string& path, RFileId& id) {
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const sockaddr_un address = SocketAddress(path);
    struct stat info {};
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0 || lstat(path.c_str(), &info) != 0) {
        close(fd);
        unlink(path.c_str());
        return -1;
    }
    id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return fd;
}

// Removes the socket file at path when it is still the one with identity id: a newer instance
// may have replaced it.
void RemoveIfOurs(const std::string& path, const RFileId& id) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_dev) == id.Device &&
        static_cast<std::uint64_t>(info.st_ino) == id.Inode)
        unlink(path.c_str());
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

std::string FolderWithDelimiter(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The socket path written in a lock file, when it is a usable one.
std::string ReadSocketPath(int lockFd) {
    char buffer[sizeof(sockaddr_un::sun_path)] = {};
    const ssize_t read = pread(lockFd, buffer, sizeof buffer - 1, 0);
    if (read <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(read));
    if (const std::size_t end = path.find('\n'); end != std::string::npos)
        path.resize(end);
    return path.size() > 1 && path[0] == '/' ? path : std::string();
}

void WriteSocketPath(int lockFd, const std::string& path) {
    const std::string line = path + "\n";
    if (ftruncate(lockFd, 0) != 0)
        return;
    // A start that cannot read it looks where its own runtime folder says.
    [[maybe_unused]] const ssize_t written = pwrite(lockFd, line.data(), line.size(), 0);
}

} // namespace

TInstanceClaim TInstanceClaim::Claim(std::u16string_view Name, const std::string& Folder) {
    TInstanceClaim claim;
    if (Folder.empty() || Folder[0] != '/')
        return claim;
    const std::string folder = FolderWithDelimiter(Folder);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const int lockFd =
        open((folder + "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return claim;
    int locked;
    while ((locked = flock(lockFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        claim.FPath = held ? ReadSocketPath(lockFd) : std::string();
        close(lockFd);
        if (held) {
            claim.FState = Running;
            if (claim.FPath.empty())
                claim.FPath = SingleInstanceSocketPath(Name, Folder);
        }
        return claim;
    }
    claim.FState = Claimed;
    claim.FLockFd = lockFd;
    const std::string path = SingleInstanceSocketPath(Name, Folder);
    if (path.empty())
        return claim;
    RFileId id;
    claim.FFd = ListenAt(path, id);
    claim.FDevice = id.Device;
    claim.FInode = id.Inode;
    if (claim.FFd >= 0) {
        claim.FPath = path;
        WriteSocketPath(lockFd, path);
    }
    return claim;
}

TInstanceClaim::TInstanceClaim(TInstanceClaim&& Other) noexcept
    : FState(Other.FState), FFd(Other.FFd), FLockFd(Other.FLockFd), FPath(std::move(Other.FPath)),
      FDevice(Other.FDevice), FInode(Other.FInode) {
    Other.FFd = -1;
    Other.FLockFd = -1;
    Other.FPath.clear();
}

TInstanceClaim& TInstanceClaim::operator=(TInstanceClaim&& Other) noexcept {
    if (this != &Other) {
        Release();
        FState = Other.FState;
        FFd = Other.FFd;
        FLockFd = Other.FLockFd;
        FPath = std::move(Other.FPath);
        FDevice = Other.FDevice;
        FInode = Other.FInode;
        Other.FFd = -1;
        Other.FLockFd = -1;
        Other.FPath.clear();
    }
    return *this;
}

TInstanceClaim::~TInstanceClaim() {
    Release();
}

void TInstanceClaim::Release() noexcept {
    // The socket goes first, while the lock still keeps any newer instance away from it.
    if (FFd >= 0) {
        close(FFd);
        RemoveIfOurs(FPath, {FDevice, FInode});
    }
    FFd = -1;
    if (FLockFd >= 0)
        close(FLockFd);
    FLockFd = -1;
}

int TInstanceClaim::TakeDescriptor() {
    const int fd = FFd;
    FFd = -1;
    return fd;
}

std::uint32_t RegisterWindowMessage(std::u16string_view Name) {
    // FNV-1a over the upper-cased name: stable across processes and builds.
    std::uint32_t hash = 2166136261u;
    for (char16_t c : Name) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        for (const unsigned byte : {unsigned(c & 0xFF), unsigned(c >> 8)}) {
            hash ^= byte;
            hash *= 16777619u;
        }
    }
    return 0xC000u + (hash % 0x4000u);
}

namespace {

std::string SocketPathIn(std::u16string_view Name, const std::string& suffix) {
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty())
        return {};
    std::string name = WrenCore::U8(Name.substr(0, MaxSingleInstanceNameLength));
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    std::string path = FolderWithDelimiter(folder);
    path += name + "-" + std::to_string(getuid()) + suffix + ".sock";
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

} // namespace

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

bool SingleInstanceRunning(std::u16string_view Name) {
    const std::string path = SingleInstanceSocketPath(Name);
    if (path.empty())
        return false;
    const TFileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd.Get() >= 0 && ConnectTo(fd.Get(), path) == 0 && PeerIsThisUser(fd.Get());
}

RHandOver HandOverCopyData(const std::string& SocketPath, std::uint32_t DataTag,
                           std::string_view Data, int TimeoutMs) {
    RHandOver result;
    if (SocketPath.empty() || SocketPath.size() >= sizeof(sockaddr_un::sun_path) ||
        Data.size() > MaxCopyDataBytes)
        return result;
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    const TFileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return result;
    result.Outcome = ConnectBefore(fd.Get(), SocketPath, deadline);
    if (result.Outcome != RHandOver::Answered)
        return result;
    if (!PeerIsThisUser(fd.Get())) {
        result.Outcome = RHandOver::NotListening;
        return result;
    }
    std::string packet;
    PutUInt32(packet, DataTag);
    PutUInt32(packet, static_cast<std::uint32_t>(Data.size()));
    packet += Data;
    if (!SendAll(fd.Get(), packet, deadline)) {
        result.Outcome = RemainingMs(deadline) > 0 ? RHandOver::NotListening : RHandOver::NoAnswer;
        return result;
    }
    char reply[ReplySize];
    result.Outcome = ReceiveExactly(fd.Get(), reply, sizeof reply, deadline);
    if (result.Outcome == RHandOver::Answered)
        result.Reply = static_cast<std::int32_t>(GetUInt32(reply));
    return result;
}

std::optional<std::int32_t> SendCopyData(std::u16string_view Name, std::uint32_t DataTag,
                                         std::string_view Data, int TimeoutMs) {
    const RHandOver handOver =
        HandOverCopyData(SingleInstanceSocketPath(Name), DataTag, Data, TimeoutMs);
    if (handOver.Outcome != RHandOver::Answered)
        return std::nullopt;
    return handOver.Reply;
}

TSingleInstanceServer::TSingleInstanceServer(THandler Handler, QObject* Parent)
    : QObject(Parent), FHandler(std::move(Handler)) {}

TSingleInstanceServer::~TSingleInstanceServer() {
    Close();
}

bool TSingleInstanceServer::Listen(std::u16string_view Name) {
    Close();
    const std::string path = SingleInstanceSocketPath(Name);
    if (path.empty())
        return false;
    const TListenLock lock(path);
    if (SomeoneListensAt(path))
        return false;
    // Nobody answers there: whatever is left is the socket of an instance that ended abruptly.
    RFileId id;
    const int fd = ListenAt(path, id);
    if (fd < 0)
        return false;
    return Adopt(fd, id.Device, id.Inode, path, false);
}

bool TSingleInstanceServer::Listen(TInstanceClaim& Claim) {
    Close();
    const std::string path = Claim.SocketPath();
    const int fd = Claim.TakeDescriptor();
    if (fd < 0)
        return false;
    return Adopt(fd, Claim.FDevice, Claim.FInode, path, true);
}

bool TSingleInstanceServer::Adopt(int Fd, std::uint64_t Device, std::uint64_t Inode,
                                  const std::string& Path, bool Claimed) {
    FDevice = Device;
    FInode = Inode;
    FClaimed = Claimed;
    if (TakeSocket(Fd, Path))
        return true;
    // The caller holds the lock the socket is made under.
    close(Fd);
    RemoveIfOurs(Path, {Device, Inode});
    return false;
}

bool TSingleInstanceServer::TakeSocket(int Fd, const std::string& Path) {
    const int flags = fcntl(Fd, F_GETFL);
    if (flags < 0 || fcntl(Fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    FListenFd = Fd;
    FPath = Path;
    FNotifier = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSingleInstanceServer::Accept);
    return true;
}

bool TSingleInstanceServer::IsListening() const {
    return FListenFd >= 0;
}

void TSingleInstanceServer::StopListening() {
    if (FListenFd < 0)
        return;
    // This may run while the notifier's own signal is being delivered.
    FNotifier->setEnabled(false);
    FNotifier->deleteLater();
    FNotifier = nullptr;
    close(FListenFd);
    FListenFd = -1;
    const RFileId id{FDevice, FInode};
    if (FClaimed) {
        RemoveIfOurs(FPath, id); // the claim's lock is held all along
    } else {
        const TListenLock lock(FPath);
        RemoveIfOurs(FPath, id);
    }
}

void TSingleInstanceServer::Close() {
    StopListening();
    FPath.clear();
    FClaimed = false;
}

void TSingleInstanceServer::Suspend() {
    if (FClaimed)
        StopListening();
}

bool TSingleInstanceServer::Resume() {
    if (!FClaimed || FPath.empty())
        return false;
    if (FListenFd >= 0)
        return true;
    RFileId id;
    const int fd = ListenAt(FPath, id);
    if (fd < 0)
        return false;
    const std::string path = FPath;
    return Adopt(fd, id.Device, id.Inode, path, true);
}

void TSingleInstanceServer::Accept() {
    for (;;) {
        const int fd = accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!PeerIsThisUser(fd)) {
            close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            close(fd);
            delete socket;
            continue;
        }
        Serve(socket);
    }
}

void TSingleInstanceServer::Serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(SenderTimeoutMs, socket, [socket] { socket->abort(); });
    auto received = std::make_shared<QByteArray>();
    auto handled = std::make_shared<bool>(false);
    const auto receive = [this, socket, received, handled] {
        if (*handled) {
            socket->readAll();
            return;
        }
        *received += socket->readAll();
        if (received->size() < qsizetype(HeaderSize))
            return;
        const std::uint32_t count = GetUInt32(received->constData() + 4);
        if (count > MaxCopyDataBytes) {
            socket->abort();
            return;
        }
        if (received->size() < qsizetype(HeaderSize + count))
            return;
        // The handler may run an event loop of its own; later data of this sender is ignored.
        *handled = true;
        // A start that stopped waiting (this process was stopped or busy) has ended and told
        // its user so: what it asked for is not done behind the user's back.
        pollfd peer{static_cast<int>(socket->socketDescriptor()), POLLRDHUP, 0};
        if (socket->state() != QLocalSocket::ConnectedState ||
            (poll(&peer, 1, 0) > 0 && (peer.revents & (POLLHUP | POLLRDHUP | POLLERR)))) {
            socket->abort();
            return;
        }
        RCopyDataMessage message;
        message.DataTag = GetUInt32(received->constData());
        message.Data.assign(received->constData() + HeaderSize, count);
        received->clear();
        // The sender waits for an answer whatever the handler does.
        struct TReply {
            QPointer<QLocalSocket> Socket;
            RCopyDataMessage& Message;
            ~TReply() {
                if (!Socket)
                    return;
                std::string reply;
                PutUInt32(reply, static_cast<std::uint32_t>(Message.Result));
                Socket->write(reply.data(), qint64(reply.size()));
                Socket->disconnectFromServer();
            }
        } answer{socket, message};
        if (FHandler)
            FHandler(message);
    };
    connect(socket, &QLocalSocket::readyRead, this, receive);
}

} // namespace WrenVcl
