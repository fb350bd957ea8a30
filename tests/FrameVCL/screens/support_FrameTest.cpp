// The frame suite's fixture (scratch HOME, application core, recorded boxes), built into this
// suite as well.
#include "../support_FrameTest.cpp"
