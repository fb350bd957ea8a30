// Another X11 client for the tests, doing what no ready-made tool does:
//   hang                   owns CLIPBOARD and never answers a request
//   refuse                 owns CLIPBOARD and refuses every request
//   serve CHUNK FILE [MS]  owns CLIPBOARD with the UTF-8 text of FILE and the password-manager
//                          hint "secret"; texts longer than CHUNK bytes go in INCR pieces of CHUNK,
//                          each MS milliseconds after the one before (an owner that trickles)
//   grab KEYSYM MASK [numlock]  grabs the key on the root window with MASK (plus the Num Lock
//                          modifier); prints "grabbed" or "taken"
//   window                 maps a window and prints its id
// It prints "ready" (or what is said above) once in place, then runs until killed.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Connection and Screen are set once by main before any mode runs, and every function below uses
// them.
xcb_connection_t* Connection;
xcb_screen_t* Screen;

// Interns the name with only_if_exists set to 0, so the server creates the atom if it lacks it;
// XCB_NONE comes back only when no reply arrives.
xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Flushes at once so a test reading the pipe sees each line as soon as it is printed, not when the
// buffer fills.
void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// pause returns after each handled signal, so the loop keeps the process alive until a signal ends
// it.
[[noreturn]] void SleepForever() {
    for (;;)
        pause();
}

// The window only selects property changes, which Serve relies on; an unmapped window can still
// own a selection, so only the window mode maps one.
xcb_window_t MakeWindow(bool map) {
    const xcb_window_t window = xcb_generate_id(Connection);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(Connection, XCB_COPY_FROM_PARENT, window, Screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    if (map)
        xcb_map_window(Connection, window);
    return window;
}

void OwnClipboard(xcb_window_t window) {
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    xcb_set_selection_owner(Connection, window, clipboard, XCB_CURRENT_TIME);
    // A round trip, so that the server has made the change before "ready" is said.
    std::free(xcb_get_selection_owner_reply(
        Connection, xcb_get_selection_owner(Connection, clipboard), nullptr));
}

// A property of XCB_NONE tells the requestor the conversion failed; any other atom names the
// property on its window that holds the data.
void Notify(const xcb_selection_request_event_t* request, xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    // xcb_send_event always sends 32 bytes, so the event is copied into a zeroed buffer of that
    // size.
    char event[32] = {};
    std::memcpy(event, &notify, sizeof notify);
    // With an empty event mask and no propagation, the server delivers the event to the client
    // that created the requestor window.
    xcb_send_event(Connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, event);
    // Flushes so the answer leaves now, while the event loop blocks waiting for the next request.
    xcb_flush(Connection);
}

int Refuse() {
    OwnClipboard(MakeWindow(false));
    Say("ready");
    while (xcb_generic_event_t* event = xcb_wait_for_event(Connection)) {
        // The top bit marks events sent through SendEvent; masking it off lets such requests count
        // too.
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
            Notify(reinterpret_cast<xcb_selection_request_event_t*>(event), XCB_NONE);
        std::free(event);
    }
    return 0;
}

int Serve(std::size_t chunk, const char* file, unsigned pieceDelayMs) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes; a missing file gives an empty text, which fits in one
    // piece and is served as an empty string.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const xcb_atom_t targets = Atom("TARGETS"), utf8 = Atom("UTF8_STRING"), incr = Atom("INCR"),
                     hint = Atom("x-kde-passwordManagerHint");
    OwnClipboard(MakeWindow(false));
    Say("ready");

    // The one INCR transfer under way.
    xcb_window_t incrWindow = XCB_NONE;
    xcb_atom_t incrProperty = XCB_NONE;
    // sent counts the bytes already written in pieces; finished turns true once the zero-length
    // piece that ends the transfer has been written.
    std::size_t sent = 0;
    bool finished = false;

    while (xcb_generic_event_t* event = xcb_wait_for_event(Connection)) {
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            // By default the answer names the property the requestor asked for; only an unknown
            // target is answered with None.
            xcb_atom_t answer = request->property;
            if (request->target == targets) {
                // Three 32-bit atoms: TARGETS itself, UTF8_STRING and the hint.
                const xcb_atom_t list[] = {targets, utf8, hint};
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    request->property, XCB_ATOM_ATOM, 32, 3, list);
            } else if (request->target == hint) {
                // The hint's data is the 6 bytes of "secret", typed as UTF8_STRING.
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    request->property, utf8, 8, 6, "secret");
            } else if (request->target == utf8 && text.size() <= chunk) {
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    request->property, utf8, 8, text.size(), text.data());
            } else if (request->target == utf8) {
                // PropertyChange is selected on the requestor's window before INCR is announced,
                // so its deletion of the property reaches this client and starts the pieces.
                const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(Connection, request->requestor, XCB_CW_EVENT_MASK,
                                             &mask);
                // The INCR property holds the total size as one 32-bit value.
                const std::uint32_t size = text.size();
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    request->property, incr, 32, 1, &size);
                // A new INCR request replaces any transfer still under way; only one is tracked at
                // a time.
                incrWindow = request->requestor;
                incrProperty = request->property;
                sent = 0;
                finished = false;
            } else {
                answer = XCB_NONE;
            }
            Notify(request, answer);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            // The requestor deleted the last piece: the next one, or the empty end.
            if (notify->window == incrWindow && notify->atom == incrProperty &&
                notify->state == XCB_PROPERTY_DELETE && !finished) {
                // The delay comes before every piece, the final empty one included.
                if (pieceDelayMs > 0)
                    usleep(pieceDelayMs * 1000);
                // With chunk 4 and a 10-byte text the pieces are 4, 4, 2 and then 0 bytes; the
                // empty write sets finished, so later deletions are ignored.
                const std::size_t length = std::min(chunk, text.size() - sent);
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, incrWindow, incrProperty,
                                    utf8, 8, length, text.data() + sent);
                sent += length;
                finished = length == 0;
                // No reply is awaited here, so without a flush the piece would sit in the buffer
                // while the loop waits.
                xcb_flush(Connection);
            }
        }
        std::free(event);
    }
    return 0;
}

