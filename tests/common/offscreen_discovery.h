// Test discovery (--gtest_list_tests) starts a suite without the suite's own environment, but
// with whatever display the test command provides. Listing needs no display, so it always runs
// on the offscreen platform; built once into the OBJECT library SnipcaseOffscreenDiscovery, which
// the Qt suites that need it link.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace SnipcaseTest {

inline const bool OffscreenWhileListing = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (args.find(std::string("--gtest_list_tests") + '\0') != std::string::npos)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

} // namespace SnipcaseTest
