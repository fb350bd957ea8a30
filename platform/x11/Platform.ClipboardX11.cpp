#include "Platform.ClipboardX11.h"

#include "Platform.Clipboard.h"
#include "WrenCore.Encoding.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <poll.h>
#include <xcb/xfixes.h>

namespace WrenPlatform {

namespace {

using TClock = std::chrono::steady_clock;

template <class T> struct RFree {
    void operator()(T* p) const { std::free(p); }
};
template <class T> using TReply = std::unique_ptr<T, RFree<T>>;

// Pieces of a large property are fetched 4 MB at a time (the length counts 32-bit units).
constexpr std::uint32_t PropertyPieceUnits = 1u << 20;

} // namespace

ESelectionReadAbandoned::ESelectionReadAbandoned()
    : WrenCore::Exception(u"The clipboard read was given up: a newer owner holds the clipboard") {}

TX11SelectionReader::TX11SelectionReader(const char* displayName) {
    int screenNumber = 0;
    FConnection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(FConnection))
        return;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return;

    const xcb_window_t window = xcb_generate_id(FConnection);
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    const auto cookie = xcb_create_window_checked(
        FConnection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    if (TReply<xcb_generic_error_t> error{xcb_request_check(FConnection, cookie)})
        return;
    FWindow = window;

    FClipboard = Intern("CLIPBOARD");
    FTargets = Intern("TARGETS");
    FIncr = Intern("INCR");
    for (std::size_t i = 0; i < SlotCount; ++i)
        FProperties[i] = Intern("SNIPCASE_SELECTION_" + std::to_string(i));
    if (xcb_connection_has_error(FConnection))
        FWindow = XCB_NONE;
}

TX11SelectionReader::~TX11SelectionReader() {
    if (FWindow != XCB_NONE && !xcb_connection_has_error(FConnection))
        xcb_destroy_window(FConnection, FWindow);
    xcb_disconnect(FConnection);
}

void TX11SelectionReader::CheckConnection() const {
    if (!Valid() || xcb_connection_has_error(FConnection))
        throw WrenCore::Exception(u"The connection to the X server for the clipboard is lost");
}

xcb_window_t TX11SelectionReader::Owner() {
    CheckConnection();
    TReply<xcb_get_selection_owner_reply_t> reply{xcb_get_selection_owner_reply(
        FConnection, xcb_get_selection_owner(FConnection, FClipboard), nullptr)};
    CheckConnection();
    return reply ? reply->owner : XCB_NONE;
}

xcb_atom_t TX11SelectionReader::Intern(std::string_view name) {
    if (auto found = FAtomsByName.find(name); found != FAtomsByName.end())
        return found->second;
    TReply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        FConnection,
        xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr)};
    if (!reply)
        return XCB_NONE;
    FAtomsByName.emplace(std::string(name), reply->atom);
    FNamesByAtom.emplace(reply->atom, std::string(name));
    return reply->atom;
}

