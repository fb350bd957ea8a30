// The core suite's scratch-folder environment (private HOME and XDG folders per test), built
// into this suite as well.
#include "../../core/support_TempEnv.cpp"
