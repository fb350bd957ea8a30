// Hot keys through the desktop portal's global shortcuts, against a portal of our own on a private
// session bus: binding, activation, a new session for every change, the exit, and the ways a
// desktop says no.
#include "HotKeyWindow.h"
#include "Platform.HotKeyPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace WrenPlatform;

namespace {

// The fake portal registers under the same name and path that TPortalHotKeys looks for.
const QString PortalService = QString::fromLatin1(TPortalHotKeys::PortalService);
const QString PortalPath = QString::fromLatin1(TPortalHotKeys::PortalPath);

// Runs the event loop until Done holds; false when it does not within the limit.
bool WaitFor(const std::function<bool()>& Done, int LimitMs = 10000) {
    // The event loop runs in slices of up to 20 ms, with a 2 ms sleep between checks. Done is
    // tested first, so a condition that already holds returns at once.
    QDeadlineTimer deadline(LimitMs);
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// TFakeSession is exported at each session's path so the client's Close call has an object to
// reach. The call is recorded in Closed.
class TFakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    bool Closed = false;

public slots:
    void Close() { Closed = true; }
};

// The portal's global shortcuts as a desktop offers them. It answers every request after its
// method has returned, as the real portal does, with the responses the test sets.
class TFakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ Version)

public:
    explicit TFakePortal(QDBusConnection Bus) : FBus(std::move(Bus)) {}
    // The client reads this version through the exported property.
    uint Version() const { return 1; }

    // Responses: 0 success, 1 cancelled by the user, 2 ended otherwise.
    uint SessionResponse = 0;
    uint BindResponse = 0;
    // The desktop binds none of the shortcuts asked for (the user removed them).
    bool BindNothing = false;
    // Responses wait until released (a desktop that asks the user first).
    bool HoldResponses = false;
    // Held responses are sent in the order they were requested, and from then on the portal
    // answers at once again.
    void ReleaseResponses() {
        HoldResponses = false;
        for (const std::function<void()>& respond : FHeld)
            respond();
        FHeld.clear();
    }

    // One RSession is recorded per CreateSession call, even one whose response refuses it. It
    // keeps the options, the exported session object, whether binding was asked, and what was
    // asked.
    struct RSession {
        QString Path;
        QVariantMap Options;
        std::unique_ptr<TFakeSession> Object;
        bool BindAsked = false;
        TPortalShortcuts Shortcuts;
        QString ParentWindow;
    };
    std::vector<RSession> Sessions;

    // Returns nullptr for a path no session has.
    RSession* Find(const QString& Path) {
        for (RSession& session : Sessions)
            if (session.Path == Path)
                return &session;
        return nullptr;
    }
    // An index out of range gives false, so a test can poll for a session that does not exist yet.
    bool Closed(std::size_t Index) const {
        return Index < Sessions.size() && Sessions[Index].Object->Closed;
    }

    // The user presses a bound key.
    void Activate(const QString& Session, const QString& Id) {
        // The Activated signal carries the session path, the shortcut id, a timestamp and empty
        // options. The client has to match both the session and the id.
        QDBusMessage signal = QDBusMessage::createSignal(
            PortalPath, QString::fromLatin1(TPortalHotKeys::ShortcutsInterface),
            QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(Session)) << Id << quint64(1234)
               << QVariantMap();
        FBus.send(signal);
    }