std::string TX11SelectionReader::AtomName(xcb_atom_t atom) {
    if (auto found = FNamesByAtom.find(atom); found != FNamesByAtom.end())
        return found->second;
    TReply<xcb_get_atom_name_reply_t> reply{
        xcb_get_atom_name_reply(FConnection, xcb_get_atom_name(FConnection, atom), nullptr)};
    if (!reply)
        return {};
    std::string name(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    FNamesByAtom.emplace(atom, name);
    FAtomsByName.emplace(name, atom);
    return name;
}

std::optional<std::vector<std::string>>
TX11SelectionReader::Targets(std::chrono::milliseconds answerTimeout, xcb_timestamp_t time) {
    auto answer = Convert("TARGETS", answerTimeout, time);
    if (!answer)
        return std::nullopt;
    std::vector<xcb_atom_t> atoms(answer->Bytes.size() / sizeof(xcb_atom_t));
    answer->Bytes.copy(reinterpret_cast<char*>(atoms.data()), atoms.size() * sizeof(xcb_atom_t));

    // Ask for every unknown name at once rather than one round trip each.
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> unknown;
    for (xcb_atom_t atom : atoms)
        if (atom != XCB_NONE && !FNamesByAtom.contains(atom))
            unknown.emplace_back(atom, xcb_get_atom_name(FConnection, atom));
    for (auto& [atom, cookie] : unknown) {
        TReply<xcb_get_atom_name_reply_t> reply{
            xcb_get_atom_name_reply(FConnection, cookie, nullptr)};
        if (reply)
            FNamesByAtom.try_emplace(
                atom, xcb_get_atom_name_name(reply.get()),
                static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    }

    std::vector<std::string> names;
    for (xcb_atom_t atom : atoms)
        if (auto found = FNamesByAtom.find(atom); found != FNamesByAtom.end())
            names.push_back(found->second);
    return names;
}

std::optional<std::size_t> TX11SelectionReader::Find(xcb_window_t owner, xcb_atom_t target,
                                                     std::initializer_list<TState> states) const {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < SlotCount; ++i) {
        const RRequest& request = FRequests[i];
        if (request.Used && request.Owner == owner && request.Target == target &&
            std::find(states.begin(), states.end(), request.State) != states.end() &&
            (!found || request.Order < FRequests[*found].Order))
            found = i;
    }
    return found;
}

std::optional<RSelectionData> TX11SelectionReader::Convert(std::string_view target,
                                                           std::chrono::milliseconds answerTimeout,
                                                           xcb_timestamp_t time) {
    const xcb_window_t owner = FPinnedOwner != XCB_NONE ? FPinnedOwner : Owner();
    if (FPinnedOwner != XCB_NONE && time == XCB_CURRENT_TIME)
        time = FPinnedTime;
    if (owner == XCB_NONE)
        return std::nullopt;
    const xcb_atom_t targetAtom = Intern(target);
    CheckConnection();
    for (std::size_t i = 0; i < SlotCount; ++i)
        if (FRequests[i].Used && FRequests[i].Owner != owner)
            Abandon(i);

    const auto timedOut = [&] {
        return EClipboardException(u"the clipboard owner did not answer within " +
                                   WrenCore::U16(std::to_string(answerTimeout.count())) + u" ms");
    };
    // However the owner spaces its pieces, the read ends by its time limit.
    const auto until = TClock::now() + FLimits.Time;
    // A transfer from this owner ends before anything else is asked (the one of this target is
    // the answer under way); one that has stalled for the whole time blocks nothing any more.
    const auto blocking = [&](const RRequest& request) {
        return request.Used && request.Owner == owner &&
               ((request.State == TState::Incremental && request.Target != targetAtom) ||
                request.State == TState::Draining);
    };
    if (WaitUntil([&] { return std::none_of(FRequests.begin(), FRequests.end(), blocking); },
                  answerTimeout, until) != TWait::Done)
        for (RRequest& request : FRequests)
            if (blocking(request))
                request = RRequest{};
    // A request sent ahead is taken up once; later calls ask again, as for any unanswered one.
    bool askedAhead = false;
    for (RRequest& request : FRequests)
        if (request.Used && request.Ahead && request.Owner == owner &&
            request.Target == targetAtom) {
            request.Ahead = false;
            askedAhead = true;
        }
    if (!askedAhead &&
        !Find(owner, targetAtom, {TState::Answered, TState::Refused, TState::Incremental}))
        SendRequest(owner, targetAtom, time);
    std::optional<std::size_t> settled;
    const auto tooLarge = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < SlotCount; ++i)
            if (FRequests[i].Used && FRequests[i].TooLarge && FRequests[i].Owner == owner &&
                FRequests[i].Target == targetAtom)
                return i;
        return std::nullopt;
    };
    const TWait waited = WaitUntil(
        [&] {
            settled = tooLarge();
            if (!settled)
                settled = Find(owner, targetAtom, {TState::Answered});
            if (!settled)
                settled = Find(owner, targetAtom, {TState::Refused});
            return settled.has_value();
        },
        answerTimeout, until);
    if (waited == TWait::OutOfTime) {
        // The transfer under way is drained: the owner goes on, and so do its other readers.
        if (auto under = Find(owner, targetAtom, {TState::Incremental, TState::Waiting}))
            Abandon(*under);
        throw EClipboardReadLimit::TooSlow(FLimits);
    }
    if (waited == TWait::Silent)
        throw timedOut();

    RRequest& request = FRequests[*settled];
    if (request.TooLarge) {
        request.TooLarge = false;
        // A transfer that is still being drained keeps its slot until its last piece.
        if (request.State != TState::Draining)
            request = RRequest{};
        throw EClipboardReadLimit::TooLarge(FLimits);
    }
    std::optional<RSelectionData> result;
    if (request.State == TState::Answered)
        result = std::move(request.Data);
    request = RRequest{};
    return result;
}

