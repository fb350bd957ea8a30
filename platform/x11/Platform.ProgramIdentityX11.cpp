#include "Platform.ProgramIdentityX11.h"

#include <xcb/res.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <limits.h>
#include <unistd.h>

namespace WrenPlatform {

namespace {

template <class T> struct RFree {
    void operator()(T* p) const { std::free(p); }
};
template <class T> using TReply = std::unique_ptr<T, RFree<T>>;

// A window's ancestors are looked at only this far (a toolkit's widget inside its top level).
constexpr int MaxAncestors = 8;

// Every reply is taken with its error, so that a failed request (a window gone meanwhile) never
// lands in the event queue of whoever reads the connection's events.
template <class TReplyType, class TCookie, class TReplyFunction>
TReply<TReplyType> Take(xcb_connection_t* connection, TCookie cookie, TReplyFunction replyOf) {
    xcb_generic_error_t* error = nullptr;
    TReply<TReplyType> reply{replyOf(connection, cookie, &error)};
    const bool failed = error != nullptr;
    std::free(error);
    if (failed)
        reply.reset();
    return reply;
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    const auto reply = Take<xcb_intern_atom_reply_t>(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()),
        xcb_intern_atom_reply);
    return reply ? reply->atom : XCB_NONE;
}

xcb_get_property_cookie_t AskProperty(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property, xcb_atom_t type) {
    // 256 units (1 KB) is far more than a class, a host name or a process id take.
    return xcb_get_property(connection, 0, window, property, type, 0, 256);
}

// windowExists, when given, becomes false when the server says that the window does not exist.
std::optional<std::string> StringProperty(xcb_connection_t* connection,
                                          xcb_get_property_cookie_t cookie,
                                          bool* windowExists = nullptr) {
    xcb_generic_error_t* error = nullptr;
    TReply<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection, cookie, &error)};
    if (error) {
        if (windowExists && error->error_code == XCB_WINDOW)
            *windowExists = false;
        std::free(error);
        return std::nullopt;
    }
    if (!reply || reply->format != 8 || reply->type == XCB_NONE)
        return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::optional<std::uint32_t> CardinalProperty(xcb_connection_t* connection,
                                              xcb_get_property_cookie_t cookie) {
    const auto reply = Take<xcb_get_property_reply_t>(connection, cookie, xcb_get_property_reply);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// WM_CLASS is two NUL-terminated strings: the instance name, then the class name.
bool SplitWmClass(const std::string& value, RProgramIdentity& program) {
    const std::size_t end = value.find('\0');
    program.WmInstance = value.substr(0, end);
    if (end != std::string::npos) {
        const std::string rest = value.substr(end + 1);
        program.WmClass = rest.substr(0, rest.find('\0'));
    }
    return !program.WmInstance.empty() || !program.WmClass.empty();
}

// The process id the X server knows for the client that created window (X-Resource 1.2); only
// local clients have one.
std::optional<std::uint32_t> ClientPid(xcb_connection_t* connection,
                                       xcb_res_query_client_ids_cookie_t cookie) {
    const auto reply =
        Take<xcb_res_query_client_ids_reply_t>(connection, cookie, xcb_res_query_client_ids_reply);
    if (!reply)
        return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(ids.data) >= 1)
            return *xcb_res_client_id_value_value(ids.data);
    }
    return std::nullopt;
}

bool HasResourceExtension(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (!extension || !extension->present)
        return false;
    // Client ids came with version 1.2; the version must be asked before they are.
    const auto version = Take<xcb_res_query_version_reply_t>(
        connection, xcb_res_query_version(connection, 1, 2), xcb_res_query_version_reply);
    return version && (version->server_major > 1 ||
                       (version->server_major == 1 && version->server_minor >= 2));
}