public slots:
    // The request path is built from the sender's name and the handle token. A sender named
    // ":1.42" with token "t" answers on PortalPath + "/request/1_42/t". The session object is
    // exported before the reply goes out, and only a successful response names the session handle.
    QDBusObjectPath CreateSession(const QVariantMap& Options, const QDBusMessage& Message) {
        const QString sender = SenderElement(Message);
        const QString request = PortalPath + QStringLiteral("/request/") + sender + u'/' +
                                Options.value(QStringLiteral("handle_token")).toString();
        const QString session = PortalPath + QStringLiteral("/session/") + sender + u'/' +
                                Options.value(QStringLiteral("session_handle_token")).toString();
        RSession record{session, Options, std::make_unique<TFakeSession>(), false, {}, {}};
        FBus.registerObject(session, record.Object.get(), QDBusConnection::ExportAllSlots);
        Sessions.push_back(std::move(record));
        Respond(request, SessionResponse,
                SessionResponse == 0 ? QVariantMap{{QStringLiteral("session_handle"), session}}
                                     : QVariantMap());
        return QDBusObjectPath(request);
    }

    // The shortcuts spelled as a list: Qt's D-Bus matches the slot by its type names, which it
    // does not know under the alias.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& Session,
                                  const QList<WrenPlatform::RPortalShortcut>& Shortcuts,
                                  const QString& ParentWindow, const QVariantMap& Options,
                                  const QDBusMessage& Message) {
        const QString request = PortalPath + QStringLiteral("/request/") + SenderElement(Message) +
                                u'/' + Options.value(QStringLiteral("handle_token")).toString();
        // A bind for an unknown session records nothing but is still answered.
        if (RSession* session = Find(Session.path())) {
            session->BindAsked = true;
            session->Shortcuts = Shortcuts;
            session->ParentWindow = ParentWindow;
        }
        // Each shortcut asked for is echoed back with its description and a fixed
        // trigger_description. The client reports that trigger as the key's detail. BindNothing
        // sends back an empty list instead.
        TPortalShortcuts bound;
        if (!BindNothing)
            for (const RPortalShortcut& shortcut : Shortcuts)
                bound.append(
                    {shortcut.Id,
                     {{QStringLiteral("description"),
                       shortcut.Properties.value(QStringLiteral("description"))},
                      {QStringLiteral("trigger_description"), QStringLiteral("Meta+Ctrl+F9")}}});
        Respond(request, BindResponse,
                BindResponse == 0
                    ? QVariantMap{{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}}
                    : QVariantMap());
        return QDBusObjectPath(request);
    }

private:
    // The unique bus name loses its leading ':' and has its dots turned into underscores, so
    // ":1.42" becomes "1_42".
    static QString SenderElement(const QDBusMessage& Message) {
        QString sender = Message.service();
        sender.remove(0, 1);
        sender.replace(u'.', u'_');
        return sender;
    }

    // The lambda captures everything by value because it runs later. A zero-delay single shot
    // sends the Response only after the method's reply has gone out, and HoldResponses parks it in
    // FHeld instead.
    void Respond(const QString& Request, uint Code, const QVariantMap& Results) {
        auto respond = [this, Request, Code, Results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                Request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            signal << Code << Results;
            FBus.send(signal);
        };
        if (HoldResponses)
            FHeld.push_back(respond);
        else
            QTimer::singleShot(0, this, respond);
    }

    QDBusConnection FBus;
    std::vector<std::function<void()>> FHeld;
};

// Another portal interface at the same place: a portal without global shortcuts.
class TPortalWithoutShortcuts : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
    Q_PROPERTY(uint version READ Version)

public:
    // Only the Settings interface is exported here, so the client finds a portal without global
    // shortcuts.
    uint Version() const { return 2; }
};

class PortalHotKeys : public testing::Test {
protected:
    void SetUp() override {
        // Every test needs its own session bus, so without dbus-daemon the suite is skipped rather
        // than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        RegisterPortalShortcutTypes();
        // The daemon prints its address as the first line of its standard output. The empty loop
        // waits until a whole line is there.
        Bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        ASSERT_TRUE(Bus.waitForStarted(30000));
        while (!Bus.canReadLine() && Bus.waitForReadyRead(30000)) {
        }
        Address = QString::fromUtf8(Bus.readLine()).trimmed();
        ASSERT_FALSE(Address.isEmpty());
        // The counter gives each SetUp a new connection name, including the repeated SetUp calls
        // inside one test. A connection from an earlier setup is therefore never reused.
        static int connections = 0;
        PortalConnection = QStringLiteral("fake-portal-%1").arg(++connections);
    }

    // HotKeys goes first so it can close its session while the portal and the bus still exist.
    // TearDown can run more than once per test, so the checks keep a second run harmless.
    void TearDown() override {
        HotKeys.reset();
        if (Portal || Other)
            QDBusConnection::disconnectFromBus(PortalConnection);
        Portal.reset();
        Other.reset();
        if (Bus.state() != QProcess::NotRunning) {
            Bus.kill();
            Bus.waitForFinished(30000);
        }
    }

    // The same name returns the same connection on every call, so the tests can use it again to
    // unregister or re-register the service.
    QDBusConnection PortalBus() { return QDBusConnection::connectToBus(Address, PortalConnection); }