std::size_t TX11SelectionReader::SendRequest(xcb_window_t owner, xcb_atom_t target,
                                             xcb_timestamp_t time) {
    std::optional<std::size_t> slot;
    for (std::size_t i = 0; i < SlotCount && !slot; ++i)
        if (!FRequests[i].Used)
            slot = i;
    if (!slot) {
        // Every property waits for an answer that may never come: take the oldest.
        slot = 0;
        for (std::size_t i = 1; i < SlotCount; ++i)
            if (FRequests[i].Order < FRequests[*slot].Order)
                slot = i;
    }
    const xcb_atom_t property = FProperties[*slot];
    FRequests[*slot] = RRequest{true, TState::Waiting, owner, target, ++FSent, {}};
    xcb_delete_property(FConnection, FWindow, property);
    xcb_convert_selection(FConnection, FWindow, FClipboard, target, property, time);
    xcb_flush(FConnection);
    return *slot;
}

void TX11SelectionReader::AskAhead(std::string_view target) {
    CheckConnection();
    if (FPinnedOwner == XCB_NONE)
        return;
    const std::size_t slot = SendRequest(FPinnedOwner, Intern(target), FPinnedTime);
    FRequests[slot].Ahead = true;
}

void TX11SelectionReader::Abandon(std::size_t slot) {
    RRequest& request = FRequests[slot];
    switch (request.State) {
    case TState::Waiting:
        request.State = TState::Abandoned;
        break;
    case TState::Incremental:
        // The owner goes on sending pieces; they are deleted as they come so that it finishes.
        request.State = TState::Draining;
        request.Data = {};
        break;
    case TState::Answered:
    case TState::Refused:
        request = RRequest{};
        break;
    case TState::Abandoned:
    case TState::Draining:
        break;
    }
}

void TX11SelectionReader::Forget() {
    for (std::size_t i = 0; i < SlotCount; ++i)
        if (FRequests[i].Used)
            Abandon(i);
}

void TX11SelectionReader::ClearOwner() {
    CheckConnection();
    xcb_set_selection_owner(FConnection, XCB_NONE, FClipboard, XCB_CURRENT_TIME);
    xcb_flush(FConnection);
}

void TX11SelectionReader::ClearOwnerIfNotTakenSince(xcb_timestamp_t time) {
    CheckConnection();
    xcb_set_selection_owner(FConnection, XCB_NONE, FClipboard, time);
    xcb_flush(FConnection);
}

bool TX11SelectionReader::WatchOwnerChanges() {
    CheckConnection();
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(FConnection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return false;
    // The version must be asked before any other request of the extension.
    TReply<xcb_xfixes_query_version_reply_t> version{xcb_xfixes_query_version_reply(
        FConnection, xcb_xfixes_query_version(FConnection, 5, 0), nullptr)};
    if (!version || version->major_version < 1)
        return false;
    const auto cookie = xcb_xfixes_select_selection_input_checked(
        FConnection, FWindow, FClipboard,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    if (TReply<xcb_generic_error_t> error{xcb_request_check(FConnection, cookie)})
        return false;
    FXFixesFirstEvent = extension->first_event;
    FWatching = true;
    return true;
}

std::optional<ROwnerChange> TX11SelectionReader::TakeOwnerChange() {
    if (FOwnerChanges.empty())
        return std::nullopt;
    ROwnerChange change = FOwnerChanges.front();
    FOwnerChanges.pop_front();
    return change;
}

void TX11SelectionReader::RunEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
        HandleEvent(event);
        std::free(event);
    }
    CheckConnection();
}

