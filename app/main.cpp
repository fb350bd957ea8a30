// The program entry: the command line, the hand-over to an instance already running, then the
// application object, its main window and the event loop.
//
// Everything before the application object reads and writes no file of the program: --help,
// --version and a start that hands its command to the running instance need neither a display
// nor the settings.
#include "CloseOnSignal.h"
#include "CommandLine.h"
#include "DesktopIntegration.h"
#include "FormMain.h"
#include "InstanceCommands.h"
#include "StartFailure.h"
#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.SingleInstance.h"
#include "WrenVcl.Visual.AppData.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* AppName = u"Wren Snipcase";
// The running instance may be busy (a clipboard read retries for seconds): the command waits in
// its socket, and this start does not wait for it.
constexpr int HandOverTimeoutMs = 1000;

int RunProgram(const Snipcase::RCommandLine& CommandLine, WrenVcl::TInstanceClaim& Claim) {
    // Qt keeps references to these for as long as its application lives.
    std::vector<char*> qtArgv;
    for (const std::string& argument : CommandLine.QtArguments)
        qtArgv.push_back(const_cast<char*>(argument.c_str()));
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(CommandLine.QtArguments.size());

    Snipcase::ChooseQtPlatform();
    WrenVcl::TAppData::SetApplicationArguments(qtArgc, qtArgv.data());
    std::optional<Snipcase::TStartGuard> guard(std::in_place);
    std::optional<WrenVcl::TAppData> app;
    try {
        app.emplace(AppName);
        Snipcase::ApplyDesktopIdentity();
        auto* mainForm = app->CreateMainForm<Snipcase::TMainForm>(false, !CommandLine.Minimized);
        Snipcase::CloseOnTerminationSignals(mainForm);
        Snipcase::AnswerOtherStarts(mainForm, Claim);
        if (CommandLine.Minimized)
            mainForm->showMinimized(); // the window's own handler takes it to the tray
        if (CommandLine.Toggle)
            Snipcase::MonitorOnceStarted(mainForm);
    } catch (...) {
        // Shown while the application object (and its display) still exists.
        Snipcase::ReportStartFailure(std::current_exception());
        // A window that never finished starting has nothing to save, and its exit save would
        // write defaults over the user's settings and pads: end without it.
        std::fflush(nullptr);
        std::_Exit(Snipcase::ExitStartFailure);
    }
    guard.reset();
    return app->Run();
}

} // namespace

int main(int argc, char** argv) {
    const Snipcase::RCommandLine commandLine = Snipcase::ParseCommandLine(argc, argv);
    switch (commandLine.Action) {
    case Snipcase::RCommandLine::Help:
        std::fputs(Snipcase::HelpText().c_str(), stdout);
        return 0;
    case Snipcase::RCommandLine::Version:
        std::fputs(Snipcase::VersionText().c_str(), stdout);
        return 0;
    case Snipcase::RCommandLine::Invalid:
        std::fputs(commandLine.Error.c_str(), stderr);
        return Snipcase::ExitUsageError;
    case Snipcase::RCommandLine::Start:
        break;
    }

    // One monitor per user: a second start hands its command to the first and ends.
    WrenVcl::TInstanceClaim claim = WrenVcl::TInstanceClaim::Claim(AppName);
    if (claim.State() == WrenVcl::TInstanceClaim::Running) {
        if (!commandLine.InstanceCommand.empty())
            WrenVcl::SendCopyData(
                AppName, WrenVcl::RegisterWindowMessage(WrenVcl::TAppData::CopyDataName),
                WrenCore::Utf16ToUtf16LE(commandLine.InstanceCommand), HandOverTimeoutMs);
        return 0;
    }
    return RunProgram(commandLine, claim);
}
