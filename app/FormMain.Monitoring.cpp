// Clipboard monitoring and capture: the deferred clipboard change, starting and stopping, the
// system-wide hot key, and the capture pipeline's view of the window.
#include "FormMain.h"
#include "BackupFile.h"
#include "CoolTrayIcon.h"
#include "SecretClipboard.h"
#include "UKITScan.h"
#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"
#include "WrenCore.Errors.h"
#include "WrenCore.FirstError.h"
#include "WrenVcl.Common.Clipboard.h"
#include "WrenVcl.Common.Sound.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.PathEdit.h"

#include "Platform.HotKey.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <algorithm>
#include <exception>
#include <optional>

namespace Snipcase {

namespace {

constexpr int ClipboardReadTimeoutMs = 5000;

// Logs, without the content, that a secret was left alone.
void LogSkippedSecret() {
    WrenCore::AppLog(WrenCore::lvVerbose, u"Skipped a clipboard text marked as secret.");
}

void LogClipboardReadFailure(std::u16string_view reason) {
    WrenCore::AppLog(WrenCore::lvWarnings, u"Could not read the clipboard (" +
                                               std::u16string(reason) +
                                               u"); nothing was captured.");
}

// The effects of a capture from one snapshot of a batch. The clipboard is emptied only while that
// copy is still on it: a newer copy waits in the queue or is on its way, and is not the
// pipeline's to throw away. The save is left to the end of the batch, so that its captures reach
// their file with one append and one sync.
class TSnapshotCapture final : public WrenCore::ICaptureEffects {
public:
    TSnapshotCapture(const WrenPlatform::RClipboardSnapshot& Snapshot, bool& SaveDue)
        : FSnapshot(Snapshot), FSaveDue(SaveDue) {}
    void EmptyClipboard() override {
        WrenPlatform::ClipboardService().Get().EmptyIfStillHeld(FSnapshot);
    }
    void actSaveExecute() override { FSaveDue = true; }

private:
    const WrenPlatform::RClipboardSnapshot& FSnapshot;
    bool& FSaveDue;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Capture

void TMainForm::ColectClipboardData(std::u16string_view NewEntry) {
    FCapture.ColectClipboardData(NewEntry);
}

WrenCore::RCaptureOptions TMainForm::CaptureOptions() const {
    return {.Trim = chkTrim->isChecked(),
            .DuplicatesAnywhere = chkWeakDupe->isChecked(),
            .SkipDuplicates = chkNoDuplicate->isChecked(),
            .BeepOnDuplicate = chkDuplicateBip->isChecked(),
            .DatePrefix = chkDate->isChecked(),
            .EmptyClipboard = chkClearClpbrd->isChecked(),
            .Separator = mmoSeparator->Text()};
}
const WrenCore::TPadText& TMainForm::PadModel() const {
    return mmoClipboard->Model();
}
void TMainForm::PadAddLine(std::u16string_view line) {
    mmoClipboard->Lines().Add(line);
    FUnsavedCaptures.emplace_back(line);
}

void TMainForm::SetStatusText(std::u16string_view text) {
    StatBar->showMessage(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void TMainForm::ErrorBeep() {
    WrenVcl::ErrorBeep();
}
void TMainForm::EmptyClipboard() {
    WrenVcl::EmptyClipboard();
}
void TMainForm::actSaveExecute() {
    // The capture stays in the pad, which the exit keeps; one box is enough to say why.
    if (!GetPressedButton()) {
        ReportNoCategory();
        return;
    }
    actSaveExecute(this);
}

// ---------------------------------------------------------------------------------------------
// The clipboard

TMainForm::TClipboardRead TMainForm::ReadUnmarkedClipboardText(std::u16string& Text) {
    // Asked before and after the read, so that a secret that replaced the text meanwhile is
    // caught too.
    WrenPlatform::IClipboard& clipboard = WrenPlatform::ClipboardService().Get();
    if (ClipboardOwnerIsIgnored(clipboard))
        return TClipboardRead::Ignored;
    if (ClipboardIsSecret(clipboard)) {
        LogSkippedSecret();
        return TClipboardRead::Secret;
    }
    // An unanswered or broken read has no text to offer: capturing it as an empty text would
    // report a failure as a capture (an empty line in the pad, or a duplicate beep). Programming
    // errors are not the clipboard's and go on to the top-level handler.
    try {
        if (!WrenVcl::TryReadClipboardText(ClipboardReadTimeoutMs, Text)) {
            LogClipboardReadFailure(u"the program that holds it did not answer in time");
            return TClipboardRead::Failed;
        }
    } catch (const WrenCore::Exception& error) {
        Text.clear();
        LogClipboardReadFailure(error.Message());
        return TClipboardRead::Failed;
    }
    // Another program may have taken the clipboard during the read.
    if (ClipboardOwnerIsIgnored(clipboard)) {
        Text.clear();
        return TClipboardRead::Ignored;
    }
    if (ClipboardIsSecret(clipboard)) {
        LogSkippedSecret();
        return TClipboardRead::Secret;
    }
    return TClipboardRead::Text;
}

std::optional<std::u16string>
TMainForm::SnapshotText(const WrenPlatform::RClipboardSnapshot& Snapshot) {
    using TKind = WrenPlatform::RClipboardSnapshot::TKind;
    switch (Snapshot.Kind) {
    case TKind::ReadNow:
    case TKind::OwnContents: {
        if (!WrenVcl::ClipboardHasText())
            return std::nullopt;
        std::u16string text;
        if (ReadUnmarkedClipboardText(text) != TClipboardRead::Text)
            return std::nullopt;
        return text;
    }
    case TKind::Text: {
        // The program was looked up when it took the clipboard, while it surely still ran.
        if (IgnoresCopyFrom(Snapshot.Program))
            return std::nullopt;
        const bool secret = FormatsMarkSecret(Snapshot.Formats, [&](std::string_view format) {
            const auto found = Snapshot.MarkData.find(std::string(format));
            return found == Snapshot.MarkData.end() ? std::nullopt
                                                    : std::optional<std::string>(found->second);
        });
        if (secret) {
            LogSkippedSecret();
            return std::nullopt;
        }
        return Snapshot.Text;
    }
    case TKind::NoText:
        return std::nullopt;
    case TKind::Failed:
        LogClipboardReadFailure(Snapshot.Reason.empty()
                                    ? u"the program that holds it did not answer in time"
                                    : Snapshot.Reason);
        return std::nullopt;
    case TKind::Missed:
        WrenCore::AppLog(WrenCore::lvVerbose,
                         u"A copy was replaced by a newer one before it could be read.");
        return std::nullopt;
    case TKind::HandOver:
        WrenCore::AppLog(WrenCore::lvVerbose, u"Not captured again: a clipboard manager took over "
                                              u"the last copy when its program closed.");
        return std::nullopt;
    }
    return std::nullopt;
}

void TMainForm::WMClipboardDeferred() {
    WrenPlatform::IClipboard& clipboard = WrenPlatform::ClipboardService().Get();
    // A reader that has stopped may leave snapshots behind; later changes are read now.
    std::vector<WrenPlatform::RClipboardSnapshot> snapshots = clipboard.TakeSnapshots();
    if (!clipboard.TakesSnapshots())
        snapshots.emplace_back(); // read now
    // The clipboard found at the start is handled in its place among the copies. Every part is
    // handled even when an earlier one failed; the first error goes on at the end.
    std::exception_ptr firstError;
    auto begin = snapshots.begin();
    while (begin != snapshots.end()) {
        const auto start = std::find_if(begin, snapshots.end(),
                                        [](const auto& snapshot) { return snapshot.AtStart; });
        try {
            if (start != begin)
                HandleSnapshots({begin, start});
            if (start != snapshots.end())
                HandleStartSnapshot(*start);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
        begin = start == snapshots.end() ? start : start + 1;
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

void TMainForm::HandleStartSnapshot(const WrenPlatform::RClipboardSnapshot& Snapshot) {
    // Monitoring may have been stopped again before the reader got to it.
    if (!Monitoring())
        return;
    // Only a text that is there is captured: an empty clipboard adds no empty line, and no
    // duplicate beep at the next start.
    const std::optional<std::u16string> text = SnapshotText(Snapshot);
    if (!text || text->empty())
        return;
    bool saveDue = false;
    TSnapshotCapture effects(Snapshot, saveDue);
    FCapture.ColectClipboardData(*text, effects);
    if (saveDue)
        actSaveExecute();
}

void TMainForm::HandleSnapshots(const std::vector<WrenPlatform::RClipboardSnapshot>& Snapshots) {
    // Every snapshot is handled even when an earlier one failed: they have left the clipboard's
    // queue and exist nowhere else. The first error goes on to the top-level handler at the end.
    WrenCore::TFirstError firstError;
    std::u16string backup;
    bool backupWanted = false;
    // A change of the categories folder that is signalled but still settling is looked at first:
    // the duplicate test and the save must see the lines another machine has just added.
    firstError.Run([this] { FollowCategoryFolderNow(); });
    bool saveDue = false;
    FBatchRunning = true;
    for (const WrenPlatform::RClipboardSnapshot& snapshot : Snapshots) {
        firstError.Run([&] {
            std::optional<std::u16string> text = SnapshotText(snapshot);
            if (!text)
                return;
            // The tray menu's copy of the whole pad is not captured: it would append the pad to
            // itself.
            const bool padCopy = TakePadCopyMark(*text);
            if (Monitoring() && !padCopy) {
                TSnapshotCapture effects(snapshot, saveDue);
                FCapture.ColectClipboardData(*text, effects);
            } else if (!Monitoring() && !padCopy && chkMonitorWarn->isChecked()) {
                WrenVcl::PlayBeep(400, 30);
            }
            if (chkBackup->isChecked()) {
                // The backup file adds CR LF before what it is given.
                if (backupWanted)
                    backup += u"\r\n";
                backup += *text;
                backupWanted = true;
            }
        });
    }
    FBatchRunning = false;
    if (saveDue)
        firstError.Run([this] { actSaveExecute(); });
    // A pad that could not be saved is still in memory; its texts go to the backup all the same.
    if (backupWanted)
        firstError.Run([&] { AppendToBackupFile(PathBackup->Path(), backup); });
    firstError.Rethrow();
}

// ---------------------------------------------------------------------------------------------
// Starting and stopping

bool TMainForm::Monitoring() const {
    return Scanner->Scanning();
}

void TMainForm::actToggleMonitorExecute(QObject*) {
    if (Monitoring())
        StopMonitoring();
    else
        StartMonitoring();
}

void TMainForm::chkAutoMonitorClick(QObject*) {
    if (chkAutoMonitor->isChecked())
        StartMonitoring();
}

void TMainForm::StartMonitoring() {
    if (Monitoring())
        return;
    Scanner->SetColor(QColor(3, 109, 12));
    Scanner->SetScanColor(scGreen);
    Scanner->SetScanning(true);
    Scanner->setVisible(true);
    TrayIcon->SetCycleIcons(true);
    actToggleMonitor->setText(QStringLiteral("Stop monitoring"));
    if (mmoClipboard->Model().Spans() == WelcomeText)
        PutProgramTextInPad(u"");
    if (chkClearOnStart->isChecked()) {
        WrenVcl::EmptyClipboard();
        return;
    }
    // A clipboard with a reader of its own reads what it holds now on the reader's thread, in
    // its place among the copies: an owner that does not answer holds up neither this window nor
    // the copies made meanwhile.
    if (WrenPlatform::ClipboardService().Get().RequestStartSnapshot())
        return;
    // Only a text that is there is captured: an empty clipboard adds no empty line, and no
    // duplicate beep at the next start.
    if (!WrenVcl::ClipboardHasText())
        return;
    std::u16string text;
    if (ReadUnmarkedClipboardText(text) == TClipboardRead::Text && !text.empty())
        ColectClipboardData(text);
}

void TMainForm::StopMonitoring() {
    Scanner->SetColor(QColor(255, 0, 0));
    Scanner->SetScanColor(scRed);
    Scanner->SetScanning(false);
    TrayIcon->SetCycleIcons(false);
    actToggleMonitor->setText(QStringLiteral("Monitor clipboard"));
}

// ---------------------------------------------------------------------------------------------
// The hot key

namespace {

struct RMonitorHotKey {
    unsigned Modifiers;
    unsigned VirtualKey;
};

RMonitorHotKey SplitShortCut(WrenVcl::TShortCut shortCut) {
    unsigned modifiers = 0;
    if (shortCut & WrenVcl::scShift)
        modifiers |= WrenPlatform::MOD_SHIFT;
    if (shortCut & WrenVcl::scAlt)
        modifiers |= WrenPlatform::MOD_ALT;
    if (shortCut & WrenVcl::scCtrl)
        modifiers |= WrenPlatform::MOD_CONTROL;
    return {modifiers, shortCut & 0xFFu};
}

// Registers the combination of Field for Window under the atom of Name. A desktop that binds
// keys itself (the desktop portal on Wayland) answers later, and may show the user the
// description of what the key is for.
std::uint32_t RegisterFieldKey(QObject* Window, const WrenVcl::THotKey* Field,
                               std::u16string_view Name, std::u16string_view Description) {
    const RMonitorHotKey key = SplitShortCut(Field->HotKey());
    WrenPlatform::IHotKeys& hotKeys = WrenPlatform::HotKeyService().Get();
    const std::uint32_t id = hotKeys.GlobalAddAtom(Name);
    hotKeys.DescribeHotKey(static_cast<int>(id), Description);
    hotKeys.RegisterHotKey(Window, static_cast<int>(id), key.Modifiers, key.VirtualKey);
    return id;
}

void UnregisterKey(QObject* Window, std::uint32_t Id) {
    WrenPlatform::IHotKeys& hotKeys = WrenPlatform::HotKeyService().Get();
    hotKeys.UnregisterHotKey(Window, static_cast<int>(Id));
    hotKeys.GlobalDeleteAtom(static_cast<std::uint16_t>(Id));
}

} // namespace

void TMainForm::RegisterMonitorHotKey() {
    FHotKeyRegistered = true;
    WrenPlatform::HotKeyService().Get().SetReachReport(
        [form = QPointer<TMainForm>(this)](const WrenPlatform::RHotKeyReach& reach) {
            if (form)
                form->HotKeyReachChanged(reach);
        });
    FHotMonitorID = RegisterFieldKey(this, hotMonitor, u"hotStartMonitor", u"Monitor clipboard");
}

void TMainForm::UnregisterMonitorHotKey() {
    if (!FHotKeyRegistered)
        return;
    FHotKeyRegistered = false;
    WrenPlatform::HotKeyService().Get().SetReachReport({});
    UnregisterKey(this, FHotMonitorID);
}

void TMainForm::RegisterRecallHotKey() {
    FRecallKeyRegistered = true;
    // On Wayland this is one more shortcut of the portal session the monitoring key opened:
    // the desktop binds both together, and its answer comes through the same reach report.
    FHotRecallID = RegisterFieldKey(this, hotRecall, u"hotRecall", u"Recall a collected line");
}

void TMainForm::UnregisterRecallHotKey() {
    if (!FRecallKeyRegistered)
        return;
    FRecallKeyRegistered = false;
    UnregisterKey(this, FHotRecallID);
}

void TMainForm::hotRecallChange(QObject*) {
    // As the monitoring key: only a registered key follows its field.
    if (!FRecallKeyRegistered)
        return;
    UnregisterRecallHotKey();
    RegisterRecallHotKey();
}

void TMainForm::HotKeyReachChanged(const WrenPlatform::RHotKeyReach& Reach) {
    const RMonitorHotKey key = SplitShortCut(hotMonitor->HotKey());
    std::u16string combination = WrenPlatform::HotKeyText(key.Modifiers, key.VirtualKey);
    // The desktop answers for every key of the program at once (one portal session).
    std::u16string keys = u"hot key";
    if (FRecallKeyRegistered) {
        const RMonitorHotKey recall = SplitShortCut(hotRecall->HotKey());
        combination += u", " + WrenPlatform::HotKeyText(recall.Modifiers, recall.VirtualKey);
        keys = u"hot keys";
    }
    lblHotKeyWayland->setVisible(!Reach.Global);
    if (Reach.Global)
        WrenCore::AppLog(WrenCore::lvInfos,
                         u"Global " + keys + u" " + combination + u" granted by the desktop" +
                             (Reach.Detail.empty() ? std::u16string()
                                                   : u" (it shows it as " + Reach.Detail + u")") +
                             u".");
    else
        WrenCore::AppLog(
            WrenCore::lvInfos,
            u"No global " + keys + u" " + combination + u": " + Reach.Detail +
                u". F9 works inside the window" +
                (FRecallKeyRegistered ? u"; \"snipcase --recall\" opens the recall popup." : u"."));
}

void TMainForm::hotMonitorChange(QObject*) {
    // The key restored from the settings file changes the field before start-up registers it,
    // and after the exit nothing may take the key again: only a registered key follows.
    if (!FHotKeyRegistered)
        return;
    UnregisterMonitorHotKey();
    RegisterMonitorHotKey();
}

} // namespace Snipcase
