// A desktop portal that offers global shortcuts, on the session bus it is started with: it grants
// every shortcut it is asked for, writes what it was asked into a file, one line each
// ("CreateSession", "BindShortcuts <id> <preferred trigger> <description>", "Close"), and
// activates the first of the shortcuts last bound when it receives SIGUSR1, the second on
// SIGUSR2, as a key press of the user would. Prints "ready" once it owns the portal's name.
//
// Usage: snipcase_e2e_fake_portal EVENTS-FILE
#include "Platform.HotKeyPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using WrenPlatform::RPortalShortcut;
using WrenPlatform::TPortalHotKeys;
using WrenPlatform::TPortalShortcuts;

namespace {

// Presses of the first and of the second shortcut bound.
volatile std::sig_atomic_t Presses[2] = {0, 0};

// A handler may do little: it only counts the press. SIGUSR2 counts for the second shortcut, any
// other signal for the first; main's timer turns the counts into activations.
void OnPress(int Signal) {
    const int which = Signal == SIGUSR2 ? 1 : 0;
    Presses[which] = Presses[which] + 1;
}

// Drops the first character of the caller's bus name and turns dots into underscores, so ":1.42"
// becomes "1_42", one element of the request and session paths.
QString SenderElement(const QDBusMessage& Message) {
    QString sender = Message.service();
    sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return sender;
}

// Unbuffered, so each line is in the file when Add returns and the test's polling sees it; if
// opening fails, only a message is printed.
class TEvents {
public:
    explicit TEvents(const QString& Path) : FFile(Path) {
        if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
    }
    void Add(const QString& Line) { FFile.write((Line + u'\n').toUtf8()); }

private:
    QFile FFile;
};

// Exported at each session path CreateSession hands out; the test waits for its "Close" line after
// the program exits.
class TSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    explicit TSession(TEvents& Events) : FEvents(Events) {}

public slots:
    void Close() { FEvents.Add(QStringLiteral("Close")); }

private:
    TEvents& FEvents;
};

class TPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ Version)

public:
    TPortal(QDBusConnection Bus, TEvents& Events) : FBus(std::move(Bus)), FEvents(Events) {}
    uint Version() const { return 1; }

    // Emits Activated for the Which-th id of the last binding, with that session, timestamp 0 and
    // no options. An index past the bound ids sends nothing, so a press before any binding is
    // dropped.
    void Activate(int Which) {
        if (Which < FBoundIds.size()) {
            const QString& id = FBoundIds.at(Which);
            QDBusMessage signal =
                QDBusMessage::createSignal(QString::fromLatin1(TPortalHotKeys::PortalPath),
                                           QString::fromLatin1(TPortalHotKeys::ShortcutsInterface),
                                           QStringLiteral("Activated"));
            signal << QVariant::fromValue(QDBusObjectPath(FBoundSession)) << id << quint64(0)
                   << QVariantMap();
            FBus.send(signal);
        }
    }

public slots:
    // Returns the request path at once; the Response with the session path follows. A caller
    // ":1.7" with handle_token "t1" gets <PortalPath>/request/1_7/t1; a missing token leaves the
    // last element empty. Qt fills the trailing QDBusMessage with the call itself.
    QDBusObjectPath CreateSession(const QVariantMap& Options, const QDBusMessage& Message) {
        FEvents.Add(QStringLiteral("CreateSession"));
        const QString base = QString::fromLatin1(TPortalHotKeys::PortalPath);
        const QString request = base + QStringLiteral("/request/") + SenderElement(Message) + u'/' +
                                Options.value(QStringLiteral("handle_token")).toString();
        const QString session = base + QStringLiteral("/session/") + SenderElement(Message) + u'/' +
                                Options.value(QStringLiteral("session_handle_token")).toString();
        // Owned for the portal's whole run, so the pointer registered on the bus stays valid.
        FSessions.push_back(std::make_unique<TSession>(FEvents));
        FBus.registerObject(session, FSessions.back().get(), QDBusConnection::ExportAllSlots);
        Respond(request, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(request);
    }

    // The shortcuts spelled as a list: Qt's D-Bus matches the slot by its type names.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& Session,
                                  const QList<WrenPlatform::RPortalShortcut>& Shortcuts,
                                  const QString&, const QVariantMap& Options,
                                  const QDBusMessage& Message) {
        // Each call replaces the bound session and ids; the ids keep their given order, so SIGUSR1
        // presses the first and SIGUSR2 the second. Every shortcut is granted with its preferred
        // trigger.
        const QString request = QString::fromLatin1(TPortalHotKeys::PortalPath) +
                                QStringLiteral("/request/") + SenderElement(Message) + u'/' +
                                Options.value(QStringLiteral("handle_token")).toString();
        FBoundSession = Session.path();
        FBoundIds.clear();
        TPortalShortcuts bound;
        for (const RPortalShortcut& shortcut : Shortcuts) {
            const QString trigger =
                shortcut.Properties.value(QStringLiteral("preferred_trigger")).toString();
            FEvents.Add(QStringLiteral("BindShortcuts ") + shortcut.Id + u' ' + trigger + u' ' +
                        shortcut.Properties.value(QStringLiteral("description")).toString());
            FBoundIds << shortcut.Id;
            bound.append({shortcut.Id, {{QStringLiteral("trigger_description"), trigger}}});
        }
        Respond(request, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
        return QDBusObjectPath(request);
    }

private:
    // After the method's own answer, as the portal does.
    void Respond(const QString& Request, const QVariantMap& Results) {
        // A zero timeout runs this after the slot's reply is sent; Request and Results are
        // captured by value because the caller's copies are gone by then. Code 0 means success.
        QTimer::singleShot(0, this, [this, Request, Results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                Request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            signal << 0u << Results;
            FBus.send(signal);
        });
    }

    QDBusConnection FBus;
    TEvents& FEvents;
    std::vector<std::unique_ptr<TSession>> FSessions;
    QString FBoundSession;
    QStringList FBoundIds;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: snipcase_e2e_fake_portal EVENTS-FILE\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    // Needed before exporting the portal, or Qt's D-Bus could not match BindShortcuts' list
    // argument.
    WrenPlatform::RegisterPortalShortcutTypes();
    TEvents events(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    TPortal portal(bus, events);
    // "ready" is printed only once both the object and the name are in place; failing exits with
    // 1.
    if (!bus.registerObject(QString::fromLatin1(TPortalHotKeys::PortalPath), &portal,
                            QDBusConnection::ExportAllSlots |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QString::fromLatin1(TPortalHotKeys::PortalService))) {
        std::fputs("cannot offer the portal on the session bus\n", stderr);
        return 1;
    }
    std::signal(SIGUSR1, OnPress);
    std::signal(SIGUSR2, OnPress);
    QTimer presses;
    int handled[2] = {0, 0};
    // Every 10 ms, each unhandled press becomes one Activated, so two SIGUSR1 between ticks
    // activate the first shortcut twice; the D-Bus send happens here, not in the handler.
    QObject::connect(&presses, &QTimer::timeout, [&] {
        for (int which = 0; which < 2; ++which)
            for (; handled[which] < Presses[which]; ++handled[which])
                portal.Activate(which);
    });
    presses.start(10);
    std::puts("ready");
    // stdout to a pipe is fully buffered: without the flush the test might never see "ready".
    std::fflush(stdout);
    return app.exec();
}

#include "fake_portal.moc"
