// The program entry: the application core, the main window, the message loop.
#include "CloseOnSignal.h"
#include "FormMain.h"
#include "WrenCore.AppData.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    WrenCore::TAppDataCore core(u"Wren Snipcase", u"", false);
    WrenCore::AppDataCore = &core;
    auto* form = new Snipcase::TMainForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    Snipcase::CloseOnTerminationSignals(form);
    form->show();
    WrenVcl::TWrenForm::PostInitialize(form);
    return application.exec();
}
