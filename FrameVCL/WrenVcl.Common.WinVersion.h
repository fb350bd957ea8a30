// Tests of the operating system's generation, for features that older systems lacked. Every Linux
// desktop this program runs on offers what both tests stand for (the modern file dialogs, the
// newer window behaviour), so both are true.
#pragma once

namespace WrenVcl {

// Major version 6 and above.
bool IsWindowsVistaUp();
// Version 6.2 and above.
bool IsWindows8Up();

} // namespace WrenVcl
