/*
 * Tests the command-line parser. It checks how the program's own options set the start flags and
 * the command sent to a running instance, and how every documented Qt option form is rewritten
 * into the "-name value" form Qt reads. It also checks the usage errors with their exact wording
 * and the help and version texts. Each case goes through Parse, which prepends a program path as
 * argv[0].
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Snipcase::ParseCommandLine;
using Snipcase::RCommandLine;

// Takes the list by value, so inserting argv[0] leaves the caller's list alone; ParseCommandLine
// gets argc and argv as main would pass them.
RCommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/snipcase");
    return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, OurOptionsAndWhatARunningInstanceIsAsked) {
    struct RCase {
        std::vector<const char*> Arguments;
        bool Minimized, Toggle;
        std::u16string Command;
    };
    // With no option the running instance is asked to "show"; "--minimized" alone asks it nothing,
    // shown by the empty command; combined with "--toggle" or "--recall" it keeps that command.
    const std::vector<RCase> cases = {
        {{}, false, false, u"show"},
        {{"--show"}, false, false, u"show"},
        {{"--toggle"}, false, true, u"toggle"},
        {{"--minimized"}, true, false, u""},
        {{"--minimized", "--toggle"}, true, true, u"toggle"},
        {{"--recall"}, false, false, u"recall"},
        {{"--minimized", "--recall"}, true, false, u"recall"},
    };
    for (const RCase& item : cases) {
        const RCommandLine line = Parse(item.Arguments);
        EXPECT_EQ(line.Action, RCommandLine::Start);
        EXPECT_EQ(line.Minimized, item.Minimized);
        EXPECT_EQ(line.Toggle, item.Toggle);
        EXPECT_EQ(line.InstanceCommand, item.Command);
        // Recall is expected to be set exactly when the command sent is "recall".
        EXPECT_EQ(line.Recall, item.Command == u"recall");
        // None of the program's own options is passed on to Qt: only argv[0] remains.
        EXPECT_EQ(line.QtArguments, std::vector<std::string>{"/usr/bin/snipcase"});
    }
    // "--help" decides the action even after another option.
    EXPECT_EQ(Parse({"--toggle", "--help"}).Action, RCommandLine::Help);
    EXPECT_EQ(Parse({"-h"}).Action, RCommandLine::Help);
    EXPECT_EQ(Parse({"--version"}).Action, RCommandLine::Version);
    EXPECT_EQ(Parse({"-v"}).Action, RCommandLine::Version);
}

// Qt reads its options only as "-name" with the value as the next argument: every form Qt
// documents (one dash or two, the value after "=" or next) reaches it in that form.
TEST(CommandLine, QtOptionsReachQtInTheFormItReads) {
    struct RCase {
        std::vector<const char*> Arguments;
        std::vector<std::string> ForQt;
        std::string Display;
    };
    // Display is filled only for the display option. For example, "--display=:1" becomes
    // "-display", ":1" with Display ":1". The "-qmljsdebugger" option is the exception: it always
    // reaches Qt joined with "=", even when given as two arguments.
    const std::vector<RCase> cases = {
        {{"--display=:1"}, {"-display", ":1"}, ":1"},
        {{"-display=:1"}, {"-display", ":1"}, ":1"},
        {{"--display", ":1"}, {"-display", ":1"}, ":1"},
        {{"-display", "host:0.1"}, {"-display", "host:0.1"}, "host:0.1"},
        {{"--platform=offscreen"}, {"-platform", "offscreen"}, ""},
        {{"-platform", "xcb", "--platformtheme=gtk3"},
         {"-platform", "xcb", "-platformtheme", "gtk3"},
         ""},
        {{"-visual", "0x21"}, {"-visual", "0x21"}, ""},
        {{"--visual=0x21", "--name", "clips"}, {"-visual", "0x21", "-name", "clips"}, ""},
        {{"--session=abc", "-style=Fusion", "--stylesheet", "a.qss"},
         {"-session", "abc", "-style", "Fusion", "-stylesheet", "a.qss"},
         ""},
        {{"--qwindowgeometry=640x480+10+10", "-geometry", "1x1", "--qwindowtitle", "T"},
         {"-qwindowgeometry", "640x480+10+10", "-geometry", "1x1", "-qwindowtitle", "T"},
         ""},
        {{"--title=T", "-icon", "i.png", "--qwindowicon=j.png", "-plugin", "evdevtouch"},
         {"-title", "T", "-icon", "i.png", "-qwindowicon", "j.png", "-plugin", "evdevtouch"},
         ""},
        {{"--platformpluginpath=/p", "--reverse", "-nograb", "--dograb", "--widgetcount"},
         {"-platformpluginpath", "/p", "-reverse", "-nograb", "-dograb", "-widgetcount"},
         ""},
        {{"--sync", "-testability"}, {"-sync", "-testability"}, ""},
        {{"--qmljsdebugger", "port:1234"}, {"-qmljsdebugger=port:1234"}, ""},
        {{"-qmljsdebugger=port:1234"}, {"-qmljsdebugger=port:1234"}, ""},
        // A value that looks like an option is still the value.
        {{"--title", "--toggle"}, {"-title", "--toggle"}, ""},
    };
    for (const RCase& item : cases) {
        const RCommandLine line = Parse(item.Arguments);
        // ASSERT stops a case that failed to parse before its arguments are compared, and prints
        // the parser's error.
        ASSERT_EQ(line.Action, RCommandLine::Start) << item.Arguments[0] << ": " << line.Error;
        std::vector<std::string> expected{"/usr/bin/snipcase"};
        expected.insert(expected.end(), item.ForQt.begin(), item.ForQt.end());
        EXPECT_EQ(line.QtArguments, expected) << item.Arguments[0];
        EXPECT_EQ(line.Display, item.Display) << item.Arguments[0];
        // In the last case "--toggle" is taken as the title's value, so Toggle must stay false.
        EXPECT_FALSE(line.Toggle) << item.Arguments[0];
    }
    // Ours and Qt's mixed, in their order.
    const RCommandLine line = Parse({"-platform", "offscreen", "--toggle", "--display", ":3"});
    EXPECT_TRUE(line.Toggle);
    EXPECT_EQ(line.QtArguments, (std::vector<std::string>{"/usr/bin/snipcase", "-platform",
                                                          "offscreen", "-display", ":3"}));
}

TEST(CommandLine, WhatItDoesNotUnderstandIsAClearUsageError) {
    struct RCase {
        std::vector<const char*> Arguments;
        const char* Message;
    };
    // "--toggle=yes" counts as unknown, while a Qt option without a value, such as "-reverse=1",
    // is reported as taking no value. An empty value after "=" counts as missing. Conflicting
    // pairs are named in a fixed order whatever order they were given in: "--toggle --recall"
    // reports "--recall and --toggle".
    const std::vector<RCase> cases = {
        {{"--frobnicate"}, "snipcase: unknown option '--frobnicate'\n"},
        {{"-x"}, "snipcase: unknown option '-x'\n"},
        {{"--toggle=yes"}, "snipcase: unknown option '--toggle=yes'\n"},
        {{"-reverse=1"}, "snipcase: option '-reverse=1' takes no value\n"},
        {{"--display="}, "snipcase: option '--display=' needs a value\n"},
        {{"--visual"}, "snipcase: option '--visual' needs a value\n"},
        {{"--visualx=1"}, "snipcase: unknown option '--visualx=1'\n"},
        {{"---display=:1"}, "snipcase: unknown option '---display=:1'\n"},
        {{"notes.txt"}, "snipcase: unexpected argument 'notes.txt'\n"},
        {{"-"}, "snipcase: unexpected argument '-'\n"},
        {{"-platform"}, "snipcase: option '-platform' needs a value\n"},
        {{"--show", "--toggle"}, "snipcase: --show and --toggle cannot be used together\n"},
        {{"--minimized", "--show"}, "snipcase: --show and --minimized cannot be used together\n"},
        {{"--recall", "--show"}, "snipcase: --recall and --show cannot be used together\n"},
        {{"--toggle", "--recall"}, "snipcase: --recall and --toggle cannot be used together\n"},
    };
    for (const RCase& item : cases) {
        const RCommandLine line = Parse(item.Arguments);
        EXPECT_EQ(line.Action, RCommandLine::Invalid) << item.Message;
        // Every usage error ends with the same hint line pointing to --help.
        EXPECT_EQ(line.Error,
                  std::string(item.Message) + "Try 'snipcase --help' for more information.\n");
    }
    EXPECT_EQ(Snipcase::ExitUsageError, 2);
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = Snipcase::HelpText();
    for (const char* option :
         {"--show", "--toggle", "--recall", "--minimized", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // rfind with position 0 can only match at the start, so this checks that the version text
    // begins with "snipcase ".
    EXPECT_EQ(Snipcase::VersionText().rfind("snipcase ", 0), 0u);
}

} // namespace
