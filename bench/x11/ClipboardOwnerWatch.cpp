/*
 * Keeps a private xcb connection and the atom of the CLIPBOARD selection, interned once in the
 * constructor. Owner sends a GetSelectionOwner request and blocks for its reply, and
 * WaitForOwnerOtherThan calls Owner in a loop until the answer differs from the value passed in.
 */
#include "ClipboardOwnerWatch.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace SnipcaseBench {

ClipboardOwnerWatch::ClipboardOwnerWatch(const std::string& display) {
    FConnection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns a connection in an error state rather than null, and that object must
    // still be freed with xcb_disconnect.
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        throw std::runtime_error("cannot connect to the X display " + display);
    }
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        FConnection, xcb_intern_atom(FConnection, 0, std::strlen(name), name), nullptr);
    if (!atom) {
        xcb_disconnect(FConnection);
        throw std::runtime_error("cannot name the clipboard selection");
    }
    FClipboardAtom = atom->atom;
    // xcb replies are allocated with malloc and belong to the caller.
    std::free(atom);
}

ClipboardOwnerWatch::~ClipboardOwnerWatch() {
    xcb_disconnect(FConnection);
}

unsigned ClipboardOwnerWatch::Owner() {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        FConnection, xcb_get_selection_owner(FConnection, FClipboardAtom), nullptr);
    if (!reply)
        throw std::runtime_error("the X server did not say who owns the clipboard");
    const unsigned owner = reply->owner;
    std::free(reply);
    return owner;
}

std::optional<std::chrono::steady_clock::time_point>
ClipboardOwnerWatch::WaitForOwnerOtherThan(unsigned previous, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The moment is taken after the reply arrives, so it includes one round trip; a timeout of
        // zero still asks once.
        if (Owner() != previous)
            return Clock::now();
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

} // namespace SnipcaseBench
