#include "WrenVcl.Common.SingleInstance.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace WrenVcl {

using WrenPlatform::RCopyDataDecoded;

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

bool SingleInstanceRunning(std::u16string_view Name) {
    const std::string address = TInstanceClaim::HolderOfName(Name);
    return !address.empty() && WrenPlatform::InstanceAnswersAt(address);
}

std::optional<std::int32_t> SendCopyData(std::u16string_view Name, std::uint32_t DataTag,
                                         std::string_view Data, int TimeoutMs) {
    const RHandOver handOver =
        HandOverCopyData(TInstanceClaim::HolderOfName(Name), DataTag, Data, TimeoutMs);
    if (handOver.Outcome != RHandOver::Answered)
        return std::nullopt;
    return handOver.Reply;
}

TSingleInstanceServer::TSingleInstanceServer(THandler Handler, QObject* Parent)
    : QObject(Parent), FHandler(std::move(Handler)) {
    // Made here, not when descriptors are short: nothing is set up at that moment.
    FResumeTimer = new QTimer(this);
    FResumeTimer->setSingleShot(true);
    connect(FResumeTimer, &QTimer::timeout, this, [this] {
        FAcceptPaused = false;
        if (FNotifier)
            FNotifier->setEnabled(true);
    });
}

TSingleInstanceServer::~TSingleInstanceServer() {
    Close();
}

bool TSingleInstanceServer::Listen(std::u16string_view Name) {
    Close();
    auto claim = std::make_unique<TInstanceClaim>(TInstanceClaim::ClaimName(Name));
    if (claim->State() != TInstanceClaim::Claimed)
        return false;
    FOwnClaim = std::move(claim);
    if (Listen(*FOwnClaim))
        return true;
    FOwnClaim.reset();
    return false;
}

bool TSingleInstanceServer::Listen(TInstanceClaim& Claim) {
    if (&Claim != FOwnClaim.get())
        Close();
    const int fd = Claim.TakeDescriptor();
    if (fd < 0)
        return false;
    FClaim = &Claim;
    FPath = Claim.SocketPath();
    return Adopt(fd);
}

bool TSingleInstanceServer::Adopt(int Fd) {
    const int flags = fcntl(Fd, F_GETFL);
    if (flags < 0 || fcntl(Fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        // The claim's lock is held all along.
        close(Fd);
        FClaim->RemoveSocketFile();
        return false;
    }
    FListenFd = Fd;
    FNotifier = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSingleInstanceServer::Accept);
    FNotifier->setEnabled(true);
    return true;
}

bool TSingleInstanceServer::IsListening() const {
    return FListenFd >= 0;
}

int TSingleInstanceServer::ClientCount() const {
    return static_cast<int>(std::count_if(FClients.begin(), FClients.end(),
                                          [](const RClient& client) { return client.Socket; }));
}

void TSingleInstanceServer::StopListening() {
    FResumeTimer->stop();
    FAcceptPaused = false;
    if (FListenFd < 0)
        return;
    // This may run while the notifier's own signal is being delivered.
    FNotifier->setEnabled(false);
    FNotifier->deleteLater();
    FNotifier = nullptr;
    close(FListenFd);
    FListenFd = -1;
    FClaim->RemoveSocketFile(); // the claim's lock is held all along
}

void TSingleInstanceServer::Close() {
    StopListening();
    FPath.clear();
    FClaim = nullptr;
    FOwnClaim.reset();
}

void TSingleInstanceServer::Suspend() {
    StopListening();
}

bool TSingleInstanceServer::Resume() {
    if (!FClaim || FPath.empty())
        return false;
    if (FListenFd >= 0)
        return true;
    const int fd = FClaim->ListenAgain();
    return fd >= 0 && Adopt(fd);
}

bool TSingleInstanceServer::DropOldestIdle() {
    std::erase_if(FClients, [](const RClient& client) { return !client.Socket; });
    for (auto client = FClients.begin(); client != FClients.end(); ++client) {
        if (*client->Handled)
            continue;
        QPointer<QLocalSocket> socket = client->Socket;
        FClients.erase(client);
        // Closes the descriptor at once; the object goes with the next turn of the loop.
        socket->abort();
        socket->deleteLater();
        return true;
    }
    return false;
}

bool TSingleInstanceServer::MakeRoom() {
    std::erase_if(FClients, [](const RClient& client) { return !client.Socket; });
    return static_cast<int>(FClients.size()) < MaxClients || DropOldestIdle();
}

void TSingleInstanceServer::PauseAccepting() {
    // A notifier left on while accept cannot succeed would fire again at once, for ever.
    FAcceptPaused = true;
    FNotifier->setEnabled(false);
    FResumeTimer->start(AcceptPauseMs);
}

void TSingleInstanceServer::Accept() {
    // A bounded number per turn, so that a flood of connections never holds up the main thread.
    for (int taken = 0; taken < MaxClients && FListenFd >= 0;) {
        if (!MakeRoom()) {
            PauseAccepting(); // every sender is being answered: they end soon
            return;
        }
        const int fd = accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Short of descriptors: an idle sender gives its own back; without one, wait.
                if (!DropOldestIdle())
                    PauseAccepting();
                else
                    continue;
            }
            return;
        }
        ++taken;
        if (!WrenPlatform::PeerIsThisUser(fd)) {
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
    FClients.push_back({socket, handled});
    const auto receive = [this, socket, received, handled] {
        if (*handled) {
            socket->readAll();
            return;
        }
        *received += socket->readAll();
        RCopyDataDecoded decoded = WrenPlatform::DecodeCopyData(
            std::string_view(received->constData(), static_cast<std::size_t>(received->size())));
        if (decoded.State == RCopyDataDecoded::TooLarge) {
            socket->abort();
            return;
        }
        if (decoded.State == RCopyDataDecoded::Incomplete)
            return;
        // The handler may run an event loop of its own; later data of this sender is ignored.
        *handled = true;
        received->clear();
        // A start that stopped waiting (this process was stopped or busy) has ended and told
        // its user so: what it asked for is not done behind the user's back.
        pollfd peer{static_cast<int>(socket->socketDescriptor()), POLLRDHUP, 0};
        if (socket->state() != QLocalSocket::ConnectedState ||
            (poll(&peer, 1, 0) > 0 && (peer.revents & (POLLHUP | POLLRDHUP | POLLERR)))) {
            socket->abort();
            return;
        }
        RCopyDataMessage message;
        message.DataTag = decoded.DataTag;
        message.Data = std::move(decoded.Data);
        // The sender waits for an answer whatever the handler does.
        struct TReply {
            QPointer<QLocalSocket> Socket;
            RCopyDataMessage& Message;
            ~TReply() {
                if (!Socket)
                    return;
                const std::string reply = WrenPlatform::EncodeCopyDataReply(Message.Result);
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
