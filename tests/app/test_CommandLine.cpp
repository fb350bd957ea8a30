#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Snipcase::ParseCommandLine;
using Snipcase::RCommandLine;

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
    const std::vector<RCase> cases = {
        {{}, false, false, u"show"},
        {{"--show"}, false, false, u"show"},
        {{"--toggle"}, false, true, u"toggle"},
        {{"--minimized"}, true, false, u""},
        {{"--minimized", "--toggle"}, true, true, u"toggle"},
    };
    for (const RCase& item : cases) {
        const RCommandLine line = Parse(item.Arguments);
        EXPECT_EQ(line.Action, RCommandLine::Start);
        EXPECT_EQ(line.Minimized, item.Minimized);
        EXPECT_EQ(line.Toggle, item.Toggle);
        EXPECT_EQ(line.InstanceCommand, item.Command);
        EXPECT_EQ(line.QtArguments, std::vector<std::string>{"/usr/bin/snipcase"});
    }
    EXPECT_EQ(Parse({"--toggle", "--help"}).Action, RCommandLine::Help);
    EXPECT_EQ(Parse({"-h"}).Action, RCommandLine::Help);
    EXPECT_EQ(Parse({"--version"}).Action, RCommandLine::Version);
    EXPECT_EQ(Parse({"-v"}).Action, RCommandLine::Version);
}

TEST(CommandLine, QtOptionsArePassedOnWithTheirValues) {
    const RCommandLine line = Parse({"-platform", "offscreen", "--toggle", "--session", "abc",
                                     "-style=Fusion", "-reverse", "--display", ":3"});
    EXPECT_EQ(line.Action, RCommandLine::Start);
    EXPECT_TRUE(line.Toggle);
    EXPECT_EQ(line.QtArguments,
              (std::vector<std::string>{"/usr/bin/snipcase", "-platform", "offscreen", "--session",
                                        "abc", "-style=Fusion", "-reverse", "--display", ":3"}));
}

TEST(CommandLine, WhatItDoesNotUnderstandIsAClearUsageError) {
    struct RCase {
        std::vector<const char*> Arguments;
        const char* Message;
    };
    const std::vector<RCase> cases = {
        {{"--frobnicate"}, "snipcase: unknown option '--frobnicate'\n"},
        {{"-x"}, "snipcase: unknown option '-x'\n"},
        {{"--toggle=yes"}, "snipcase: unknown option '--toggle=yes'\n"},
        {{"-reverse=1"}, "snipcase: unknown option '-reverse=1'\n"},
        {{"notes.txt"}, "snipcase: unexpected argument 'notes.txt'\n"},
        {{"-"}, "snipcase: unexpected argument '-'\n"},
        {{"-platform"}, "snipcase: option '-platform' needs a value\n"},
        {{"--show", "--toggle"}, "snipcase: --show and --toggle cannot be used together\n"},
        {{"--minimized", "--show"}, "snipcase: --show and --minimized cannot be used together\n"},
    };
    for (const RCase& item : cases) {
        const RCommandLine line = Parse(item.Arguments);
        EXPECT_EQ(line.Action, RCommandLine::Invalid) << item.Message;
        EXPECT_EQ(line.Error,
                  std::string(item.Message) + "Try 'snipcase --help' for more information.\n");
    }
    EXPECT_EQ(Snipcase::ExitUsageError, 2);
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = Snipcase::HelpText();
    for (const char* option : {"--show", "--toggle", "--minimized", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(Snipcase::VersionText().rfind("snipcase ", 0), 0u);
}

} // namespace
