// The program's audible signals: a plain tone and the two-tone error signal.
#pragma once

namespace WrenVcl {

// Sounds Frequency hertz for Duration milliseconds; returns when the tone has ended.
void PlayBeep(int Frequency, int Duration);

// 700 Hz for 50 ms, a 5 ms pause, 400 Hz for 110 ms; returns when the signal has ended.
void ErrorBeep();

} // namespace WrenVcl
