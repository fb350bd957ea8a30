// The program entry: the command line, the hand-over to an instance already running, then the
// application object, its main window and the event loop.
//
// Everything before the application object reads and writes no file of the program but the lock
// file of its claim on the settings folder: --help, --version and a start that hands its command
// to the running instance need neither a display nor the settings.
#include "CloseOnSignal.h"
#include "CommandLine.h"
#include "DesktopIntegration.h"
#include "FormMain.h"
#include "InstanceCommands.h"
#include "StartFailure.h"
#include "WrenCore.AppData.h"
#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.SingleInstance.h"
#include "WrenVcl.Visual.AppData.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char16_t* AppName = u"Wren Snipcase";
// The running instance may be busy or stopped (a clipboard read retries for seconds, a big pad
// loads): the command waits in its socket, and this start waits no longer than this for the
// connection, the sending and the answer together.
constexpr int HandOverTimeoutMs = 1000;
// An instance that holds the settings folder but does not listen (it is in its exit save, or
// just starting) is given this long to end or to listen.
constexpr auto EndingWait = std::chrono::seconds(5);

int RunProgram(const Snipcase::RCommandLine& CommandLine, WrenVcl::TInstanceClaim& Claim) {
    // Qt keeps references to these for as long as its application lives.
    std::vector<char*> qtArgv;
    for (const std::string& argument : CommandLine.QtArguments)
        qtArgv.push_back(const_cast<char*>(argument.c_str()));
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(CommandLine.QtArguments.size());

    // The clipboard reader and watcher open X connections of their own, from DISPLAY: a display
    // named on the command line is theirs too (and that of the programs started from here).
    if (!CommandLine.Display.empty())
        setenv("DISPLAY", CommandLine.Display.c_str(), 1);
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
        if (CommandLine.Recall)
            Snipcase::RecallOnceStarted(mainForm);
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

    // One monitor per settings folder: a second start hands its command to the first and ends.
    // A start made while the first is ending waits for it to end, then runs in its place.
    const std::string settingsFolder =
        WrenCore::U8(WrenCore::TAppDataCore::AppDataFolderFor(AppName));
    const std::string command = WrenCore::Utf16ToUtf16LE(commandLine.InstanceCommand);
    const std::uint32_t tag = WrenVcl::RegisterWindowMessage(WrenVcl::TAppData::CopyDataName);
    const auto waitUntil = std::chrono::steady_clock::now() + EndingWait;
    for (;;) {
        WrenVcl::TInstanceClaim claim = WrenVcl::TInstanceClaim::Claim(AppName, settingsFolder);
        if (claim.State() != WrenVcl::TInstanceClaim::Running)
            return RunProgram(commandLine, claim);
        // --minimized alone leaves a running instance as it is.
        if (command.empty())
            return 0;
        const WrenVcl::RHandOver handOver =
            WrenVcl::HandOverCopyData(claim.SocketPath(), tag, command, HandOverTimeoutMs);
        if (handOver.Outcome == WrenVcl::RHandOver::Answered &&
            handOver.Reply != WrenVcl::TAppData::CopyDataClosing)
            return 0;
        if (handOver.Outcome == WrenVcl::RHandOver::NoAnswer ||
            std::chrono::steady_clock::now() >= waitUntil) {
            std::fputs("snipcase: Snipcase is running but does not answer.\n", stderr);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
