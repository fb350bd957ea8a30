/*
 * Opens locations through Qt's desktop services and asks a file manager over D-Bus to show a file
 * with it selected. OpenUrl and OpenFolder turn the text into a QUrl and hand it to
 * QDesktopServices. ShowFileInFileManager sends a ShowItems call, either on the session bus or on
 * a private connection to the bus address given at construction. That private connection is opened
 * by name on each call, and only the destructor disconnects it.
 */
#include "Platform.DesktopShellLinux.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace WrenPlatform {

namespace {

QUrl LocalFileUrl(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

} // namespace

TLinuxDesktopShell::TLinuxDesktopShell(QString busAddress) : FBusAddress(std::move(busAddress)) {
    // A process-wide counter gives each instance its own connection name, so one instance's
    // destructor disconnecting by name cannot close another instance's connection.
    static std::atomic<int> instances{0};
    FConnectionName = QStringLiteral("snipcase-desktop-shell-%1").arg(++instances);
}

TLinuxDesktopShell::~TLinuxDesktopShell() {
    // Only a private bus was opened under FConnectionName; the shared session bus is left
    // connected.
    if (!FBusAddress.isEmpty())
        QDBusConnection::disconnectFromBus(FConnectionName);
}

bool TLinuxDesktopShell::OpenUrl(const std::u16string& url) {
    const QString text = QString::fromStdU16String(url);
    if (text.isEmpty())
        return false;
    // An absolute path is a document; anything else is read as an address, with the scheme
    // guessed when it is missing (www.example.org), as the desktop's own address bars do.
    const QUrl target =
        text.startsWith(u'/') ? QUrl::fromLocalFile(text) : QUrl::fromUserInput(text);
    // A text that makes no valid URL is refused before the desktop is asked.
    return target.isValid() && QDesktopServices::openUrl(target);
}

bool TLinuxDesktopShell::OpenFolder(const std::u16string& folder) {
    const QString path = QString::fromStdU16String(folder);
    return !path.isEmpty() && QDesktopServices::openUrl(LocalFileUrl(path));
}

bool TLinuxDesktopShell::ShowFileInFileManager(const std::u16string& fileName) {
    const QString path = QString::fromStdU16String(fileName);
    if (path.isEmpty())
        return false;
    QDBusConnection bus = FBusAddress.isEmpty()
                              ? QDBusConnection::sessionBus()
                              : QDBusConnection::connectToBus(FBusAddress, FConnectionName);
    // With no session bus, or an unreachable bus address, there is no file manager to ask.
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; the id is sent empty.
    call << QStringList{LocalFileUrl(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, FileManagerTimeoutMs);
    // An error reply gives false, as does a timeout or a service that could not be started.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace WrenPlatform
