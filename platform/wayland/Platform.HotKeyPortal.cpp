/*
 * Binds the program's registered hot keys as global shortcuts of the desktop portal over D-Bus and
 * passes their activations back to the owner. TPortalHotKeys turns every grab or ungrab into
 * RegistrationsChanged on one TPortalAgent, which ends the current session and queues a single
 * Bind on the event loop. Bind first reads the portal's version property; CreateSession and
 * BindShortcuts then go through SendRequest, and their Response signals reach OnResponse, which
 * continues with SessionCreated or ShortcutsBound. An attempt counter, raised by every rebind and
 * every refusal, makes late answers harmless; the outcome goes to the owner through ReportReach,
 * and Activated signals of the bound session go to Deliver.
 */
#include "Platform.HotKeyPortal.h"

#include "WrenCore.Encoding.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

#include <atomic>
#include <map>

namespace WrenPlatform {

// Writes the shortcut as one D-Bus structure, id first and properties second, which is the
// (sa{sv}) element of a shortcut list; the reader below must take the fields in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const RPortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.Id << shortcut.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RPortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.Id >> shortcut.Properties;
    argument.endStructure();
    return argument;
}

// The static local is initialised once, so any number of calls registers the two types once; every
// agent's constructor calls this before a shortcut list can be marshalled.
void RegisterPortalShortcutTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<RPortalShortcut>();
        qDBusRegisterMetaType<TPortalShortcuts>();
        return true;
    }();
    (void)registered;
}

namespace {

// Interfaces of the per-call Request objects and of the session object; the service, object path
// and shortcuts interface come from the constants of TPortalHotKeys.
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");

QString Portal() {
    return QString::fromLatin1(TPortalHotKeys::PortalService);
}
QString PortalObject() {
    return QString::fromLatin1(TPortalHotKeys::PortalPath);
}
QString Shortcuts() {
    return QString::fromLatin1(TPortalHotKeys::ShortcutsInterface);
}

std::u16string U16(const QString& text) {
    return text.toStdU16String();
}

// A handle token: unique in the process, and a valid element of an object path.
QString NewToken() {
    // Atomic, so that callers on different threads still get distinct numbers; the first token
    // made is "snipcase1".
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("snipcase%1").arg(++counter);
}

// The path of the Request object the portal makes for a call with the token: it names the
// caller by its unique name without the colon, dots made underscores.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
    // Example: a connection whose unique name is ":1.42", with token "snipcase3", gives
    // "/org/freedesktop/portal/desktop/request/1_42/snipcase3".
    QString sender = bus.baseService();
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return PortalObject() + QStringLiteral("/request/") + sender + u'/' + token;
}

// A session handle may come as a D-Bus object path or as a plain string, depending on how the
// variant was demarshalled; both give the path text.
QString ObjectPathOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// Why a call to the portal failed, in words for the log.
std::u16string CallFailure(const QDBusError& error) {
    // Errors that mean a portal is there but has no usable GlobalShortcuts interface are grouped
    // under one message; any other error is logged with its D-Bus name and message.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        return u"no desktop portal runs on the session bus";
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownProperty:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
    case QDBusError::InvalidArgs:
        return u"the desktop portal offers no global shortcuts";
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return u"the desktop portal did not answer";
    case QDBusError::Disconnected:
        return u"there is no session bus";
    default:
        return u"the desktop portal failed (" + U16(error.name()) + u": " + U16(error.message()) +
               u")";
    }
}

// Why a request the portal offers failed.
std::u16string RequestFailure(const QDBusError& error) {
    // Only transport failures share CallFailure's wording; unknown-method and similar errors are
    // logged by their name here, because requests are sent only after Bind's version check passed.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
        return CallFailure(error);
    default:
        return u"the desktop portal failed (" + U16(error.name()) + u": " + U16(error.message()) +
               u")";
    }
}

// Why the portal answered a request with a response other than success.
std::u16string ResponseFailure(const char16_t* what, uint code) {
    // Example: code 2 for "the global shortcut" gives "the global shortcut was refused by the
    // desktop portal (response 2)"; code 1 reports a cancellation.
    if (code == 1)
        return std::u16string(what) + u" was cancelled (by the user)";
    return std::u16string(what) + u" was refused by the desktop portal (response " +
           WrenCore::U16(std::to_string(code)) + u")";
}

} // namespace

