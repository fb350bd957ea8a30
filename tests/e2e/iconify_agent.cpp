// The part of a window manager that minimising needs, for an X server that runs none (Xvfb).
// Without one, a request to iconify a window (the ICCCM WM_CHANGE_STATE message that a title
// bar's button, a taskbar or `xdotool windowminimize` sends) reaches nobody, and a window can
// neither be minimised nor see itself minimised. This agent answers as a window manager does:
//   WM_CHANGE_STATE IconicState: unmaps the window and sets its WM_STATE to Iconic;
//   a window mapped by its client: WM_STATE Normal;
//   a window withdrawn by its client (the synthetic UnmapNotify of ICCCM 4.1.4): WM_STATE
//   Withdrawn.
// It manages nothing else (no frames, no focus, no stacking). It prints "ready" once it listens,
// then runs until killed.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t WithdrawnState = 0, NormalState = 1, IconicState = 3;

xcb_connection_t* Connection;
xcb_atom_t WmState, WmChangeState;

xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

void SetState(xcb_window_t window, std::uint32_t state) {
    const std::uint32_t value[2] = {state, XCB_NONE};
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, window, WmState, WmState, 32, 2, value);
    xcb_flush(Connection);
}

// Windows that ask not to be managed (menus, tooltips, tray icons before docking) get no state.
bool OverrideRedirect(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(
        Connection, xcb_get_window_attributes(Connection, window), nullptr);
    const bool result = !reply || reply->override_redirect;
    std::free(reply);
    return result;
}

} // namespace

int main() {
    Connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(Connection)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    WmState = Atom("WM_STATE");
    WmChangeState = Atom("WM_CHANGE_STATE");
    // SubstructureNotify: the root's children being mapped and unmapped, and the client messages
    // that clients send to the root for its window manager.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(Connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(Connection)) {
        const bool synthetic = event->response_type & 0x80;
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == WmChangeState && message->format == 32 &&
                message->data.data32[0] == IconicState) {
                SetState(message->window, IconicState);
                xcb_unmap_window(Connection, message->window);
                xcb_flush(Connection);
            }
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (map->event == screen->root && !map->override_redirect)
                SetState(map->window, NormalState);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (synthetic && !OverrideRedirect(unmap->window))
                SetState(unmap->window, WithdrawnState);
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    return 0;
}
