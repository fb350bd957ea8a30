// Event handler types of the library's controls. A control holds one handler per event, which its
// owner assigns (or clears with nullptr); the control passes itself as Sender.
#pragma once

#include <functional>

class QObject;

namespace WrenVcl {

using TNotifyEvent = std::function<void(QObject* Sender)>;

} // namespace WrenVcl
