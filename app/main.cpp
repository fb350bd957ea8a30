// The program entry: the application object, its main window, the event loop. The program reads
// no command-line parameters.
#include "CloseOnSignal.h"
#include "DesktopIntegration.h"
#include "FormMain.h"
#include "WrenVcl.Visual.AppData.h"

int main() {
    Snipcase::ChooseQtPlatform();
    WrenVcl::TAppData app(u"Wren Snipcase");
    Snipcase::ApplyDesktopIdentity();
    auto* mainForm = app.CreateMainForm<Snipcase::TMainForm>();
    Snipcase::CloseOnTerminationSignals(mainForm);
    return app.Run();
}
