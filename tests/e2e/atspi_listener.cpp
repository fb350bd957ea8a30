// A screen reader's part of the accessibility bus, as far as the end-to-end tests need it: it
// switches accessibility on, registers for "object:text-changed" as Orca does (Qt's bridge sends
// only the events a client registered for), and prints one line for every text change it hears:
// "text-changed KIND POSITION LENGTH". "ready" follows the registration.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>

#include <cstdio>

namespace {

class TListener : public QObject {
    Q_OBJECT
public slots:
    void TextChanged(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 3)
            return;
        std::printf("text-changed %s %d %d\n", arguments[0].toString().toUtf8().constData(),
                    arguments[1].toInt(), arguments[2].toInt());
        std::fflush(stdout);
    }
};

QString A11yBusAddress() {
    // The bus launcher may still be starting: it owns its name once it runs.
    for (int attempt = 0; attempt < 300; ++attempt) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask);
        if (address.isValid() && !address.value().isEmpty())
            return address.value();
        QThread::msleep(100);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString address = A11yBusAddress();
    if (address.isEmpty()) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    QDBusMessage enable = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage enabled = QDBusConnection::sessionBus().call(enable);
    if (enabled.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "cannot enable: %s\n", enabled.errorMessage().toUtf8().constData());
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("a11y"));
    TListener listener;
    bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                QStringLiteral("TextChanged"), &listener, SLOT(TextChanged(QDBusMessage)));
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    registration << QStringLiteral("object:text-changed") << QStringList() << QString();
    const QDBusMessage registered = bus.call(registration);
    if (registered.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "cannot register: %s\n",
                     registered.errorMessage().toUtf8().constData());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "atspi_listener.moc"
