/*
 * Turns argv into an RCommandLine in one pass: the program's own options set flags, help and
 * version end the scan at once, and any other dashed argument must be a known Qt option, rewritten
 * into Qt's form in QtArguments. After the pass, conflicting program options are refused and the
 * command for a running instance is chosen. Every error returns at once with Action set to Invalid
 * and an Error built by UsageError; HelpText and VersionText give what Help and Version print.
 */
#include "CommandLine.h"

#include "WrenCore.Encoding.h"
#include "WrenVcl.Common.ExeVersion.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Snipcase {

namespace {

// Qt's options that take a value: those of the application (QGuiApplication, QApplication) and
// of its X11 platform. Qt reads each as "-name" followed by the value as the next argument.
constexpr std::array<std::string_view, 16> QtValueOptions = {"platform",
                                                             "platformpluginpath",
                                                             "platformtheme",
                                                             "plugin",
                                                             "qwindowgeometry",
                                                             "geometry",
                                                             "qwindowicon",
                                                             "icon",
                                                             "qwindowtitle",
                                                             "title",
                                                             "session",
                                                             "display",
                                                             "name",
                                                             "visual",
                                                             "style",
                                                             "stylesheet"};
// Qt's options that stand alone.
constexpr std::array<std::string_view, 6> QtFlagOptions = {"reverse", "widgetcount", "nograb",
                                                           "dograb",  "sync",        "testability"};
// Qt reads this one only with its value after "=".
constexpr std::string_view QtDebuggerOption = "qmljsdebugger";

// Exact, case-sensitive comparison against each name in the list.
template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// For "unknown option '-x'" this gives "snipcase: unknown option '-x'" and the hint line, each
// ending in a newline.
std::string UsageError(const std::string& message) {
    return "snipcase: " + message + "\nTry 'snipcase --help' for more information.\n";
}

} // namespace

