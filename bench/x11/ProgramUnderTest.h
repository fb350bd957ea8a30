// What a whole-program benchmark runs and where: the program and the display, from the
// environment the benchmark scripts set.
#pragma once

#include <cstdlib>
#include <string>

namespace SnipcaseBench {

// $SNIPCASE_PROGRAM, else the program built with the benchmark.
inline std::string ProgramPath() {
    const char* program = std::getenv("SNIPCASE_PROGRAM");
    return program && *program ? program : SNIPCASE_PROGRAM_DEFAULT;
}

// The value of an environment variable naming a display ("DISPLAY", "WAYLAND_DISPLAY"); "" when
// it is not set.
inline std::string DisplayNamedBy(const char* variable) {
    const char* display = std::getenv(variable);
    return display ? display : "";
}

inline std::string Display() {
    return DisplayNamedBy("DISPLAY");
}

} // namespace SnipcaseBench
