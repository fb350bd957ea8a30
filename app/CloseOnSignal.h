// Termination requests (SIGTERM, SIGINT, SIGHUP) close the main window as the user would, so that
// the pad, the separator and the settings are saved before the program ends.
#pragma once

class QWidget;

namespace Snipcase {

// From now on, each of these signals closes Window (on the GUI thread). Call once.
void CloseOnTerminationSignals(QWidget* Window);

} // namespace Snipcase
