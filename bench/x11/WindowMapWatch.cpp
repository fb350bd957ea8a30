/*
 * Opens its own xcb connection and selects SubstructureNotify on the first screen's root window,
 * so the server reports a MapNotify for each direct child of the root that is mapped.
 * WaitForWindowOf drains queued events looking for a map that is not override-redirect and whose
 * window's _NET_WM_PID equals Pid, and otherwise sleeps in poll on the connection's descriptor
 * until the deadline. The reported moment is when the event was taken from the queue, before the
 * property round trip.
 */
#include "WindowMapWatch.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <stdexcept>

namespace SnipcaseBench {

namespace {

// Frees xcb replies and events with free on every return path; a null pointer is fine.
template <class T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T> XcbReply<T> Owned(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

} // namespace

WindowMapWatch::WindowMapWatch(const std::string& display) {
    FConnection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        throw std::runtime_error("cannot connect to the X display " + display);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    auto selected =
        xcb_change_window_attributes_checked(FConnection, screen->root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* error = xcb_request_check(FConnection, selected)) {
        std::free(error);
        xcb_disconnect(FConnection);
        throw std::runtime_error("cannot watch the root window of " + display);
    }
    const char name[] = "_NET_WM_PID";
    auto atom = Owned(xcb_intern_atom_reply(
        FConnection, xcb_intern_atom(FConnection, 0, std::strlen(name), name), nullptr));
    // A failed intern is not fatal here; the atom is left as XCB_ATOM_NONE.
    FPidAtom = atom ? atom->atom : static_cast<unsigned>(XCB_ATOM_NONE);
}

WindowMapWatch::~WindowMapWatch() {
    xcb_disconnect(FConnection);
}

pid_t WindowMapWatch::WindowPid(unsigned window) {
    auto reply = Owned(xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, window, FPidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // Only 32-bit data with at least one item counts; a window without the property gives -1,
    // which no process has as its pid.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return -1;
    return static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply.get())));
}

std::optional<std::chrono::steady_clock::time_point>
WindowMapWatch::WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // xcb_poll_for_event also reads from the socket, so events already buffered in the client
        // are handled before poll, which would not see them.
        while (auto event = Owned(xcb_poll_for_event(FConnection))) {
            const auto seen = Clock::now();
            // The top bit of response_type marks events sent by SendEvent; masking it accepts
            // those as well.
            if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY)
                continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            // Menus and tool tips are override-redirect windows; the main window is not.
            if (!map->override_redirect && WindowPid(map->window) == pid)
                return seen;
        }
        // xcb_poll_for_event returns null both for an empty queue and for a broken connection;
        // this tells the two apart.
        if (xcb_connection_has_error(FConnection))
            throw std::runtime_error("the X connection broke");
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd entry{xcb_get_file_descriptor(FConnection), POLLIN, 0};
        // The extra millisecond covers the part of Left lost to rounding down, so the loop does
        // not wake early and spin.
        poll(&entry, 1, static_cast<int>(left.count()) + 1);
    }
}

} // namespace SnipcaseBench
