#include "InstanceCommands.h"

#include "CommandLine.h"
#include "CoolTrayIcon.h"
#include "EventGuard.h"
#include "FormMain.h"
#include "WrenVcl.Common.SingleInstance.h"
#include "WrenVcl.Visual.AppData.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

namespace Snipcase {

namespace {

// Sits in front of the main window's own event handling and takes the messages of other starts.
class TInstanceCommandFilter : public QObject {
public:
    explicit TInstanceCommandFilter(TMainForm* Form) : QObject(Form), FForm(Form) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched != FForm)
            return false;
        if (Event->type() == QEvent::Close) {
            StopAnsweringWhileClosing();
            return false;
        }
        if (Event->type() != WrenVcl::TCopyDataEvent::CopyDataEventType)
            return false;
        Guarded([&] { Receive(static_cast<WrenVcl::TCopyDataEvent*>(Event)->Message); });
        return true;
    }

private:
    // The exit save may take a while, and once it is done the program ends: a start made
    // meanwhile must find nobody listening (and wait for this process to end) rather than hand
    // its command to a window that is going. A close that did not end the window (the save
    // failed, and the window stays for a second try) listens again.
    void StopAnsweringWhileClosing() {
        WrenVcl::TAppData* app = WrenVcl::AppData;
        WrenVcl::TSingleInstanceServer* server = app ? app->SingleInstanceServer() : nullptr;
        if (!server || !server->IsListening())
            return;
        server->Suspend();
        QTimer::singleShot(0, this, [this] {
            WrenVcl::TAppData* current = WrenVcl::AppData;
            if (!current || !current->SingleInstanceServer() || FForm->Released())
                return;
            if (!current->SingleInstanceServer()->Resume())
                current->LogWarn(u"Cannot listen for other starts of the program any more: they "
                                 u"will find it running but get no answer.");
        });
    }

    void Receive(WrenVcl::RCopyDataMessage& Message) {
        WrenVcl::TAppData* app = WrenVcl::AppData;
        if (!app || Message.DataTag != app->CopyDataID)
            return;
        if (FForm->Released()) {
            Message.Result = WrenVcl::TAppData::CopyDataClosing;
            return;
        }
        std::u16string command;
        app->ExtractData(Message, command);
        if (command.empty())
            command = CommandShow;
        if (RunInstanceCommand(*FForm, command)) {
            Message.Result = WrenVcl::TAppData::CopyDataAccepted;
            return;
        }
        Message.Result = 0;
        app->LogWarn(u"Another start of the program sent an unknown command: " +
                     command.substr(0, 80));
    }

    TMainForm* FForm;
};

} // namespace

bool AnswerOtherStarts(TMainForm* Form, WrenVcl::TInstanceClaim& Claim) {
    Form->installEventFilter(new TInstanceCommandFilter(Form));
    if (WrenVcl::AppData->SetSingleInstanceName(Form, Claim))
        return true;
    WrenVcl::AppData->LogWarn(u"Cannot listen for other starts of the program: they will find "
                              u"it running but get no answer.");
    return false;
}

bool RunInstanceCommand(TMainForm& Form, std::u16string_view Command) {
    if (Command == CommandShow) {
        BringWindowBack(Form);
        return true;
    }
    if (Command == CommandRecall) {
        Guarded([&Form] { Form.ShowRecall(); });
        return true;
    }
    if (Command == CommandToggle) {
        // As the hot key does: nothing while the window is closing (the action is disabled).
        Form.actToggleMonitor->trigger();
        return true;
    }
    return false;
}

void BringWindowBack(TMainForm& Form) {
    if (Form.TrayIcon->IconVisible())
        Form.TrayIcon->PutIconOnlyInTask();
    else
        WrenVcl::AppData->Restore();
}

void RecallOnceStarted(TMainForm* Form) {
    // As MonitorOnceStarted: posted events arrive in order, after the late initialization.
    QMetaObject::invokeMethod(
        Form, [Form] { Guarded([Form] { Form->ShowRecall(); }); }, Qt::QueuedConnection);
}

void MonitorOnceStarted(TMainForm* Form) {
    // Posted after the window's late initialization, which the application object posted when it
    // created the window: posted events arrive in order, so this runs once start-up is done.
    QMetaObject::invokeMethod(
        Form,
        [Form] {
            Guarded([Form] {
                if (!Form->Monitoring())
                    Form->actToggleMonitor->trigger();
            });
        },
        Qt::QueuedConnection);
}

} // namespace Snipcase