// Speaks with the portal on behalf of a TPortalHotKeys, on the thread of the event loop.
class TPortalAgent : public QObject {
    Q_OBJECT

public:
    TPortalAgent(TPortalHotKeys& owner, const QString& busAddress);
    ~TPortalAgent() override;

    TPortalHotKeys::TState State() const { return FState; }

    // The registrations changed: the session in use ends now, and a new one binds from the
    // event loop (once for any number of changes made together).
    void RegistrationsChanged();

public slots:
    void OnResponse(const QDBusMessage& message);
    void OnActivated(const QDBusMessage& message);
    void OnPortalGone();

private:
    // The step tells OnResponse which continuation an answer belongs to; RRequest pairs it with
    // the attempt that sent the request, so stale answers can be recognised.
    enum class TStep { CreateSession, BindShortcuts };
    struct RRequest {
        unsigned Attempt;
        TStep Step;
    };

    void Bind();
    void CreateSession();
    void BindShortcuts();
    void SessionCreated(const QVariantMap& results);
    void ShortcutsBound(const QVariantMap& results);
    // Sends a request whose answer comes as a Response signal of the Request object it names.
    void SendRequest(QDBusMessage call, const QString& token, TStep step);
    void ForgetRequest(const QString& path);
    void CloseSession();
    void CloseSession(const QString& session);
    void Refuse(const std::u16string& why);
    bool Current(unsigned attempt) const { return attempt == FAttempt; }

    TPortalHotKeys& FOwner;
    QString FConnectionName; // a private bus's connection; empty on the session bus
    QDBusConnection FBus;
    // Child of the agent, yet deleted explicitly in the destructor before the private connection
    // is closed.
    QDBusServiceWatcher* FWatcher = nullptr;
    TPortalHotKeys::TState FState = TPortalHotKeys::TState::Idle;
    // Every bind is an attempt; answers to an earlier attempt are not acted on.
    unsigned FAttempt = 0;
    // Set while a Bind is queued, so that any number of changes made before the event loop runs
    // again lead to one Bind.
    bool FBindQueued = false;
    // Object path of the open session; empty when there is none, which CloseSession takes as
    // nothing to close.
    QString FSession;
    // Entries for CreateSession survive Refuse, so a session that opens later can still be closed.
    std::map<QString, RRequest> FRequests;                   // by the Request object's path
    // Filled only by ShortcutsBound, with the ids the portal confirmed; OnActivated looks
    // activations up here.
    std::map<QString, std::pair<unsigned, unsigned>> FBound; // shortcut id -> combination
};

// Parented to the application so that it goes with it; a non-empty address opens a private
// connection under a name made unique by NewToken. On a bus that is not connected nothing is
// subscribed, and Bind later refuses.
TPortalAgent::TPortalAgent(TPortalHotKeys& owner, const QString& busAddress)
    : QObject(QCoreApplication::instance()), FOwner(owner),
      FConnectionName(busAddress.isEmpty()
                          ? QString()
                          : QStringLiteral("snipcase-portal-hot-keys-") + NewToken()),
      FBus(busAddress.isEmpty() ? QDBusConnection::sessionBus()
                                : QDBusConnection::connectToBus(busAddress, FConnectionName)) {
    RegisterPortalShortcutTypes();
    if (!FBus.isConnected())
        return;
    // Activated is subscribed once for the agent's whole life; OnActivated filters by state and
    // session.
    FBus.connect(Portal(), PortalObject(), Shortcuts(), QStringLiteral("Activated"), this,
                 SLOT(OnActivated(QDBusMessage)));
    FWatcher =
        new QDBusServiceWatcher(Portal(), FBus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &TPortalAgent::OnPortalGone);
}

TPortalAgent::~TPortalAgent() {
    // Closes the session while the bus is still usable, then removes the Activated subscription
    // and one Response subscription per pending request; a private connection is closed last.
    CloseSession();
    if (FBus.isConnected()) {
        FBus.disconnect(Portal(), PortalObject(), Shortcuts(), QStringLiteral("Activated"), this,
                        SLOT(OnActivated(QDBusMessage)));
        for (const auto& [path, request] : FRequests)
            FBus.disconnect(Portal(), path, RequestInterface, QStringLiteral("Response"), this,
                            SLOT(OnResponse(QDBusMessage)));
    }
    delete FWatcher;
    if (!FConnectionName.isEmpty())
        QDBusConnection::disconnectFromBus(FConnectionName);
}