std::string LocalHostName() {
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

// The base name of /proc/PID/exe and the content of /proc/PID/comm; whatever cannot be read
// (a process that ended, another user's executable) stays empty. False when nothing was read.
bool ReadProcess(std::uint32_t pid, RProgramIdentity& program) {
    if (pid == 0)
        return false;
    const std::string folder = "/proc/" + std::to_string(pid) + "/";
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink((folder + "exe").c_str(), target.data(), target.size());
    if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
        std::string path(target.data(), static_cast<std::size_t>(length));
        // An executable replaced by an update while it runs is still the same program.
        constexpr std::string_view deleted = " (deleted)";
        if (path.ends_with(deleted))
            path.resize(path.size() - deleted.size());
        program.ExeName = path.substr(path.rfind('/') + 1);
    }
    std::ifstream comm(folder + "comm");
    std::string name;
    if (comm && std::getline(comm, name))
        program.Comm = name;
    return !program.ExeName.empty() || !program.Comm.empty();
}

// The nearest of window and its ancestors, made by the same client, that carries WM_CLASS:
// toolkits that own the clipboard through a widget's window name only the top level.
void ReadWmClassOfAncestors(xcb_connection_t* connection, xcb_window_t window,
                            RProgramIdentity& program) {
    const std::uint32_t clientMask = ~xcb_get_setup(connection)->resource_id_mask;
    const std::uint32_t client = window & clientMask;
    for (int depth = 0; depth < MaxAncestors; ++depth) {
        const auto tree = Take<xcb_query_tree_reply_t>(
            connection, xcb_query_tree(connection, window), xcb_query_tree_reply);
        if (!tree || tree->parent == XCB_NONE || tree->parent == tree->root ||
            (tree->parent & clientMask) != client)
            return;
        window = tree->parent;
        const auto wmClass =
            StringProperty(connection, AskProperty(connection, window, XCB_ATOM_WM_CLASS,
                                                   XCB_GET_PROPERTY_TYPE_ANY));
        if (wmClass && SplitWmClass(*wmClass, program))
            return;
    }
}

} // namespace

RProgramIdentity ProgramOfWindow(xcb_connection_t* connection, xcb_window_t window) {
    RProgramIdentity program;
    if (!connection || window == XCB_NONE || xcb_connection_has_error(connection))
        return program;

    // The questions about the window go out together, before the first answer is awaited.
    // X-Resource maps any resource id to the client that made it, so the window itself names
    // its client.
    std::optional<xcb_res_query_client_ids_cookie_t> pidCookie;
    if (HasResourceExtension(connection)) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        pidCookie = xcb_res_query_client_ids(connection, 1, &spec);
    }
    const xcb_atom_t netWmPid = Atom(connection, "_NET_WM_PID");
    const auto classCookie =
        AskProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY);
    const auto machineCookie =
        AskProperty(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY);
    std::optional<xcb_get_property_cookie_t> netPidCookie;
    if (netWmPid != XCB_NONE)
        netPidCookie = AskProperty(connection, window, netWmPid, XCB_ATOM_CARDINAL);

    std::optional<std::uint32_t> pid;
    if (pidCookie)
        pid = ClientPid(connection, *pidCookie);
    // X-Resource answers for the client an id belongs to, made or not: only a window that
    // exists (asked after it) is the program's.
    bool exists = true;
    const auto wmClass = StringProperty(connection, classCookie, &exists);
    const auto machine = StringProperty(connection, machineCookie);
    std::optional<std::uint32_t> netPid;
    if (netPidCookie)
        netPid = CardinalProperty(connection, *netPidCookie);

    if (!exists)
        return program;
    // _NET_WM_PID serves where X-Resource names no living process (a client that handed its
    // connection to a child and ended), but only on the machine that WM_CLIENT_MACHINE names:
    // a program shown from another host gives a process id of that host, here anybody's.
    if (!(pid && ReadProcess(*pid, program)) && netPid && machine && netPid != pid) {
        const std::string host = machine->substr(0, machine->find('\0'));
        if (!host.empty() && host == LocalHostName())
            ReadProcess(*netPid, program);
    }
    if (!(wmClass && SplitWmClass(*wmClass, program)))
        ReadWmClassOfAncestors(connection, window, program);
    return program;
}

} // namespace WrenPlatform
