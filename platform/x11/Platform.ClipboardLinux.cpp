/*
 * Serves the clipboard of an X11 session through Qt's QClipboard, with a direct X11 selection
 * reader for seeing and reading other programs' selections. Holder decides on each call whether
 * nobody, this program's Qt windows or another program holds the clipboard; Qt-held contents are
 * read from QMimeData, the others through the reader with the caller's timeout. Writes and
 * clearing go through Qt, or through the reader when another program owns the selection. Change
 * handlers hear of changes from Qt's dataChanged or, while an X11 watch runs, from its snapshots
 * posted to the interface thread. Without an X11 connection there is no reader and everything goes
 * through Qt.
 */
#include "Platform.ClipboardLinux.h"

#include "Platform.ClipboardText.h"
#include "Platform.ClipboardWatchX11.h"
#include "Platform.ClipboardX11.h"
#include "Platform.MainThread.h"
#include "Platform.ProgramIdentityX11.h"
#include "WrenCore.Encoding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace WrenPlatform {

namespace {

std::vector<std::string> ToStrings(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& item : list)
        result.push_back(item.toStdString());
    return result;
}

} // namespace

TLinuxClipboard::TLinuxClipboard() : FContext(std::make_unique<QObject>()) {
    WREN_ASSERT(qGuiApp != nullptr, "Platform.ClipboardLinux",
                u"TLinuxClipboard needs a QGuiApplication");
    // The offscreen platform offers the X11 interface too, but without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) {
        const xcb_setup_t* setup = xcb_get_setup(x11->connection());
        // Qt's resource id base and mask mark windows made by this program's X connection.
        // Example: base 0x04000000 and mask 0x001FFFFF accept window 0x04000123, since clearing
        // the mask bits leaves the base.
        FQtIdBase = setup->resource_id_base;
        FQtIdMask = setup->resource_id_mask;
        auto reader = std::make_unique<TX11SelectionReader>();
        // An invalid reader is dropped, leaving the Qt-only mode.
        if (reader->Valid())
            FReader = std::move(reader);
    }
    // FContext is the receiver, so the connection ends when this clipboard's context object is
    // destroyed.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, FContext.get(),
                     [this] { NotifyChange(); });
}

TLinuxClipboard::~TLinuxClipboard() = default;

const QMimeData* TLinuxClipboard::QtData() const {
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

TLinuxClipboard::THolder TLinuxClipboard::Holder() {
    // Without a reader, Qt counts as the holder whenever it reports any format.
    if (!FReader) {
        const QMimeData* data = QtData();
        return data && !data->formats().isEmpty() ? THolder::Qt : THolder::Nobody;
    }
    const xcb_window_t owner = FReader->Owner();
    if (owner == XCB_NONE)
        return THolder::Nobody;
    return IsQtWindow(owner) ? THolder::Qt : THolder::OtherProgram;
}

bool TLinuxClipboard::HasOwner() {
    return Holder() != THolder::Nobody;
}

std::vector<std::string>
TLinuxClipboard::OtherProgramFormats(std::chrono::milliseconds answerTimeout) {
    // Called only with a reader and another program as holder; protocol targets such as TARGETS
    // are removed from the result.
    auto targets = FReader->Targets(answerTimeout);
    // Every owner lists at least TARGETS: an empty answer comes from an owner that is not ready.
    if (!targets || targets->empty())
        throw EClipboardException(u"the clipboard owner lists no formats");
    std::erase_if(*targets, [](const std::string& name) { return IsProtocolTarget(name); });
    return std::move(*targets);
}

std::vector<std::string> TLinuxClipboard::Formats(std::chrono::milliseconds answerTimeout) {
    switch (Holder()) {
    case THolder::Nobody:
        return {};
    case THolder::Qt:
        return ToStrings(QtData()->formats());
    case THolder::OtherProgram:
        break;
    }
    return OtherProgramFormats(answerTimeout);
}

std::optional<std::string> TLinuxClipboard::FormatData(std::string_view format,
                                                       std::chrono::milliseconds answerTimeout) {
    switch (Holder()) {
    case THolder::Nobody:
        return std::nullopt;
    case THolder::Qt: {
        // The format name is taken as UTF-8 for Qt's lookup.
        const QString name =
            QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
        if (!QtData()->hasFormat(name))
            return std::nullopt;
        return QtData()->data(name).toStdString();
    }
    case THolder::OtherProgram:
        break;
    }
    auto data = FReader->Convert(format, answerTimeout);
    // A refused conversion gives no value rather than an exception.
    if (!data)
        return std::nullopt;
    return std::move(data->Bytes);
}

bool TLinuxClipboard::HasText(std::chrono::milliseconds answerTimeout) {
    return FormatsHoldText(Formats(answerTimeout));
}

std::u16string TLinuxClipboard::ReadText(std::chrono::milliseconds answerTimeout) {
    switch (Holder()) {
    case THolder::Nobody:
        return {};
    case THolder::Qt: {
        const QMimeData* data = QtData();
        return data->hasText() ? ToProgramText(data->text().toStdU16String()) : std::u16string();
    }
    case THolder::OtherProgram:
        break;
    }
    // Only the first offered text format in order of preference is converted; a refusal throws
    // instead of trying the next format.
    const std::vector<std::string> formats = OtherProgramFormats(answerTimeout);
    for (const char* target : TextFormatsByPreference) {
        if (std::find(formats.begin(), formats.end(), target) == formats.end())
            continue;
        auto data = FReader->Convert(target, answerTimeout);
        if (!data)
            throw EClipboardException(u"the clipboard owner refused the text it offers");
        return ToProgramText(DecodeClipboardText(data->Type, data->Bytes));
    }
    return {};
}

void TLinuxClipboard::WriteText(std::u16string_view text) {
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(ToClipboardText(text)));
    // Qt asks with the time of the last event it handled: a program that took the clipboard
    // after that keeps it.
    if (FReader && Holder() != THolder::Qt)
        throw EClipboardException(u"the X server did not hand the clipboard over");
}