// The state turns Binding at once, so State already reports the change before the queued Bind
// runs. Example: three grabs in one handler raise the attempt three times and queue one Bind.
void TPortalAgent::RegistrationsChanged() {
    // Answers still on their way belong to what was registered before.
    ++FAttempt;
    CloseSession();
    FBound.clear();
    FState = TPortalHotKeys::TState::Binding;
    if (FBindQueued)
        return;
    FBindQueued = true;
    // A zero-delay single shot runs once control is back in the event loop; the flag is cleared
    // before Bind so that a change made during it queues another.
    QTimer::singleShot(0, this, [this] {
        FBindQueued = false;
        Bind();
    });
}

void TPortalAgent::Bind() {
    // Raising the attempt again drops answers to anything sent before this bind; with nothing
    // registered the state returns to Idle without asking the portal.
    ++FAttempt;
    CloseSession();
    FBound.clear();
    if (FOwner.Shortcuts().empty()) {
        FState = TPortalHotKeys::TState::Idle;
        return;
    }
    FState = TPortalHotKeys::TState::Binding;
    if (!FBus.isConnected()) {
        Refuse(u"there is no session bus");
        return;
    }
    // The portal's version property tells whether it offers global shortcuts at all.
    QDBusMessage call = QDBusMessage::createMethodCall(
        Portal(), PortalObject(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    // Properties.Get takes the interface name, then the property name; a version below 1, or any
    // error, refuses.
    call << Shortcuts() << QStringLiteral("version");
    auto* watcher =
        new QDBusPendingCallWatcher(FBus.asyncCall(call, TPortalHotKeys::CallTimeoutMs), this);
    // Captured so that the reply is dropped when registrations changed or a refusal came
    // meanwhile.
    const unsigned attempt = FAttempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (!Current(attempt))
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (reply.isError())
                    Refuse(CallFailure(reply.error()));
                else if (reply.value().variant().toUInt() < 1)
                    Refuse(u"the desktop portal offers no global shortcuts");
                else
                    CreateSession();
            });
}

void TPortalAgent::CreateSession() {
    // handle_token names the Request object that carries the answer and is kept for RequestPath;
    // session_handle_token names the session and is not needed again.
    const QString token = NewToken();
    QDBusMessage call = QDBusMessage::createMethodCall(Portal(), PortalObject(), Shortcuts(),
                                                       QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), NewToken()}};
    SendRequest(call, token, TStep::CreateSession);
}

void TPortalAgent::BindShortcuts() {
    // Each registration becomes (id, {description, preferred_trigger when it has one}), in the
    // order of FOwner.Shortcuts().
    TPortalShortcuts shortcuts;
    for (const TPortalHotKeys::RShortcut& shortcut : FOwner.Shortcuts()) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.Description}};
        if (!shortcut.PreferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.PreferredTrigger);
        shortcuts.append({shortcut.Id, properties});
    }
    const QString token = NewToken();
    QDBusMessage call = QDBusMessage::createMethodCall(Portal(), PortalObject(), Shortcuts(),
                                                       QStringLiteral("BindShortcuts"));
    // No parent window: the program has no handle of its Wayland surface to give.
    call << QVariant::fromValue(QDBusObjectPath(FSession)) << QVariant::fromValue(shortcuts)
         << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    SendRequest(call, token, TStep::BindShortcuts);
}