void TX11SelectionReader::Poll(int milliseconds, int alsoWake) {
    // poll() passes over negative descriptors.
    pollfd descriptors[3] = {{xcb_get_file_descriptor(FConnection), POLLIN, 0},
                             {FInterrupt, POLLIN, 0},
                             {alsoWake, POLLIN, 0}};
    ::poll(descriptors, 3, milliseconds);
}

bool TX11SelectionReader::WaitForOwnerChange(std::chrono::milliseconds timeout, int alsoWake) {
    const auto deadline = TClock::now() + timeout;
    for (;;) {
        RunEvents();
        if (!FOwnerChanges.empty())
            return true;
        if (FAbandonCheck && FAbandonCheck())
            return false;
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (remaining <= 0)
            return false;
        if (alsoWake >= 0) {
            pollfd wake{alsoWake, POLLIN, 0};
            if (::poll(&wake, 1, 0) > 0)
                return false;
        }
        Poll(static_cast<int>(remaining), alsoWake);
    }
}

TX11SelectionReader::TWait TX11SelectionReader::WaitUntil(const std::function<bool()>& done,
                                                          std::chrono::milliseconds answerTimeout,
                                                          TClock::time_point until) {
    auto deadline = TClock::now() + answerTimeout;
    std::uint64_t progress = FProgress;
    for (;;) {
        RunEvents();
        if (done())
            return TWait::Done;
        if (FAbandonCheck && FAbandonCheck())
            throw ESelectionReadAbandoned();
        // Every sign of life from the owner gives it the full time again, up to the read's limit.
        const auto now = TClock::now();
        if (FProgress != progress) {
            progress = FProgress;
            deadline = now + answerTimeout;
        }
        if (now >= until)
            return TWait::OutOfTime;
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, until) - now).count();
        if (deadline <= now)
            return TWait::Silent;
        Poll(static_cast<int>(remaining));
    }
}

void TX11SelectionReader::HandleEvent(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (FWatching && type == FXFixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == FClipboard)
            FOwnerChanges.push_back(ROwnerChange{notify->subtype, notify->owner, notify->timestamp,
                                                 notify->selection_timestamp});
        return;
    }
    switch (type) {
    case XCB_SELECTION_NOTIFY:
        HandleSelectionNotify(reinterpret_cast<const xcb_selection_notify_event_t*>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        HandlePropertyNotify(reinterpret_cast<const xcb_property_notify_event_t*>(event));
        break;
    default:
        break;
    }
}

std::optional<std::size_t> TX11SelectionReader::SlotOfProperty(xcb_atom_t property) const {
    for (std::size_t i = 0; i < SlotCount; ++i)
        if (FRequests[i].Used && FProperties[i] == property)
            return i;
    return std::nullopt;
}

