// Seams for tests of the application identity: tests stand in for the executable's location and
// start each case from the state of a fresh process. Not for use by the program.
#pragma once

#include <string>

namespace WrenCore::AppDataTesting {

// The executable path the identity operations use instead of /proc/self/exe; empty restores it.
void SetExePath(const std::u16string& path);
// Forgets the name, the constructed flag, Initializing, Portable and the AppDataCore reference,
// as if the process had just started.
void ResetProcessState();

} // namespace WrenCore::AppDataTesting