void TPortalAgent::SendRequest(QDBusMessage call, const QString& token, TStep step) {
    // Listening starts before the call, so that an answer given at once is not missed.
    const QString expected = RequestPath(FBus, token);
    // Recorded under the predicted path with the current attempt; the call's own reply then
    // confirms that path, reports an error, or names another path.
    FRequests[expected] = {FAttempt, step};
    FBus.connect(Portal(), expected, RequestInterface, QStringLiteral("Response"), this,
                 SLOT(OnResponse(QDBusMessage)));
    auto* watcher =
        new QDBusPendingCallWatcher(FBus.asyncCall(call, TPortalHotKeys::CallTimeoutMs), this);
    const unsigned attempt = FAttempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt, expected, step](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    // The request is forgotten whatever its attempt, but only the current attempt
                    // reports a refusal.
                    ForgetRequest(expected);
                    if (Current(attempt))
                        Refuse(RequestFailure(reply.error()));
                    return;
                }
                // A portal older than handle tokens names another Request object.
                const QString path = reply.value().path();
                // A matching path leaves the entry waiting for its Response; a missing entry means
                // the Response already came or Refuse dropped it, so nothing is subscribed again.
                // Otherwise the entry moves to the path the portal named, keeping the captured
                // attempt.
                if (path == expected || !FRequests.contains(expected))
                    return;
                ForgetRequest(expected);
                FRequests[path] = {attempt, step};
                FBus.connect(Portal(), path, RequestInterface, QStringLiteral("Response"), this,
                             SLOT(OnResponse(QDBusMessage)));
            });
}

void TPortalAgent::ForgetRequest(const QString& path) {
    // erase returns how many entries went, so the Response subscription is removed only for a path
    // that was still subscribed.
    if (FRequests.erase(path))
        FBus.disconnect(Portal(), path, RequestInterface, QStringLiteral("Response"), this,
                        SLOT(OnResponse(QDBusMessage)));
}

void TPortalAgent::OnResponse(const QDBusMessage& message) {
    // One Response is handled per request: unknown paths are ignored, and the entry is forgotten
    // before its answer is looked at.
    const auto found = FRequests.find(message.path());
    if (found == FRequests.end())
        return;
    const RRequest request = found->second;
    ForgetRequest(message.path());
    const QList<QVariant> arguments = message.arguments();
    // A Response carries the code and a results map; a shorter message is dropped, its request
    // already forgotten.
    if (arguments.size() < 2)
        return;
    const uint code = arguments.at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
    // A session created for an attempt that has passed is closed through its handle, so the portal
    // does not keep it open.
    if (!Current(request.Attempt)) {
        // A session opened for registrations that changed since is of no use.
        if (request.Step == TStep::CreateSession && code == 0)
            CloseSession(ObjectPathOf(results.value(QStringLiteral("session_handle"))));
        return;
    }
    if (request.Step == TStep::CreateSession) {
        if (code != 0)
            Refuse(ResponseFailure(u"the global shortcuts session", code));
        else
            SessionCreated(results);
    } else {
        if (code != 0)
            Refuse(ResponseFailure(u"the global shortcut", code));
        else
            ShortcutsBound(results);
    }
}

// An empty or missing session_handle refuses; otherwise the shortcuts are bound on that session at
// once.
void TPortalAgent::SessionCreated(const QVariantMap& results) {
    FSession = ObjectPathOf(results.value(QStringLiteral("session_handle")));
    if (FSession.isEmpty()) {
        Refuse(u"the desktop portal opened no session");
        return;
    }
    BindShortcuts();
}

void TPortalAgent::ShortcutsBound(const QVariantMap& results) {
    // Only ids that the portal returned and that still match a registration are bound. Example:
    // two matches with trigger descriptions "Ctrl+Alt+V" and "Super+C" report "Ctrl+Alt+V,
    // Super+C"; a match without a description is bound but not shown.
    const TPortalShortcuts bound =
        qdbus_cast<TPortalShortcuts>(results.value(QStringLiteral("shortcuts")));
    std::u16string shown;
    for (const TPortalHotKeys::RShortcut& shortcut : FOwner.Shortcuts())
        for (const RPortalShortcut& answer : bound)
            if (answer.Id == shortcut.Id) {
                FBound[shortcut.Id] = {shortcut.Modifiers, shortcut.VirtualKey};
                const QString trigger =
                    answer.Properties.value(QStringLiteral("trigger_description")).toString();
                if (!trigger.isEmpty())
                    shown += (shown.empty() ? u"" : u", ") + U16(trigger);
            }
    if (FBound.empty()) {
        Refuse(u"the desktop bound none of the program's shortcuts");
        return;
    }
    FState = TPortalHotKeys::TState::Bound;
    FOwner.ReportReach({true, shown});
}

