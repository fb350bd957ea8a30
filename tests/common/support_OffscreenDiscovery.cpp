// Lists this suite's tests without a display (see offscreen_discovery.h).
#include "offscreen_discovery.h"