void TX11SelectionReader::HandleSelectionNotify(const xcb_selection_notify_event_t* event) {
    if (event->requestor != FWindow || event->selection != FClipboard)
        return;
    if (event->property == XCB_NONE) {
        // A refusal names no property: it answers the oldest open request for that target.
        std::optional<std::size_t> oldest;
        for (std::size_t i = 0; i < SlotCount; ++i) {
            const RRequest& request = FRequests[i];
            if (request.Used && request.Target == event->target &&
                (request.State == TState::Waiting || request.State == TState::Abandoned) &&
                (!oldest || request.Order < FRequests[*oldest].Order))
                oldest = i;
        }
        if (!oldest)
            return;
        RRequest& request = FRequests[*oldest];
        ++FProgress;
        if (request.State == TState::Waiting)
            request.State = TState::Refused;
        else
            request = RRequest{};
        return;
    }

    const auto slot = SlotOfProperty(event->property);
    if (!slot)
        return;
    RRequest& request = FRequests[*slot];
    if (request.State != TState::Waiting && request.State != TState::Abandoned)
        return;
    ++FProgress;
    RSelectionData data;
    const TProperty read = ReadProperty(event->property, data, FLimits.Size);
    if (read != TProperty::Read) {
        // An answer without its data is as good as a refusal; one too large is told as such.
        if (request.State == TState::Waiting) {
            request.State = TState::Refused;
            request.TooLarge = read == TProperty::TooLarge;
        } else {
            request = RRequest{};
        }
        return;
    }
    // Reading deleted the property, which is also the signal to start an INCR transfer.
    const bool incremental = data.Type == "INCR";
    if (request.State == TState::Abandoned) {
        if (incremental)
            request.State = TState::Draining;
        else
            request = RRequest{};
    } else if (incremental) {
        request.State = TState::Incremental;
        // The owner says how much at least will come: the text is made room for once, within the
        // limit, rather than grown piece by piece.
        if (data.Bytes.size() >= sizeof(std::uint32_t)) {
            std::uint32_t announced = 0;
            data.Bytes.copy(reinterpret_cast<char*>(&announced), sizeof announced);
            if (announced > FLimits.Size)
                CutOff(request);
            else
                request.Data.Bytes.reserve(announced);
        }
    } else {
        request.State = TState::Answered;
        request.Data = std::move(data);
    }
}

void TX11SelectionReader::CutOff(RRequest& request) {
    request.State = TState::Draining;
    request.TooLarge = true;
    request.Data = {};
}

void TX11SelectionReader::HandlePropertyNotify(const xcb_property_notify_event_t* event) {
    if (event->window != FWindow || event->state != XCB_PROPERTY_NEW_VALUE)
        return;
    const auto slot = SlotOfProperty(event->atom);
    if (!slot)
        return;
    RRequest& request = FRequests[*slot];
    if (request.State != TState::Incremental && request.State != TState::Draining)
        return;
    RSelectionData piece;
    const std::size_t room = request.State == TState::Draining
                                 ? std::numeric_limits<std::size_t>::max()
                                 : FLimits.Size - std::min(FLimits.Size, request.Data.Bytes.size());
    const TProperty read = ReadProperty(event->atom, piece, room);
    if (read == TProperty::Missing)
        return;
    ++FProgress;
    if (read == TProperty::TooLarge) {
        CutOff(request);
        return;
    }
    if (request.State == TState::Draining) {
        // The end of a transfer cut off at the limit settles its request, until a read hears of
        // it.
        if (piece.Bytes.empty()) {
            if (request.TooLarge)
                request.State = TState::Refused;
            else
                request = RRequest{};
        }
        return;
    }
    // An empty piece ends the transfer.
    if (piece.Bytes.empty()) {
        request.State = TState::Answered;
        if (request.Data.Type.empty())
            request.Data.Type = piece.Type;
    } else {
        request.Data.Type = piece.Type;
        request.Data.Bytes += piece.Bytes;
    }
}

TX11SelectionReader::TProperty
TX11SelectionReader::ReadProperty(xcb_atom_t property, RSelectionData& data, std::size_t room) {
    std::uint32_t offset = 0;
    for (;;) {
        // Deleting takes effect with the last piece only (when nothing remains after it).
        TReply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            FConnection,
            xcb_get_property(FConnection, 1, FWindow, property, XCB_GET_PROPERTY_TYPE_ANY, offset,
                             PropertyPieceUnits),
            nullptr)};
        if (!reply || reply->type == XCB_NONE)
            return TProperty::Missing;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
        if (offset == 0) {
            // The whole size is known with the first piece: too much is refused before it is
            // fetched, and the rest has its room at once.
            if (length + reply->bytes_after > room) {
                xcb_delete_property(FConnection, FWindow, property);
                xcb_flush(FConnection);
                return TProperty::TooLarge;
            }
            data.Bytes.reserve(data.Bytes.size() + length + reply->bytes_after);
        }
        if (data.Type.empty())
            data.Type = AtomName(reply->type);
        data.Bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        if (reply->bytes_after == 0)
            return TProperty::Read;
        offset += static_cast<std::uint32_t>(length) / 4;
    }
}

} // namespace WrenPlatform