void TLinuxClipboard::Empty() {
    // Another program's ownership is cleared through the reader, since Qt's clear only affects
    // what Qt holds.
    if (!FReader || Holder() == THolder::Qt)
        QGuiApplication::clipboard()->clear();
    else
        FReader->ClearOwner();
}

TChangeHandlerId TLinuxClipboard::AddChangeHandler(std::function<void()> handler) {
    const TChangeHandlerId id = FHandlers.Add(std::move(handler));
    // The watch starts with the first handler and is made active again by later ones.
    if (FReader && !FWatch)
        StartWatch();
    if (FWatch)
        FWatch->SetActive(true);
    return id;
}

void TLinuxClipboard::RemoveChangeHandler(TChangeHandlerId id) {
    FHandlers.Remove(id);
    // Nobody takes what would pile up meanwhile.
    if (FWatch && FHandlers.Count() == 0) {
        FWatch->SetActive(false);
        FWatch->ClearSnapshots();
    }
}

void TLinuxClipboard::StartWatch() {
    // The predicate given to the watch applies the same base and mask test to tell this program's
    // windows apart.
    const std::uint32_t base = FQtIdBase, mask = FQtIdMask;
    FMainThread = std::make_unique<TMainThreadQueue>();
    // The watch is destroyed, its thread joined, before the queue.
    auto watch = std::make_unique<TX11ClipboardWatch>(
        nullptr, [base, mask](xcb_window_t window) { return (window & ~mask) == base; },
        [this] {
            // On the watch thread: the handlers run on the interface thread.
            FMainThread->Post([this] { SnapshotsArrived(); });
        });
    if (watch->Valid())
        FWatch = std::move(watch);
}

void TLinuxClipboard::SnapshotsArrived() {
    if (!FWatch)
        return;
    // Runs on the interface thread; CallAnswered is reported before the handlers are notified.
    FWatch->CallAnswered();
    // Snapshots that an earlier call took already need no further call. A watch that ended
    // leaves the handlers to Qt's notifications.
    if (FHandlers.Count() > 0 && (FWatch->HasSnapshots() || !FWatch->Running())) {
        FReader->Forget();
        FHandlers.Notify();
    }
}

bool TLinuxClipboard::TakesSnapshots() const {
    return FWatch && FWatch->Running();
}

bool TLinuxClipboard::RequestStartSnapshot() {
    if (!TakesSnapshots() || FHandlers.Count() == 0)
        return false;
    FWatch->RequestStartSnapshot();
    return true;
}

std::vector<RClipboardSnapshot> TLinuxClipboard::TakeSnapshots() {
    if (!FWatch)
        return {};
    std::vector<RClipboardSnapshot> snapshots = FWatch->TakeSnapshots();
    for (RClipboardSnapshot& snapshot : snapshots) {
        // Snapshots of this program's own contents are marked ReadNow while the owner window still
        // holds the selection, Missed otherwise.
        if (snapshot.Kind != RClipboardSnapshot::TKind::OwnContents)
            continue;
        // Qt answers from what it holds; once another program took over, that is gone.
        snapshot.Kind = FReader->Owner() == snapshot.Owner ? RClipboardSnapshot::TKind::ReadNow
                                                           : RClipboardSnapshot::TKind::Missed;
    }
    return snapshots;
}

void TLinuxClipboard::EmptyIfStillHeld(const RClipboardSnapshot& Snapshot) {
    // With no reader, or no owner recorded, the snapshot cannot be compared and the clipboard is
    // simply emptied.
    if (!FReader || Snapshot.Owner == 0) {
        Empty();
        return;
    }
    // Contents of this program are cleared only while Qt still holds the clipboard.
    if (IsQtWindow(Snapshot.Owner)) {
        if (Holder() == THolder::Qt)
            QGuiApplication::clipboard()->clear();
        return;
    }
    // The server leaves a newer ownership alone.
    FReader->ClearOwnerIfNotTakenSince(Snapshot.SelectionTimestamp);
}

RProgramIdentity TLinuxClipboard::OwnerProgram() {
    // Without a reader no owner program can be named.
    if (!FReader)
        return {};
    try {
        return ProgramOfWindow(FReader->Connection(), FReader->Owner());
    } catch (const WrenCore::Exception&) {
        // A lost connection leaves the owner unknown; reading the text says what went wrong.
        return {};
    }
}

// Connected to Qt's dataChanged in the constructor.
void TLinuxClipboard::NotifyChange() {
    if (FReader)
        FReader->Forget();
    // With a watch, the handlers hear of changes through its snapshots.
    if (!TakesSnapshots())
        FHandlers.Notify();
}

} // namespace WrenPlatform
