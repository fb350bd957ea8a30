// Asks the X server who owns the clipboard selection, through a connection of its own. It splits a
// capture's latency into the copying program's part (until the server knows the new owner) and
// the monitor's part (from then until the text is saved).
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace SnipcaseBench {

class ClipboardOwnerWatch {
public:
    explicit ClipboardOwnerWatch(const std::string& display);
    ~ClipboardOwnerWatch();
    ClipboardOwnerWatch(const ClipboardOwnerWatch&) = delete;
    ClipboardOwnerWatch& operator=(const ClipboardOwnerWatch&) = delete;

    // The window that owns the clipboard now (0: nobody).
    unsigned Owner();

    // The moment the server answered with an owner other than Previous, asking every 100 us;
    // none when the time ran out first.
    std::optional<std::chrono::steady_clock::time_point>
    WaitForOwnerOtherThan(unsigned previous, std::chrono::milliseconds timeout);

private:
    xcb_connection_t* FConnection = nullptr;
    unsigned FClipboardAtom = 0;
};

} // namespace SnipcaseBench
