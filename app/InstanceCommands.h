// The main window's side of the single-instance channel: a later start of the program hands this
// one a command word instead of running a second monitor beside it.
#pragma once

#include <string_view>

namespace WrenPlatform {
class TInstanceClaim;
}

namespace Snipcase {

class TMainForm;

// From now on Form answers later starts through the socket of Claim: "show" brings the window
// back, "toggle" switches monitoring without showing it, "recall" opens the recall popup. A message
// with no word is a "show"; an unknown word is logged as a warning and not accepted. False (with a
// warning in the log) when the socket cannot be taken over: the program then runs on without
// answering other starts.
bool AnswerOtherStarts(TMainForm* Form, WrenPlatform::TInstanceClaim& Claim);

// Runs one command word on Form; false for a word it does not know.
bool RunInstanceCommand(TMainForm& Form, std::u16string_view Command);

// Brings the window back to the user: out of the notification area when it is there, otherwise
// restored, shown and raised.
void BringWindowBack(TMainForm& Form);

// Once the window's start-up has run, monitoring is on (a start by --toggle).
void MonitorOnceStarted(TMainForm* Form);
// Once the window's start-up has run, the recall popup opens (a start by --recall).
void RecallOnceStarted(TMainForm* Form);

} // namespace Snipcase
