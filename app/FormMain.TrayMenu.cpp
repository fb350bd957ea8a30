// The tray icon's menu: show the window, switch monitoring, copy or clear the pad, exit.
#include "FormMain.h"

#include "CoolTrayIcon.h"
#include "EventGuard.h"
#include "UKITScan.h"
#include "WrenVcl.Common.Clipboard.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Visual.Memo.h"

#include <QAction>
#include <QMenu>

namespace Snipcase {

namespace {

constexpr int ClipboardWriteAttempts = 10;

QAction* TrayItem(QObject* owner, QMenu* menu, const char* name, const QString& caption) {
    auto* item = new QAction(caption, owner);
    item->setObjectName(QString::fromLatin1(name));
    menu->addAction(item);
    return item;
}

} // namespace

void TMainForm::CreateTrayMenu() {
    // The menu itself has no name: menus are not kept, only their items.
    TrayMenu = new QMenu(this);
    FUnkeptTrayItems = std::make_unique<QObject>();
    mnuShow = TrayItem(FUnkeptTrayItems.get(), TrayMenu, "mnuShow", QStringLiteral("Show window"));
    mnuTrayMonitor = TrayItem(FUnkeptTrayItems.get(), TrayMenu, "mnuTrayMonitor",
                              QStringLiteral("Monitor clipboard"));
    mnuTrayMonitor->setCheckable(true);
    mnuCopy = TrayItem(TrayMenu, TrayMenu, "mnuCopy", QStringLiteral("Copy collected text"));
    mnuClear = TrayItem(TrayMenu, TrayMenu, "mnuClear", QStringLiteral("Clear collected text"));
    TrayMenu->addSeparator()->setObjectName(QStringLiteral("N3"));
    mnuExit = TrayItem(TrayMenu, TrayMenu, "mnuExit", QStringLiteral("Exit"));
    TrayIcon->SetPopupMenu(TrayMenu);

    const auto bind = [this](QAction* item, void (TMainForm::*handler)(QObject*)) {
        connect(item, &QAction::triggered, this,
                [this, item, handler] { Guarded([&] { (this->*handler)(item); }); });
    };
    bind(mnuShow, &TMainForm::mnuShowClick);
    bind(mnuTrayMonitor, &TMainForm::mnuTrayMonitorClick);
    bind(mnuCopy, &TMainForm::mnuCopyClick);
    bind(mnuClear, &TMainForm::mnuClearClick);
    bind(mnuExit, &TMainForm::mnuExitClick);
    // The monitor item follows the monitoring state, whoever switches it: starting and stopping
    // change the action's caption, and the action is disabled when the window closes.
    connect(actToggleMonitor, &QAction::changed, this, &TMainForm::UpdateTrayMenu);
    connect(TrayMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateTrayMenu);
}

void TMainForm::UpdateTrayMenu() {
    mnuTrayMonitor->setChecked(Scanner && Monitoring());
    mnuTrayMonitor->setEnabled(actToggleMonitor->isEnabled());
    const bool padHoldsText = mmoClipboard->Model().Length() > 0;
    mnuCopy->setEnabled(padHoldsText);
    mnuClear->setEnabled(padHoldsText);
}

void TMainForm::mnuShowClick(QObject*) {
    TrayIconClick(TrayIcon);
}

void TMainForm::mnuTrayMonitorClick(QObject*) {
    actToggleMonitor->trigger();
    UpdateTrayMenu();
}

void TMainForm::mnuCopyClick(QObject*) {
    const std::u16string& text = mmoClipboard->Text();
    if (text.empty())
        return;
    if (!CopyAsOwnText(text))
        WrenVcl::ShowErrorBox(u"The collected text could not be copied: the clipboard is busy.");
}

bool TMainForm::CopyAsOwnText(const std::u16string& Text) {
    // Marked before the write, so that no clipboard change the write lets through is taken for
    // someone else's copy.
    FPadCopy = Text;
    if (WrenVcl::WriteClipboardText(Text, ClipboardWriteAttempts))
        return true;
    FPadCopy.reset();
    return false;
}

bool TMainForm::TakePadCopyMark(const std::u16string& Text) {
    const bool own = FPadCopy && *FPadCopy == Text;
    FPadCopy.reset();
    return own;
}

// Captures are on disk already; only what the user typed, sorted or dropped would be lost.
bool TMainForm::PadClearNeedsConfirmation() const {
    return PadHasOwnEdits();
}

void TMainForm::mnuClearClick(QObject*) {
    if (PadClearNeedsConfirmation() &&
        WrenVcl::ShowMsgBox(u"Clear all collected text of this category?\r\n\r\nThe category "
                            u"file is written with the empty pad at the next capture or save.",
                            u"Clear collected text",
                            WrenVcl::MB_YESNO | WrenVcl::MB_ICONQUESTION |
                                WrenVcl::MB_DEFBUTTON2) != WrenVcl::IDYES)
        return;
    actClearTextExecute(this);
}

} // namespace Snipcase
