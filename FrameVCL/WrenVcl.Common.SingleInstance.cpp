#include "WrenVcl.Common.SingleInstance.h"

#include "WrenCore.Encoding.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// A connected socket to the instance listening under Name, checked to run as this user; -1 when
// there is none.
int ConnectToInstance(std::u16string_view Name) {
    const std::string path = SingleInstanceSocketPath(Name);
    if (path.empty())
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (ConnectTo(fd, path) != 0 || !PeerIsThisUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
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

bool ReceiveExactly(int fd, char* buffer, std::size_t size, TClock::time_point deadline) {
    std::size_t got = 0;
    while (got < size) {
        if (!WaitFor(fd, POLLIN, deadline))
            return false;
        const ssize_t read = recv(fd, buffer + got, size - got, MSG_DONTWAIT);
        if (read == 0)
            return false;
        if (read < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        got += static_cast<std::size_t>(read);
    }
    return true;
}

// Held while an instance checks for another one and starts listening, so that two instances
// starting together cannot both decide they are the first.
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

// A socket listening at path, replacing whatever is there; -1 when it cannot be made.
int ListenAt(const std::string& path) {
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_un address = SocketAddress(path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        close(fd);
        unlink(path.c_str());
        return -1;
    }
    return fd;
}

} // namespace

TInstanceClaim TInstanceClaim::Claim(std::u16string_view Name) {
    TInstanceClaim claim;
    const std::string path = SingleInstanceSocketPath(Name);
    if (path.empty())
        return claim;
    const TListenLock lock(path);
    if (SomeoneListensAt(path)) {
        claim.FState = Running;
        return claim;
    }
    claim.FFd = ListenAt(path);
    if (claim.FFd >= 0) {
        claim.FState = Claimed;
        claim.FPath = path;
    }
    return claim;
}

TInstanceClaim::TInstanceClaim(TInstanceClaim&& Other) noexcept
    : FState(Other.FState), FFd(Other.FFd), FPath(std::move(Other.FPath)) {
    Other.FFd = -1;
    Other.FPath.clear();
}

TInstanceClaim& TInstanceClaim::operator=(TInstanceClaim&& Other) noexcept {
    if (this != &Other) {
        Release();
        FState = Other.FState;
        FFd = Other.FFd;
        FPath = std::move(Other.FPath);
        Other.FFd = -1;
        Other.FPath.clear();
    }
    return *this;
}

TInstanceClaim::~TInstanceClaim() {
    Release();
}

void TInstanceClaim::Release() noexcept {
    if (FFd >= 0) {
        close(FFd);
        unlink(FPath.c_str());
    }
    FFd = -1;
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

std::string SingleInstanceSocketPath(std::u16string_view Name) {
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty())
        return {};
    std::string name = WrenCore::U8(Name.substr(0, MaxSingleInstanceNameLength));
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += name + "-" + std::to_string(getuid()) + ".sock";
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

bool SingleInstanceRunning(std::u16string_view Name) {
    const TFileDescriptor fd(ConnectToInstance(Name));
    return fd.Get() >= 0;
}

std::optional<std::int32_t> SendCopyData(std::u16string_view Name, std::uint32_t DataTag,
                                         std::string_view Data, int TimeoutMs) {
    if (Data.size() > MaxCopyDataBytes)
        return std::nullopt;
    const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    const TFileDescriptor fd(ConnectToInstance(Name));
    if (fd.Get() < 0)
        return std::nullopt;
    std::string packet;
    PutUInt32(packet, DataTag);
    PutUInt32(packet, static_cast<std::uint32_t>(Data.size()));
    packet += Data;
    char reply[ReplySize];
    if (!SendAll(fd.Get(), packet, deadline) ||
        !ReceiveExactly(fd.Get(), reply, sizeof reply, deadline))
        return std::nullopt;
    return static_cast<std::int32_t>(GetUInt32(reply));
}

TSingleInstanceServer::TSingleInstanceServer(THandler Handler, QObject* Parent)
    : QObject(Parent), FHandler(std::move(Handler)), FServer(new QLocalServer(this)) {
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstanceServer::Accept);
}

TSingleInstanceServer::~TSingleInstanceServer() {
    Close();
}

bool TSingleInstanceServer::Listen(std::u16string_view Name) {
    Close();
    const std::string path = SingleInstanceSocketPath(Name);
    if (path.empty())
        return false;
    const TListenLock lock(path);
    if (SingleInstanceRunning(Name))
        return false;
    // Nobody answers there: whatever is left is the socket of an instance that ended abruptly.
    const QString qpath = QString::fromStdString(path);
    QLocalServer::removeServer(qpath);
    if (!FServer->listen(qpath))
        return false;
    FPath = path;
    return true;
}

bool TSingleInstanceServer::Listen(TInstanceClaim& Claim) {
    Close();
    const std::string path = Claim.SocketPath();
    const int fd = Claim.TakeDescriptor();
    if (fd < 0)
        return false;
    if (!FServer->listen(fd)) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    FPath = path;
    return true;
}

bool TSingleInstanceServer::IsListening() const {
    return FServer->isListening();
}

void TSingleInstanceServer::Close() {
    if (FServer->isListening())
        FServer->close(); // removes the socket file
    FPath.clear();
}

void TSingleInstanceServer::Accept() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QTimer::singleShot(SenderTimeoutMs, socket, [socket] { socket->abort(); });
        auto received = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received, handled] {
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
        });
    }
}

} // namespace WrenVcl
