// The program's command line, read before anything else of the program exists: no display, no
// settings file and no application object are needed to answer --help or --version or to refuse
// an unknown option.
//
// Qt's own options (-platform, -session, -display, -style, -visual ...: the application's and
// those of its X11 platform) are left for Qt. They are accepted with one dash or two and with the
// value after "=" or as the next argument, and kept in the arguments the Qt application is made
// with in the form Qt reads: "-display", ":1".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Snipcase {

// The command words a start of the program hands to the instance already running.
inline constexpr std::u16string_view CommandShow = u"show";
inline constexpr std::u16string_view CommandToggle = u"toggle";
inline constexpr std::u16string_view CommandRecall = u"recall";

// What the shell gets for a command line that cannot be used.
inline constexpr int ExitUsageError = 2;

struct RCommandLine {
    enum TAction {
        Start,   // run the program (or hand InstanceCommand to the running one)
        Help,    // print HelpText() and end
        Version, // print VersionText() and end
        Invalid  // print Error and end with ExitUsageError
    };
    TAction Action = Start;
    // --minimized: the window starts minimised (to the tray when "Minimize to tray" is on).
    bool Minimized = false;
    // --toggle: when no instance runs, this start leaves monitoring on.
    bool Toggle = false;
    // --recall: the recall popup opens (once started, when no instance runs).
    bool Recall = false;
    // What a running instance is asked to do: CommandShow, CommandToggle, CommandRecall, or
    // nothing (empty) for a start with --minimized alone, which must not pop a running window up.
    std::u16string InstanceCommand;
    // For Invalid: the message, naming the option, with the hint to --help.
    std::string Error;
    // The X display the command line names (-display); empty when it names none. The program's
    // own X connections, not only Qt's, must go there.
    std::string Display;
    // The program name and Qt's options, in their order: the arguments for the Qt application.
    std::vector<std::string> QtArguments;
};

RCommandLine ParseCommandLine(int Argc, const char* const* Argv);

std::string HelpText();
// "snipcase" and the version of the running executable.
std::string VersionText();

} // namespace Snipcase
