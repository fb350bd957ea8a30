// Errors must not unwind through Qt's event dispatch: every handler of the main window runs
// guarded, and an error that leaves it goes to the application's top-level error handler, which
// reports it; the program goes on.
#pragma once

#include "WrenVcl.Common.AppFrame.h"

#include <exception>
#include <utility>

namespace Snipcase {

template <class F> void Guarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        WrenVcl::ApplicationHandleException(std::current_exception());
    }
}

} // namespace Snipcase
