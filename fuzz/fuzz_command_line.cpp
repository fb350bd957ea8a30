// Arbitrary arguments (the input cut at zero bytes): the command line is read without failing,
// an invalid one says why, and what is kept for Qt begins with the program's name and holds
// only options and values that were given.
#include "CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"snipcase"};
    std::string current;
    for (size_t i = 0; i < size && arguments.size() < 64; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty())
        arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const Snipcase::RCommandLine line =
        Snipcase::ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    if (line.Action == Snipcase::RCommandLine::Invalid && line.Error.empty())
        abort();
    if (line.QtArguments.empty() || line.QtArguments.front() != "snipcase")
        abort();
    // Qt gets options and their values, each from an argument given.
    for (const std::string& kept : line.QtArguments)
        if (!kept.starts_with("-") &&
            std::none_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
                return argument.find(kept) != std::string::npos;
            }))
            abort();
    return 0;
}
