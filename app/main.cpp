// The program entry: the application core, the main window, the message loop.
#include "CloseOnSignal.h"
#include "FormMain.h"
#include "WrenCore.AppData.h"
#include "WrenVcl.Common.AppFrame.h"

#include <QApplication>
#include <QPointer>

namespace {

// Tells the frame which form is the main one.
class TProgramFrame : public WrenVcl::IAppFrame {
public:
    QWidget* MainForm() const override { return FMainForm; }
    WrenVcl::TTranslator* Translator() const override { return nullptr; }
    QPointer<QWidget> FMainForm;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    WrenCore::TAppDataCore core(u"Wren Snipcase", u"", false);
    WrenCore::AppDataCore = &core;
    TProgramFrame frame;
    WrenVcl::AppFrame = &frame;
    auto* form = new Snipcase::TMainForm;
    frame.FMainForm = form;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->SetAutoState(WrenCore::asFull);
    form->LoadForm();
    Snipcase::CloseOnTerminationSignals(form);
    form->show();
    WrenVcl::TWrenForm::PostInitialize(form);
    const int result = application.exec();
    WrenVcl::AppFrame = nullptr;
    return result;
}
