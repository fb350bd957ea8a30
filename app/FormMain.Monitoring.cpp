// Clipboard monitoring and capture: the deferred clipboard change, starting and stopping, the
// system-wide hot key, and the capture pipeline's view of the window.
#include "FormMain.h"
#include "BackupFile.h"
#include "CoolTrayIcon.h"
#include "SecretClipboard.h"
#include "UKITScan.h"
#include "WrenCore.AppData.h"
#include "WrenCore.Errors.h"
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

namespace Snipcase {

namespace {

constexpr int ClipboardReadTimeoutMs = 5000;

// Logs, without the content, that a secret was left alone.
void LogSkippedSecret() {
    if (WrenCore::AppDataCore)
        WrenCore::AppDataCore->LogVerb(u"Skipped a clipboard text marked as secret.");
}

void LogClipboardReadFailure(std::u16string_view reason) {
    if (WrenCore::AppDataCore)
        WrenCore::AppDataCore->LogWarn(u"Could not read the clipboard (" + std::u16string(reason) +
                                       u"); nothing was captured.");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Capture

void TMainForm::ColectClipboardData(std::u16string_view NewEntry) {
    FCapture.ColectClipboardData(NewEntry);
}

bool TMainForm::chkTrimChecked() const {
    return chkTrim->isChecked();
}
bool TMainForm::chkWeakDupeChecked() const {
    return chkWeakDupe->isChecked();
}
bool TMainForm::chkNoDuplicateChecked() const {
    return chkNoDuplicate->isChecked();
}
bool TMainForm::chkDuplicateBipChecked() const {
    return chkDuplicateBip->isChecked();
}
bool TMainForm::chkDateChecked() const {
    return chkDate->isChecked();
}
bool TMainForm::chkClearClpbrdChecked() const {
    return chkClearClpbrd->isChecked();
}
std::u16string TMainForm::SeparatorText() const {
    return mmoSeparator->Text();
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

void TMainForm::WMClipboardDeferred() {
    if (!WrenVcl::ClipboardHasText())
        return;
    std::u16string text;
    if (ReadUnmarkedClipboardText(text) != TClipboardRead::Text)
        return;
    // The tray menu's copy of the whole pad is not captured: it would append the pad to itself.
    const bool padCopy = TakePadCopyMark(text);
    if (Monitoring() && !padCopy)
        ColectClipboardData(text);
    else if (!Monitoring() && !padCopy && chkMonitorWarn->isChecked())
        WrenVcl::PlayBeep(400, 30);
    if (chkBackup->isChecked())
        AppendToBackupFile(PathBackup->Path(), text);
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
    if (mmoClipboard->Text() == WelcomeText)
        mmoClipboard->Clear();
    if (chkClearOnStart->isChecked()) {
        WrenVcl::EmptyClipboard();
        return;
    }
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

} // namespace

void TMainForm::RegisterMonitorHotKey() {
    const RMonitorHotKey key = SplitShortCut(hotMonitor->HotKey());
    WrenPlatform::IHotKeys& hotKeys = WrenPlatform::HotKeyService().Get();
    FHotMonitorID = hotKeys.GlobalAddAtom(u"hotStartMonitor");
    FHotKeyRegistered = true;
    // A desktop that binds the key itself (the desktop portal on Wayland) answers later, and
    // may show the user what the key is for.
    hotKeys.DescribeHotKey(static_cast<int>(FHotMonitorID), u"Monitor clipboard");
    hotKeys.SetReachReport(
        [form = QPointer<TMainForm>(this)](const WrenPlatform::RHotKeyReach& reach) {
            if (form)
                form->HotKeyReachChanged(reach);
        });
    hotKeys.RegisterHotKey(this, static_cast<int>(FHotMonitorID), key.Modifiers, key.VirtualKey);
}

void TMainForm::UnregisterMonitorHotKey() {
    if (!FHotKeyRegistered)
        return;
    FHotKeyRegistered = false;
    WrenPlatform::IHotKeys& hotKeys = WrenPlatform::HotKeyService().Get();
    hotKeys.SetReachReport({});
    hotKeys.UnregisterHotKey(this, static_cast<int>(FHotMonitorID));
    hotKeys.GlobalDeleteAtom(static_cast<std::uint16_t>(FHotMonitorID));
}

void TMainForm::HotKeyReachChanged(const WrenPlatform::RHotKeyReach& Reach) {
    const RMonitorHotKey key = SplitShortCut(hotMonitor->HotKey());
    const std::u16string combination = WrenPlatform::HotKeyText(key.Modifiers, key.VirtualKey);
    lblHotKeyWayland->setVisible(!Reach.Global);
    if (!WrenCore::AppDataCore)
        return;
    if (Reach.Global)
        WrenCore::AppDataCore->LogInfo(
            u"Global hot key " + combination + u" granted by the desktop" +
            (Reach.Detail.empty() ? std::u16string() : u" (it shows it as " + Reach.Detail + u")") +
            u".");
    else
        WrenCore::AppDataCore->LogInfo(u"No global hot key " + combination + u": " + Reach.Detail +
                                       u". F9 works inside the window.");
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