// Arguments are the session handle, the shortcut id, a timestamp and, from index 3, the options;
// activations of another session or while not Bound are dropped.
void TPortalAgent::OnActivated(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (FState != TPortalHotKeys::TState::Bound || arguments.size() < 2 ||
        ObjectPathOf(arguments.at(0)) != FSession)
        return;
    const auto found = FBound.find(arguments.at(1).toString());
    if (found == FBound.end())
        return;
    // Portals from version 2 on may pass a token with which a window opened for the key can
    // take the focus.
    const QVariantMap options =
        arguments.size() > 3 ? qdbus_cast<QVariantMap>(arguments.at(3)) : QVariantMap();
    // The owner gets the registration's modifiers and virtual key, with the activation token or an
    // empty string.
    FOwner.Deliver(found->second.first, found->second.second,
                   options.value(QStringLiteral("activation_token")).toString().toStdString());
}

void TPortalAgent::OnPortalGone() {
    // Idle and Refused states have nothing to lose; clearing FSession first keeps Refuse's
    // CloseSession from sending Close to a portal that is gone.
    if (FState != TPortalHotKeys::TState::Binding && FState != TPortalHotKeys::TState::Bound)
        return;
    // Its sessions ended with it.
    FSession.clear();
    Refuse(u"the desktop portal left the session bus");
}

void TPortalAgent::CloseSession() {
    CloseSession(FSession);
    FSession.clear();
}

void TPortalAgent::CloseSession(const QString& session) {
    // Nothing to do without a session or a connected bus.
    if (session.isEmpty() || !FBus.isConnected())
        return;
    // Sent without waiting for the answer: the exit closes the session too, and must not wait.
    FBus.send(QDBusMessage::createMethodCall(Portal(), session, SessionInterface,
                                             QStringLiteral("Close")));
}

void TPortalAgent::Refuse(const std::u16string& why) {
    // Nothing more of this attempt is acted on. A session still being opened stays listened
    // to, so that it is closed when it comes.
    ++FAttempt;
    // The iterator moves on before ForgetRequest erases the entry it pointed to, so the loop never
    // uses an erased iterator.
    for (auto it = FRequests.begin(); it != FRequests.end();) {
        const QString path = it->first;
        const bool opening = it->second.Step == TStep::CreateSession;
        ++it;
        if (!opening)
            ForgetRequest(path);
    }
    CloseSession();
    FBound.clear();
    FState = TPortalHotKeys::TState::Refused;
    FOwner.ReportReach({false, why});
}

// ---------------------------------------------------------------------------------------------

TPortalHotKeys::TPortalHotKeys(QString busAddress) : FAgent(new TPortalAgent(*this, busAddress)) {}

// FAgent is a QPointer, so data() is null when the application already deleted the agent, and
// deleting null does nothing.
TPortalHotKeys::~TPortalHotKeys() {
    UnregisterAll();
    delete FAgent.data();
}

TPortalHotKeys::TState TPortalHotKeys::State() const {
    return FAgent ? FAgent->State() : TState::Idle;
}

// Always succeeds at once and leaves whyNot untouched; any change rebinds every registration, and
// the outcome comes later through the reach report.
bool TPortalHotKeys::Grab(unsigned, unsigned, std::u16string&) {
    if (FAgent)
        FAgent->RegistrationsChanged();
    return true;
}

void TPortalHotKeys::Ungrab(unsigned, unsigned) {
    if (FAgent)
        FAgent->RegistrationsChanged();
}

// Example: registration 7 with no atom name and no description gets the id "hotkey7" and its
// combination text as description.
std::vector<TPortalHotKeys::RShortcut> TPortalHotKeys::Shortcuts() const {
    std::vector<RShortcut> shortcuts;
    for (const RRegistration& registration : Registrations()) {
        const std::u16string name = AtomName(registration.Id);
        const std::u16string description = Description(registration.Id);
        const std::u16string combination =
            HotKeyText(registration.Modifiers, registration.VirtualKey);
        shortcuts.push_back(
            {name.empty() ? QStringLiteral("hotkey%1").arg(registration.Id)
                          : QString::fromStdU16String(name),
             QString::fromStdU16String(description.empty() ? combination : description),
             QString::fromStdString(
                 ShortcutTrigger(registration.Modifiers, registration.VirtualKey)),
             registration.Modifiers, registration.VirtualKey});
    }
    return shortcuts;
}

} // namespace WrenPlatform

#include "Platform.HotKeyPortal.moc"