int Grab(xcb_keysym_t keysym, std::uint16_t mask, bool numLock) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(Connection);
    // The result is a zero-terminated array of every keycode that produces the keysym, or null.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (numLock) {
        xcb_keycode_t* numCodes = xcb_key_symbols_get_keycode(symbols, 0xff7f);
        auto* mapping = xcb_get_modifier_mapping_reply(
            Connection, xcb_get_modifier_mapping(Connection), nullptr);
        const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping);
        // The map lists keycodes_per_modifier keycodes for each of the eight modifiers in order,
        // so i / keycodes_per_modifier is the modifier's bit; with 2 per modifier, a match at
        // index 9 adds 1 << 4.
        for (int i = 0; i < 8 * mapping->keycodes_per_modifier; ++i)
            if (numCodes && keys[i] == numCodes[0])
                mask |= 1u << (i / mapping->keycodes_per_modifier);
        std::free(mapping);
        std::free(numCodes);
    }
    bool taken = false;
    // Each keycode is grabbed with a checked request; any error, such as BadAccess when another
    // client already holds the same grab, makes the result "taken".
    for (xcb_keycode_t* code = codes; code && *code; ++code)
        if (auto* error = xcb_request_check(
                Connection, xcb_grab_key_checked(Connection, 0, Screen->root, mask, *code,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
            taken = true;
            std::free(error);
        }
    std::free(codes);
    xcb_key_symbols_free(symbols);
    // The grabs last only as long as the connection, so the process sleeps rather than exiting.
    Say(taken ? "taken" : "grabbed");
    SleepForever();
}

} // namespace

int main(int argc, char** argv) {
    // A null display name makes xcb use the DISPLAY environment variable.
    Connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(Connection) || argc < 2) {
        std::fprintf(stderr,
                     "usage: x11_helper hang|refuse|serve|grab|window ... (needs DISPLAY)\n");
        return 2;
    }
    // Only the first screen is used.
    Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    const std::string mode = argv[1];
    if (mode == "hang") {
        OwnClipboard(MakeWindow(false));
        Say("ready");
        SleepForever();
    }
    if (mode == "refuse")
        return Refuse();
    // strtoul with base 0 accepts decimal, 0x hexadecimal or leading-zero octal, so keysyms and
    // masks may be given in hex.
    if (mode == "serve" && (argc == 4 || argc == 5))
        return Serve(std::strtoul(argv[2], nullptr, 0), argv[3],
                     argc == 5 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 0)) : 0);
    if (mode == "grab" && argc >= 4)
        return Grab(std::strtoul(argv[2], nullptr, 0),
                    static_cast<std::uint16_t>(std::strtoul(argv[3], nullptr, 0)),
                    argc > 4 && std::string(argv[4]) == "numlock");
    if (mode == "window") {
        const xcb_window_t window = MakeWindow(true);
        // The round trip makes the server process the create and map requests before the id is
        // printed.
        std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
        std::printf("%u\n", window);
        std::fflush(stdout);
        // Reads and drops events until the connection closes, keeping the window alive.
        while (xcb_generic_event_t* event = xcb_wait_for_event(Connection))
            std::free(event);
        return 0;
    }
    // Also reached for serve or grab with the wrong number of arguments.
    std::fprintf(stderr, "x11_helper: unknown mode %s\n", mode.c_str());
    return 2;
}
