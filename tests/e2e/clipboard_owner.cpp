// A program that copies a text and then simply goes away: it owns the clipboard with the text
// given (UTF8_STRING, STRING, TEXT), answers every request for it, prints "ready" once it owns
// the clipboard and runs until it is killed or another program takes the clipboard over. Its
// end closes its connection, which the X server reports as the owner's client gone: what a
// clipboard manager waits for to take the text over. After each answer with the text it prints
// "served". Usage: clipboard_owner TEXT.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t* Connection;

xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clipboard_owner TEXT\n");
        return 2;
    }
    const std::string text = argv[1];
    Connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(Connection)) {
        std::fprintf(stderr, "clipboard_owner: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    const xcb_window_t window = xcb_generate_id(Connection);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(Connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t clipboard = Atom("CLIPBOARD"), targets = Atom("TARGETS"),
                     utf8 = Atom("UTF8_STRING"), textAtom = Atom("TEXT");
    const std::vector<xcb_atom_t> offered = {targets, utf8, XCB_ATOM_STRING, textAtom};

    // A real time for the ownership, as programs take it from the user's key or click: a
    // property change on the own window gives one.
    xcb_change_property(Connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, "");
    xcb_flush(Connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(Connection)) {
        const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (property)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (property)
            break;
    }
    xcb_set_selection_owner(Connection, window, clipboard, time);
    auto* owner = xcb_get_selection_owner_reply(
        Connection, xcb_get_selection_owner(Connection, clipboard), nullptr);
    const bool owns = owner && owner->owner == window;
    std::free(owner);
    std::printf(owns ? "ready\n" : "not the owner\n");
    std::fflush(stdout);
    if (!owns)
        return 1;

    while (xcb_generic_event_t* event = xcb_wait_for_event(Connection)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            return 0;
        }
        if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = request->property ? request->property : request->target;
            if (request->target == targets)
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    notify.property, XCB_ATOM_ATOM, 32,
                                    static_cast<std::uint32_t>(offered.size()), offered.data());
            else if (request->target == utf8 || request->target == XCB_ATOM_STRING ||
                     request->target == textAtom)
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    notify.property,
                                    request->target == textAtom ? utf8 : request->target, 8,
                                    static_cast<std::uint32_t>(text.size()), text.data());
            else
                notify.property = XCB_NONE;
            xcb_send_event(Connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(Connection);
            if (request->target != targets && notify.property != XCB_NONE) {
                std::printf("served\n");
                std::fflush(stdout);
            }
        }
        std::free(event);
    }
    return 0;
}