    void StartPortal() {
        QDBusConnection bus = PortalBus();
        ASSERT_TRUE(bus.isConnected());
        Portal = std::make_unique<TFakePortal>(bus);
        // The object is registered before the service name, so the name appears only once the
        // portal can answer.
        ASSERT_TRUE(bus.registerObject(PortalPath, Portal.get(),
                                       QDBusConnection::ExportAllSlots |
                                           QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService(PortalService));
    }

    void StartPortalWithoutShortcuts() {
        QDBusConnection bus = PortalBus();
        Other = std::make_unique<TPortalWithoutShortcuts>();
        ASSERT_TRUE(
            bus.registerObject(PortalPath, Other.get(), QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService(PortalService));
    }

    // The program's hot key, as the main window registers it.
    void RegisterMonitorKey(unsigned Modifiers = MOD_CONTROL, unsigned Key = VK_F9,
                            const QString& BusAddress = {}) {
        // The service is created only on the first call. Later calls reuse it, as a main window
        // does when its key changes. An empty BusAddress means the private bus.
        if (!HotKeys) {
            HotKeys = std::make_unique<TPortalHotKeys>(BusAddress.isEmpty() ? Address : BusAddress);
            HotKeys->SetReachReport(
                [this](const RHotKeyReach& reach) { Reports.push_back(reach); });
        }
        Atom = HotKeys->GlobalAddAtom(u"hotStartMonitor");
        HotKeys->DescribeHotKey(Atom, u"Monitor clipboard");
        // Registering succeeds at once. Whether the desktop binds the key arrives later, as a
        // reach report.
        ASSERT_TRUE(HotKeys->RegisterHotKey(&Window, Atom, Modifiers, Key));
    }

    bool WaitForReports(std::size_t Count) {
        // Reports accumulate over the whole test, so Count is the total number expected so far.
        return WaitFor([&] { return Reports.size() >= Count; });
    }

    // Waits until the window has received Count hot-key events.
    bool WaitForPresses(std::size_t Count) {
        return WaitFor([&] {
            // Presses are posted to the window, so the posted events are flushed on every round.
            QCoreApplication::sendPostedEvents(&Window);
            return Window.Ids.size() >= Count;
        });
    }

    QProcess Bus;
    QString Address;
    QString PortalConnection;
    std::unique_ptr<TFakePortal> Portal;
    std::unique_ptr<TPortalWithoutShortcuts> Other;
    std::unique_ptr<TPortalHotKeys> HotKeys;
    std::vector<RHotKeyReach> Reports;
    THotKeyWindow Window;
    std::uint16_t Atom = 0;
};

TEST_F(PortalHotKeys, TheKeyIsBoundInASessionWithItsDescriptionAndPreferredTrigger) {
    StartPortal();
    RegisterMonitorKey();
    // The state is Binding right after registering, before the portal has answered.
    EXPECT_EQ(HotKeys->State(), TPortalHotKeys::TState::Binding);
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_TRUE(Reports[0].Global);
    EXPECT_EQ(Reports[0].Detail, u"Meta+Ctrl+F9") << "the key as the desktop shows it";
    EXPECT_EQ(HotKeys->State(), TPortalHotKeys::TState::Bound);

    ASSERT_EQ(Portal->Sessions.size(), 1u);
    const TFakePortal::RSession& session = Portal->Sessions[0];
    EXPECT_FALSE(session.Options.value(QStringLiteral("handle_token")).toString().isEmpty());
    EXPECT_FALSE(
        session.Options.value(QStringLiteral("session_handle_token")).toString().isEmpty());
    ASSERT_TRUE(session.BindAsked);
    ASSERT_EQ(session.Shortcuts.size(), 1);
    EXPECT_EQ(session.Shortcuts[0].Id, QStringLiteral("hotStartMonitor"));
    // MOD_CONTROL with VK_F9 is offered as "CTRL+F9". The desktop may still choose its own
    // trigger.
    EXPECT_EQ(session.Shortcuts[0].Properties,
              (QVariantMap{{QStringLiteral("description"), QStringLiteral("Monitor clipboard")},
                           {QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+F9")}}));
    EXPECT_FALSE(session.Object->Closed);
}

TEST_F(PortalHotKeys, AnActivationOfTheBoundShortcutReachesTheWindowAsAHotKeyPress) {
    StartPortal();
    RegisterMonitorKey();
    ASSERT_TRUE(WaitForReports(1));
    const QString session = Portal->Sessions[0].Path;

    Portal->Activate(session, QStringLiteral("hotStartMonitor"));
    ASSERT_TRUE(WaitForPresses(1));
    EXPECT_THAT(Window.Ids, testing::ElementsAre(Atom));

    // Another session's shortcut, or an id the program did not bind, is not the program's key;
    // the press after them shows that they were handled, and left alone.
    Portal->Activate(session + QStringLiteral("x"), QStringLiteral("hotStartMonitor"));
    Portal->Activate(session, QStringLiteral("somethingElse"));
    // This last press is queued after the two ignored ones. Waiting for it therefore also waits
    // for those two to be handled.
    Portal->Activate(session, QStringLiteral("hotStartMonitor"));
    ASSERT_TRUE(WaitForPresses(2));
    // The late flush catches any extra press, so exactly two must be left.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(&Window);
    EXPECT_THAT(Window.Ids, testing::ElementsAre(Atom, Atom));
}

TEST_F(PortalHotKeys, AChangedKeyClosesTheSessionAndBindsAgainInANewOne) {
    StartPortal();
    RegisterMonitorKey();
    ASSERT_TRUE(WaitForReports(1));

    // What the main window does when the hot-key field changes.
    ASSERT_TRUE(HotKeys->UnregisterHotKey(&Window, Atom));
    // The atom is deleted and then added again, so the shortcut keeps its id "hotStartMonitor".
    HotKeys->GlobalDeleteAtom(Atom);
    RegisterMonitorKey(MOD_SHIFT | MOD_ALT, 'K');
    ASSERT_TRUE(WaitForReports(2));
    EXPECT_TRUE(Reports[1].Global);
    EXPECT_TRUE(Portal->Closed(0)) << "a session binds once: the old one is closed";
    ASSERT_EQ(Portal->Sessions.size(), 2u) << "one new session for the change";
    ASSERT_EQ(Portal->Sessions[1].Shortcuts.size(), 1);
    EXPECT_EQ(Portal->Sessions[1].Shortcuts[0].Id, QStringLiteral("hotStartMonitor"))
        << "the same shortcut, so that the desktop keeps what the user chose for it";
    // With Shift and Alt, the modifiers come out as ALT before SHIFT, and the letter comes out
    // lowercase.
    EXPECT_EQ(
        Portal->Sessions[1].Shortcuts[0].Properties.value(QStringLiteral("preferred_trigger")),
        QStringLiteral("ALT+SHIFT+k"));
    EXPECT_FALSE(Portal->Closed(1));

    // Only the new session's activations count.
    Portal->Activate(Portal->Sessions[0].Path, QStringLiteral("hotStartMonitor"));
    Portal->Activate(Portal->Sessions[1].Path, QStringLiteral("hotStartMonitor"));
    // Only the activation of session 1 counts. The flushes after it catch a stray press from the
    // closed session 0.
    ASSERT_TRUE(WaitForPresses(1));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(&Window);
    EXPECT_EQ(Window.Ids.size(), 1u);
}

TEST_F(PortalHotKeys, AChangeWhileTheSessionIsBeingOpenedClosesTheSessionThatComesTooLate) {
    StartPortal();
    // Holding the responses keeps the first session pending, so the key can change while that
    // session is still being opened.
    Portal->HoldResponses = true;
    RegisterMonitorKey();
    // The first session is being opened when the key changes.
    ASSERT_TRUE(WaitFor([&] { return !Portal->Sessions.empty(); }));
    ASSERT_TRUE(HotKeys->UnregisterHotKey(&Window, Atom));
    RegisterMonitorKey(MOD_CONTROL, VK_F10);
    // When the held answers arrive, the first session comes too late. It is closed without a bind,
    // and only the new key's session reports.
    Portal->ReleaseResponses();
    ASSERT_TRUE(WaitForReports(1));
    ASSERT_TRUE(WaitFor([&] { return Portal->Closed(0); }));
    EXPECT_EQ(Reports.size(), 1u);
    EXPECT_TRUE(Reports[0].Global);
    ASSERT_EQ(Portal->Sessions.size(), 2u);
    // The late session never received a bind request.
    EXPECT_FALSE(Portal->Sessions[0].BindAsked);
    EXPECT_EQ(Portal->Sessions[1].Shortcuts.value(0).Properties.value(
                  QStringLiteral("preferred_trigger")),
              QStringLiteral("CTRL+F10"));
}

TEST_F(PortalHotKeys, UnregisteringAndTheExitCloseTheSession) {
    StartPortal();
    RegisterMonitorKey();
    ASSERT_TRUE(WaitForReports(1));
    ASSERT_TRUE(HotKeys->UnregisterHotKey(&Window, Atom));
    // Unregistering the only key closes the session over the bus, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return Portal->Closed(0); }));
    // Nothing left to bind: no new session.
    ASSERT_TRUE(WaitFor([&] { return HotKeys->State() == TPortalHotKeys::TState::Idle; }));
    EXPECT_EQ(Portal->Sessions.size(), 1u);

    // The exit, with the key still registered.
    RegisterMonitorKey();
    // Registering again opens a second session. Destroying the service while the key is still
    // registered must close that session too.
    ASSERT_TRUE(WaitForReports(2));
    ASSERT_EQ(Portal->Sessions.size(), 2u);
    HotKeys.reset();
    EXPECT_TRUE(WaitFor([&] { return Portal->Closed(1); }));
}

TEST_F(PortalHotKeys, ADesktopThatSaysNoLeavesTheKeyToTheWindowWithOneReport) {
    enum class TDesktop { NoPortal, NoShortcuts, SessionRefused, BindCancelled, NothingBound };
    struct RCase {
        TDesktop Desktop;
        std::u16string Detail;
    };
    const RCase cases[] = {
        {TDesktop::NoPortal, u"no desktop portal runs on the session bus"},
        {TDesktop::NoShortcuts, u"the desktop portal offers no global shortcuts"},
        {TDesktop::SessionRefused,
         u"the global shortcuts session was refused by the desktop portal (response 2)"},
        {TDesktop::BindCancelled, u"the global shortcut was cancelled (by the user)"},
        {TDesktop::NothingBound, u"the desktop bound none of the program's shortcuts"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Desktop));
        // Each case rebuilds the fixture by hand inside the test: a new bus, a new connection name
        // and a new service. Reports and Window.Ids are members, so they are cleared as well.
        TearDown();
        Reports.clear();
        Window.Ids.clear();
        SetUp();
        if (c.Desktop == TDesktop::NoShortcuts)
            StartPortalWithoutShortcuts();
        else if (c.Desktop != TDesktop::NoPortal)
            StartPortal();
        // In the NoPortal and NoShortcuts cases Portal stays null, and none of these settings
        // apply.
        if (c.Desktop == TDesktop::SessionRefused)
            Portal->SessionResponse = 2;
        if (c.Desktop == TDesktop::BindCancelled)
            Portal->BindResponse = 1;
        if (c.Desktop == TDesktop::NothingBound)
            Portal->BindNothing = true;
        RegisterMonitorKey();
        ASSERT_TRUE(WaitForReports(1));
        // Nothing else follows: a press after the refusal reaches nobody.
        if (Portal && !Portal->Sessions.empty())
            Portal->Activate(Portal->Sessions[0].Path, QStringLiteral("hotStartMonitor"));
        // Done never holds, so this simply runs the event loop for 100 ms. Any late report or
        // press has time to arrive.
        WaitFor([] { return false; }, 100);
        QCoreApplication::sendPostedEvents(&Window);
        ASSERT_EQ(Reports.size(), 1u);
        EXPECT_FALSE(Reports[0].Global);
        EXPECT_EQ(Reports[0].Detail, c.Detail);
        EXPECT_EQ(HotKeys->State(), TPortalHotKeys::TState::Refused);
        EXPECT_TRUE(Window.Ids.empty());
        // A session that was opened is closed again.
        if (Portal && !Portal->Sessions.empty() && Portal->Sessions[0].BindAsked) {
            EXPECT_TRUE(WaitFor([&] { return Portal->Closed(0); }));
        }
    }
}

TEST_F(PortalHotKeys, WithoutABusTheKeyStaysWithTheWindow) {
    // The address points to a path where no bus exists. No portal is started, since the client
    // cannot connect.
    RegisterMonitorKey(MOD_CONTROL, VK_F9, QStringLiteral("unix:path=/nonexistent/bus"));
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_FALSE(Reports[0].Global);
    EXPECT_EQ(Reports[0].Detail, u"there is no session bus");
}

TEST_F(PortalHotKeys, APortalThatLeavesTakesTheKeyWithItAndAChangeTriesAgain) {
    StartPortal();
    RegisterMonitorKey();
    ASSERT_TRUE(WaitForReports(1));
    // Dropping the service name is how the portal leaving the bus is simulated. The client reports
    // it and moves to Refused.
    ASSERT_TRUE(PortalBus().unregisterService(PortalService));
    ASSERT_TRUE(WaitForReports(2));
    EXPECT_FALSE(Reports[1].Global);
    EXPECT_EQ(Reports[1].Detail, u"the desktop portal left the session bus");
    EXPECT_EQ(HotKeys->State(), TPortalHotKeys::TState::Refused);

    // The portal is back (restarted by the desktop): the next change of the key binds again.
    ASSERT_TRUE(PortalBus().registerService(PortalService));
    ASSERT_TRUE(HotKeys->UnregisterHotKey(&Window, Atom));
    RegisterMonitorKey();
    ASSERT_TRUE(WaitForReports(3));
    EXPECT_TRUE(Reports[2].Global);
    // The newest session is the one the client now listens to.
    Portal->Activate(Portal->Sessions.back().Path, QStringLiteral("hotStartMonitor"));
    EXPECT_TRUE(WaitForPresses(1));
}

} // namespace

#include "test_PortalHotKeys.moc"