RCommandLine ParseCommandLine(int Argc, const char* const* Argv) {
    RCommandLine result;
    // Qt expects the program name first; when Argv has none, the fixed name is used instead.
    result.QtArguments.emplace_back(Argc > 0 && Argv[0] ? Argv[0] : "snipcase");
    // Only the conflict checks after the loop read this; without it the start command already
    // defaults to show.
    bool show = false;
    // Sets Invalid and the message on result and returns a copy of it, so each error path is a
    // single return.
    const auto invalid = [&result](const std::string& message) {
        result.Action = RCommandLine::Invalid;
        result.Error = UsageError(message);
        return result;
    };
    for (int i = 1; i < Argc; ++i) {
        const std::string_view argument = Argv[i];
        // Help and version win at once: later arguments, even unknown ones, are never looked at,
        // so "--help --bogus" prints the help.
        if (argument == "--help" || argument == "-h") {
            result.Action = RCommandLine::Help;
            return result;
        }
        if (argument == "--version" || argument == "-v") {
            result.Action = RCommandLine::Version;
            return result;
        }
        if (argument == "--minimized") {
            result.Minimized = true;
            continue;
        }
        if (argument == "--toggle") {
            result.Toggle = true;
            continue;
        }
        if (argument == "--recall") {
            result.Recall = true;
            continue;
        }
        if (argument == "--show") {
            show = true;
            continue;
        }
        // An empty argument, a lone "-" or one without a leading dash is refused here.
        if (argument.size() < 2 || argument[0] != '-')
            return invalid("unexpected argument '" + std::string(argument) + "'");
        // Qt's options, with one dash or two and the value after "=" or as the next argument,
        // are handed on in the one form Qt reads.
        std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
        // The split is on the first "=", so "--stylesheet=a=b" gives the name "stylesheet" and the
        // value "a=b".
        const std::size_t equals = name.find('=');
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        // A name that matches neither list nor the debugger option, such as "Platform" with a
        // capital, is refused.
        const bool flag = OneOf(QtFlagOptions, name);
        if (!flag && !OneOf(QtValueOptions, name) && name != QtDebuggerOption)
            return invalid("unknown option '" + std::string(argument) + "'");
        if (flag) {
            // A value can only have come from "=" here: "--sync=1" is refused, while "--sync"
            // becomes "-sync".
            if (value)
                return invalid("option '" + std::string(argument) + "' takes no value");
            result.QtArguments.push_back("-" + std::string(name));
            continue;
        }
        // Without "=", the next argument is taken as the value whatever it looks like, so "-style
        // --help" gives the style "--help"; the loop then skips it.
        if (!value) {
            if (i + 1 >= Argc)
                return invalid("option '" + std::string(argument) + "' needs a value");
            value = Argv[++i];
        }
        // Both "--style=" and an empty next argument end here.
        if (value->empty())
            return invalid("option '" + std::string(argument) + "' needs a value");
        // For example "--qmljsdebugger x" becomes the single argument "-qmljsdebugger=x".
        if (name == QtDebuggerOption) {
            result.QtArguments.push_back("-" + std::string(name) + "=" + *value);
            continue;
        }
        // For example "--platform=xcb" becomes the two arguments "-platform" and "xcb".
        result.QtArguments.push_back("-" + std::string(name));
        result.QtArguments.push_back(*value);
        // A repeated -display leaves its last value in Display, while QtArguments keeps every one.
        if (name == "display")
            result.Display = *value;
    }
    // Conflicts are checked only after the whole scan, so their order does not matter, and an
    // unknown option anywhere is reported before them.
    if (show && result.Toggle)
        return invalid("--show and --toggle cannot be used together");
    if (show && result.Minimized)
        return invalid("--show and --minimized cannot be used together");
    // Both --show and --toggle together were refused just above, so the message names the one that
    // is present.
    if (result.Recall && (show || result.Toggle))
        return invalid(std::string("--recall and ") + (show ? "--show" : "--toggle") +
                       " cannot be used together");
    // Recall outranks toggle, and --minimized with --toggle still gives toggle; --minimized alone
    // leaves InstanceCommand empty, and a start with no options gives show.
    if (result.Recall)
        result.InstanceCommand = CommandRecall;
    else if (result.Toggle)
        result.InstanceCommand = CommandToggle;
    else if (!result.Minimized)
        result.InstanceCommand = CommandShow;
    return result;
}

// The options and exit statuses it lists match what ParseCommandLine accepts and ExitUsageError.
std::string HelpText() {
    return "Usage: snipcase [OPTION]...\n"
           "A clipboard monitor: while monitoring is on, every text copied by any program is\n"
           "added as a line to the pad of the selected category and saved to its file.\n"
           "\n"
           "One Snipcase runs per settings folder: starting it again hands the options to\n"
           "the running one.\n"
           "\n"
           "  --show        bring the window back (what a start without options does)\n"
           "  --toggle      switch monitoring on or off without showing the window; when\n"
           "                Snipcase is not running, start it with monitoring on\n"
           "  --recall      open the recall popup: any collected line back on the clipboard;\n"
           "                when Snipcase is not running, start it and open the popup\n"
           "  --minimized   start minimised, to the notification area when \"Minimize to\n"
           "                tray\" is on; a running Snipcase is left as it is\n"
           "  -h, --help    show this help and exit\n"
           "  -v, --version show the version and exit\n"
           "\n"
           "Qt's own options (-platform, -display, -session, -style, -visual ...) are passed\n"
           "to Qt, with one dash or two and the value after '=' or as the next argument.\n"
           "\n"
           "Exit status: 0 when all went well, 1 when the program could not start, 2 for a\n"
           "command line it does not understand.\n";
}

// The version text is converted by U8 to UTF-8 and, like HelpText, ends in a newline so it prints
// as is.
std::string VersionText() {
    return "snipcase " + WrenCore::U8(WrenVcl::GetVersionInfo(false)) + "\n";
}

} // namespace Snipcase
