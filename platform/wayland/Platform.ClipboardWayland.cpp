#include "Platform.ClipboardWayland.h"

#include "Platform.ClipboardSchedule.h"
#include "Platform.ClipboardText.h"
#include "Platform.MainThread.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.HandOver.h"
#include "WrenCore.SnapshotQueue.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QCoreApplication>

#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace WrenPlatform {

namespace {

using TClock = std::chrono::steady_clock;

// The two versions of the protocol differ in their names only: the same requests and events in
// the same order, with the same arguments. The requests are therefore made by opcode on plain
// proxies, with the interfaces of the version in use.
static_assert(ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE ==
              EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY == EXT_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION ==
              EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY == EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(ZWLR_DATA_CONTROL_SOURCE_V1_OFFER == EXT_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY == EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE == EXT_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(ZWLR_DATA_CONTROL_OFFER_V1_DESTROY == EXT_DATA_CONTROL_OFFER_V1_DESTROY);

struct RInterfaces {
    const wl_interface* Manager;
    const wl_interface* Device;
    const wl_interface* Source;
};
constexpr RInterfaces WlrInterfaces{&zwlr_data_control_manager_v1_interface,
                                    &zwlr_data_control_device_v1_interface,
                                    &zwlr_data_control_source_v1_interface};
constexpr RInterfaces ExtInterfaces{&ext_data_control_manager_v1_interface,
                                    &ext_data_control_device_v1_interface,
                                    &ext_data_control_source_v1_interface};

// The events, with plain proxies, laid out as both versions' listeners are.
struct RDeviceListener {
    void (*DataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*Selection)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*Finished)(void* data, wl_proxy* device);
    void (*PrimarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct RSourceListener {
    void (*Send)(void* data, wl_proxy* source, const char* format, std::int32_t fd);
    void (*Cancelled)(void* data, wl_proxy* source);
};
struct ROfferListener {
    void (*Offer)(void* data, wl_proxy* offer, const char* format);
};
static_assert(sizeof(RDeviceListener) == sizeof(zwlr_data_control_device_v1_listener));
static_assert(sizeof(RDeviceListener) == sizeof(ext_data_control_device_v1_listener));
static_assert(sizeof(RSourceListener) == sizeof(zwlr_data_control_source_v1_listener));
static_assert(sizeof(RSourceListener) == sizeof(ext_data_control_source_v1_listener));
static_assert(sizeof(ROfferListener) == sizeof(zwlr_data_control_offer_v1_listener));
static_assert(sizeof(ROfferListener) == sizeof(ext_data_control_offer_v1_listener));

// A reader that takes nothing for this long gets no more of a content of ours.
constexpr auto SendStallLimit = std::chrono::seconds(5);

// A snapshot's read given up because a newer selection replaced the one being read.
struct ESnapshotAbandoned {};

// The monotonic clock in milliseconds, cut to the 32 bits the hand-over rule counts with.
std::uint32_t MonotonicMs() {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch())
            .count());
}

// Waits up to timeout for fd to become readable and empties it when it is (an eventfd).
bool WaitAndDrain(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = TClock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::max<std::int64_t>(left, 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
        return true;
    }
}

struct RGlobal {
    std::uint32_t Name;
    std::string Interface;
    std::uint32_t Version;
};

void RegistryGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    static_cast<std::vector<RGlobal>*>(data)->push_back({name, interface, version});
}
void RegistryGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener RegistryListener{RegistryGlobal, RegistryGlobalRemove};

// The compositor's globals, after one round trip.
std::vector<RGlobal> Globals(wl_display* display, wl_registry*& registry) {
    std::vector<RGlobal> globals;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    if (wl_display_roundtrip(display) < 0)
        globals.clear();
    return globals;
}

const RGlobal* FindGlobal(const std::vector<RGlobal>& globals, std::string_view interface) {
    for (const RGlobal& global : globals)
        if (global.Interface == interface)
            return &global;
    return nullptr;
}

TDataControl ChooseProtocol(const std::vector<RGlobal>& globals) {
    if (FindGlobal(globals, zwlr_data_control_manager_v1_interface.name))
        return TDataControl::Wlr;
    if (FindGlobal(globals, ext_data_control_manager_v1_interface.name))
        return TDataControl::Ext;
    return TDataControl::None;
}

// The text of a content of ours under each format it is offered in.
std::vector<std::pair<std::string, std::string>> TextFormats(std::u16string_view text) {
    const std::u16string lines = ToClipboardText(text);
    const std::string utf8 = WrenCore::Utf16ToUtf8(lines);
    std::string latin1;
    latin1.reserve(lines.size());
    for (char16_t c : lines)
        latin1 += c < 0x100 ? static_cast<char>(c) : '?';
    return {{"text/plain;charset=utf-8", utf8},
            {"text/plain", utf8},
            {"UTF8_STRING", utf8},
            {"TEXT", utf8},
            {"STRING", latin1}};
}

[[noreturn]] void ThrowLost() {
    throw WrenCore::Exception(
        u"The connection to the Wayland compositor for the clipboard is lost");
}

struct RFd {
    int Value = -1;
    RFd() = default;
    explicit RFd(int value) : Value(value) {}
    RFd(RFd&& other) noexcept : Value(std::exchange(other.Value, -1)) {}
    RFd& operator=(RFd&& other) noexcept {
        if (this != &other) {
            Reset();
            Value = std::exchange(other.Value, -1);
        }
        return *this;
    }
    ~RFd() { Reset(); }
    void Reset() {
        if (Value >= 0)
            ::close(Value);
        Value = -1;
    }
};

} // namespace

TDataControl OfferedDataControl(const char* displayName) {
    wl_display* display = wl_display_connect(displayName);
    if (!display)
        return TDataControl::None;
    wl_registry* registry = nullptr;
    const TDataControl protocol = ChooseProtocol(Globals(display, registry));
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return protocol;
}

const char* DataControlName(TDataControl protocol) {
    switch (protocol) {
    case TDataControl::Wlr:
        return zwlr_data_control_manager_v1_interface.name;
    case TDataControl::Ext:
        return ext_data_control_manager_v1_interface.name;
    case TDataControl::None:
        break;
    }
    return "";
}

// ---------------------------------------------------------------------------------------------

struct TWaylandClipboard::RState {
    using TContent = std::vector<std::pair<std::string, std::string>>;

    // One of our contents on its way to a reader; only the event thread touches these.
    struct RSend {
        RFd Fd;
        std::shared_ptr<const std::string> Bytes;
        std::size_t Done = 0;
        TClock::time_point Deadline;
    };

    wl_display* Display = nullptr;
    TDataControl Protocol = TDataControl::None;
    RInterfaces Interfaces{};
    wl_seat* Seat = nullptr;
    wl_proxy* Manager = nullptr;
    wl_proxy* Device = nullptr;
    RFd Wake; // an eventfd that interrupts the event thread's wait

    // Shared between the threads, under Mutex.
    std::mutex Mutex;
    bool Lost = false;
    std::map<wl_proxy*, std::vector<std::string>> NewOffers; // announced, not yet selected
    wl_proxy* Selection = nullptr;
    std::vector<std::string> SelectionFormats;
    wl_proxy* Primary = nullptr;
    std::map<wl_proxy*, std::shared_ptr<const TContent>> Sources; // ours, not yet cancelled

    std::vector<RSend> Sends;
    std::atomic<bool> Stop{false};
    std::thread Thread;

    // --- Snapshots ---
    // A selection the compositor announced, on its way to the snapshot thread.
    struct RChange {
        std::uint64_t Serial = 0; // the selection's number among those this connection saw
        bool Cleared = false;     // nobody holds the clipboard any more
        bool OwnClear = false;    // ... because this program emptied it
        bool Own = false;         // one of this program's own contents
        std::vector<std::string> Formats;
        std::uint32_t TimeMs = 0; // when it was announced, by the monotonic clock
        bool AtStart = false;     // not a change: what the selection is when monitoring starts
    };
    // Under Mutex. Every announced selection has a number; snapshots name theirs as their owner.
    std::uint64_t SelectionSerial = 0;
    bool SnapshotsActive = false;
    int OwnClears = 0; // emptyings of ours not announced yet
    RReadLimits Limits;
    std::deque<RChange> Changes;
    // The snapshot thread reads the selections that other programs announce, so that the event
    // thread stays free to serve our own contents while an owner is slow to answer.
    RFd SnapWake; // wakes the snapshot thread: a newer selection, or the end
    std::thread SnapThread;
    WrenCore::TSnapshotQueue<RClipboardSnapshot> Snapshots;
    WrenCore::THandOverRule HandOver; // the snapshot thread's only

    // Notifications reach the handlers through it, on the GUI thread.
    std::unique_ptr<TMainThreadQueue> MainThread;
    TChangeHandlers Handlers;

    ~RState() {
        // The snapshot thread first: its reads use the proxies the event thread serves.
        if (SnapThread.joinable()) {
            Stop = true;
            WakeSnapshots();
            SnapThread.join();
        }
        if (Thread.joinable()) {
            Stop = true;
            WakeUp();
            Thread.join();
        }
        Sends.clear();
        for (auto& [source, content] : Sources)
            Destroy(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
        for (auto& [offer, formats] : NewOffers)
            Destroy(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
        if (Selection)
            Destroy(Selection, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
        if (Primary)
            Destroy(Primary, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
        if (Device)
            Destroy(Device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
        if (Manager)
            Destroy(Manager, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
        if (Seat)
            wl_seat_destroy(Seat);
        if (Display) {
            wl_display_flush(Display);
            wl_display_disconnect(Display);
        }
    }

    static void Destroy(wl_proxy* proxy, std::uint32_t opcode) {
        wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy),
                               WL_MARSHAL_FLAG_DESTROY);
    }

    void WakeUp() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(Wake.Value, &one, sizeof one);
    }

    void WakeSnapshots() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(SnapWake.Value, &one, sizeof one);
    }

    // Whether an offer with these formats is one of our own sources, under Mutex. The compositor
    // cancels a source of ours before it announces the selection that replaced it, so a source
    // still here with the very same formats is the one announced.
    bool IsOwnOffer(const std::vector<std::string>& formats) const {
        for (const auto& [source, content] : Sources) {
            if (content->size() != formats.size())
                continue;
            if (std::equal(formats.begin(), formats.end(), content->begin(),
                           [](const std::string& format, const auto& offered) {
                               return format == offered.first;
                           }))
                return true;
        }
        return false;
    }

    // Sends what the calling thread asked for and lets the event thread go on with the rest.
    void Flush() {
        wl_display_flush(Display);
        WakeUp();
    }

    void CheckAlive() const {
        if (Lost)
            ThrowLost();
    }

    void Notify() {
        MainThread->Post([this] { Handlers.Notify(); });
    }

    // --- events (event thread, or the constructing thread before it starts) ---

    static void OnOffer(void* data, wl_proxy* offer, const char* format) {
        auto* self = static_cast<RState*>(data);
        std::lock_guard lock(self->Mutex);
        if (auto found = self->NewOffers.find(offer); found != self->NewOffers.end())
            found->second.emplace_back(format);
    }
    static constexpr ROfferListener OfferListener{OnOffer};

    static void OnDataOffer(void* data, wl_proxy*, wl_proxy* offer) {
        auto* self = static_cast<RState*>(data);
        wl_proxy_add_listener(
            offer, reinterpret_cast<void (**)(void)>(const_cast<ROfferListener*>(&OfferListener)),
            self);
        std::lock_guard lock(self->Mutex);
        self->NewOffers.emplace(offer, std::vector<std::string>{});
    }

    static void OnSelection(void* data, wl_proxy*, wl_proxy* offer) {
        auto* self = static_cast<RState*>(data);
        bool queued = false;
        {
            std::lock_guard lock(self->Mutex);
            wl_proxy* previous = std::exchange(self->Selection, offer);
            self->SelectionFormats.clear();
            if (auto found = self->NewOffers.find(offer); offer && found != self->NewOffers.end()) {
                self->SelectionFormats = std::move(found->second);
                self->NewOffers.erase(found);
            }
            if (previous && previous != offer && previous != self->Primary)
                Destroy(previous, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
            RChange change;
            change.Serial = ++self->SelectionSerial;
            change.TimeMs = MonotonicMs();
            if (!offer) {
                change.Cleared = true;
                change.OwnClear = self->OwnClears > 0;
                self->OwnClears = std::max(0, self->OwnClears - 1);
            } else {
                change.Own = self->IsOwnOffer(self->SelectionFormats);
                change.Formats = self->SelectionFormats;
            }
            // The time of the change counts for a hand-over, not the time it is read.
            if (self->SnapshotsActive) {
                self->Changes.push_back(std::move(change));
                queued = true;
            }
        }
        // With snapshots, the handlers hear of the change once its snapshot is taken.
        if (queued)
            self->WakeSnapshots();
        else if (self->MainThread)
            self->Notify();
    }

    static void OnPrimarySelection(void* data, wl_proxy*, wl_proxy* offer) {
        // Only the clipboard proper is of interest; the primary selection's offers are let go.
        auto* self = static_cast<RState*>(data);
        std::lock_guard lock(self->Mutex);
        wl_proxy* previous = std::exchange(self->Primary, offer);
        self->NewOffers.erase(offer);
        if (previous && previous != offer && previous != self->Selection)
            Destroy(previous, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
    }

    static void OnFinished(void* data, wl_proxy* device) {
        // The seat is gone: the device answers nothing any more.
        auto* self = static_cast<RState*>(data);
        std::lock_guard lock(self->Mutex);
        self->Lost = true;
        Destroy(device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
        self->Device = nullptr;
    }
    static constexpr RDeviceListener DeviceListener{OnDataOffer, OnSelection, OnFinished,
                                                    OnPrimarySelection};

    static void OnSend(void* data, wl_proxy* source, const char* format, std::int32_t fd) {
        auto* self = static_cast<RState*>(data);
        RFd descriptor(fd);
        std::shared_ptr<const TContent> content;
        {
            std::lock_guard lock(self->Mutex);
            if (auto found = self->Sources.find(source); found != self->Sources.end())
                content = found->second;
        }
        if (!content)
            return;
        for (const auto& [name, bytes] : *content)
            if (name == format) {
                ::fcntl(descriptor.Value, F_SETFL, ::fcntl(descriptor.Value, F_GETFL) | O_NONBLOCK);
                // The content is shared, not copied, however many readers ask for it.
                self->Sends.push_back({std::move(descriptor),
                                       std::shared_ptr<const std::string>(content, &bytes), 0,
                                       TClock::now() + SendStallLimit});
                return;
            }
    }

    static void OnCancelled(void* data, wl_proxy* source) {
        auto* self = static_cast<RState*>(data);
        std::lock_guard lock(self->Mutex);
        self->Sources.erase(source);
        Destroy(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
    }
    static constexpr RSourceListener SourceListener{OnSend, OnCancelled};

    // --- the event thread ---

    void MarkLost() {
        {
            std::lock_guard lock(Mutex);
            Lost = true;
        }
    }

    void ServeSends(const std::vector<pollfd>& polled) {
        const auto now = TClock::now();
        for (std::size_t i = 0; i < Sends.size(); ++i) {
            RSend& send = Sends[i];
            if (polled.size() > i + 2 && polled[i + 2].revents != 0) {
                const std::size_t piece =
                    std::min<std::size_t>(send.Bytes->size() - send.Done, 1u << 16);
                const ssize_t written =
                    piece == 0 ? 0 : ::write(send.Fd.Value, send.Bytes->data() + send.Done, piece);
                if (written > 0) {
                    send.Done += static_cast<std::size_t>(written);
                    send.Deadline = now + SendStallLimit;
                } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                    // The reader went away; the SIGPIPE that came with it is blocked in this
                    // thread and taken here.
                    if (errno == EPIPE) {
                        sigset_t pipe;
                        sigemptyset(&pipe);
                        sigaddset(&pipe, SIGPIPE);
                        const timespec none{0, 0};
                        ::sigtimedwait(&pipe, nullptr, &none);
                    }
                    send.Done = send.Bytes->size();
                    send.Deadline = now;
                }
            }
        }
        std::erase_if(Sends, [&](const RSend& send) {
            return send.Done >= send.Bytes->size() || send.Deadline <= now;
        });
    }

    void Run() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!Stop) {
            while (wl_display_prepare_read(Display) != 0)
                if (wl_display_dispatch_pending(Display) < 0)
                    return MarkLost();
            const bool pending = wl_display_flush(Display) < 0 && errno == EAGAIN;
            std::vector<pollfd> polled{{wl_display_get_fd(Display),
                                        static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0},
                                       {Wake.Value, POLLIN, 0}};
            auto deadline = TClock::time_point::max();
            for (const RSend& send : Sends) {
                polled.push_back({send.Fd.Value, POLLOUT, 0});
                deadline = std::min(deadline, send.Deadline);
            }
            int timeout = -1;
            if (!Sends.empty())
                timeout = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now())
                           .count()));
            if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) {
                wl_display_cancel_read(Display);
                return MarkLost();
            }
            if (polled[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                if (wl_display_read_events(Display) < 0)
                    return MarkLost();
            } else {
                wl_display_cancel_read(Display);
            }
            if (wl_display_dispatch_pending(Display) < 0)
                return MarkLost();
            if (polled[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(Wake.Value, &count, sizeof count);
            }
            ServeSends(polled);
        }
    }

    // --- the GUI thread ---

    // The bytes of one format of the selection; nothing when the selection does not offer it.
    // With serial (the snapshot thread), the read is given up with ESnapshotAbandoned as soon
    // as a newer selection than that one is announced.
    std::optional<std::string> Receive(std::string_view format,
                                       std::chrono::milliseconds answerTimeout,
                                       const std::uint64_t* serial = nullptr) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw WrenCore::Exception(u"Cannot read the clipboard: no pipe (" +
                                      WrenCore::U16(std::strerror(errno)) + u")");
        RFd readEnd(ends[0]);
        RFd writeEnd(ends[1]);
        RReadLimits limits;
        {
            std::lock_guard lock(Mutex);
            CheckAlive();
            limits = Limits;
            if (serial && (*serial != SelectionSerial || Stop))
                throw ESnapshotAbandoned{};
            if (!Selection || std::find(SelectionFormats.begin(), SelectionFormats.end(), format) ==
                                  SelectionFormats.end())
                return std::nullopt;
            const std::string name(format);
            wl_proxy_marshal_flags(Selection, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr,
                                   wl_proxy_get_version(Selection), 0, name.c_str(),
                                   writeEnd.Value);
            Flush();
        }
        // The owner has its own copy of the write end now: the pipe ends when it closes that.
        writeEnd.Reset();
        std::string bytes;
        char buffer[1 << 16];
        // Each piece of the answer gets answerTimeout, and the whole the read's time limit.
        // Giving up closes the pipe: the owner's write fails, and it goes on.
        const auto until = TClock::now() + limits.Time;
        auto deadline = TClock::now() + answerTimeout;
        for (;;) {
            pollfd wait[2]{{readEnd.Value, POLLIN, 0}, {SnapWake.Value, POLLIN, 0}};
            const auto now = TClock::now();
            if (now >= until)
                throw EClipboardReadLimit::TooSlow(limits);
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, until) - now)
                    .count();
            const int ready =
                ::poll(wait, serial ? 2 : 1, static_cast<int>(std::max<std::int64_t>(left, 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0 && TClock::now() >= until)
                throw EClipboardReadLimit::TooSlow(limits);
            if (ready == 0)
                throw EClipboardException(u"the clipboard owner did not answer within " +
                                          WrenCore::U16(std::to_string(answerTimeout.count())) +
                                          u" ms");
            if (serial && (wait[1].revents & POLLIN)) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t drained =
                    ::read(SnapWake.Value, &count, sizeof count);
                std::lock_guard lock(Mutex);
                if (*serial != SelectionSerial || Stop)
                    throw ESnapshotAbandoned{};
            }
            if (!(wait[0].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            deadline = TClock::now() + answerTimeout;
            const ssize_t got = ::read(readEnd.Value, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw EClipboardException(u"reading the clipboard failed (" +
                                          WrenCore::U16(std::strerror(errno)) + u")");
            if (got == 0)
                return bytes;
            if (bytes.size() + static_cast<std::size_t>(got) > limits.Size)
                throw EClipboardReadLimit::TooLarge(limits);
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // With ifSerial, nothing happens unless that selection is still the announced one.
    void SetSelection(std::shared_ptr<const TContent> content,
                      std::optional<std::uint32_t> ifSerial = std::nullopt) {
        std::lock_guard lock(Mutex);
        CheckAlive();
        if (ifSerial && (*ifSerial != static_cast<std::uint32_t>(SelectionSerial) || !Selection))
            return;
        if (!content && Selection)
            ++OwnClears;
        wl_proxy* source = nullptr;
        if (content) {
            source = wl_proxy_marshal_flags(
                Manager, ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, Interfaces.Source,
                wl_proxy_get_version(Manager), 0, nullptr);
            wl_proxy_add_listener(
                source,
                reinterpret_cast<void (**)(void)>(const_cast<RSourceListener*>(&SourceListener)),
                this);
            for (const auto& [format, bytes] : *content)
                wl_proxy_marshal_flags(source, ZWLR_DATA_CONTROL_SOURCE_V1_OFFER, nullptr,
                                       wl_proxy_get_version(source), 0, format.c_str());
            Sources.emplace(source, std::move(content));
        }
        wl_proxy_marshal_flags(Device, ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr,
                               wl_proxy_get_version(Device), 0, source);
        Flush();
    }

    // --- the snapshot thread ---

    void RunSnapshots() {
        while (!Stop) {
            std::optional<RChange> change;
            bool newer = false;
            {
                std::lock_guard lock(Mutex);
                if (!Changes.empty()) {
                    change = std::move(Changes.front());
                    Changes.pop_front();
                    // A start's request behind it replaces no selection.
                    newer = std::any_of(Changes.begin(), Changes.end(),
                                        [](const RChange& next) { return !next.AtStart; });
                }
            }
            if (!change) {
                WaitAndDrain(SnapWake.Value, std::chrono::minutes(1));
                continue;
            }
            RClipboardSnapshot snapshot = TakeSnapshot(*change, newer);
            {
                // Nobody takes what would pile up once the last handler is gone.
                std::lock_guard lock(Mutex);
                if (!SnapshotsActive)
                    continue;
                Snapshots.Push(std::move(snapshot));
            }
            Notify();
        }
    }

    RClipboardSnapshot TakeSnapshot(const RChange& Change, bool Newer) {
        using TKind = RClipboardSnapshot::TKind;
        RClipboardSnapshot snapshot;
        if (Change.AtStart) {
            // No change of owner: the hand-over rule has nothing to learn from it.
            if (Change.Cleared)
                snapshot.Kind = TKind::NoText;
            else if (Change.Own)
                snapshot.Kind = TKind::OwnContents;
            else if (Newer)
                snapshot.Kind = TKind::Missed;
            else
                snapshot = Read(Change);
            snapshot.AtStart = true;
        } else if (Change.Cleared) {
            // The owner went away and took its contents with it, unless this program emptied the
            // clipboard: a copy of the same text after that is a new copy.
            if (Change.OwnClear)
                HandOver.Forget();
            else
                HandOver.OwnerGone(Change.TimeMs);
            snapshot.Kind = TKind::NoText;
        } else if (Change.Own) {
            // Our own contents are read on the interface thread, from what it wrote.
            HandOver.Forget();
            snapshot.Kind = TKind::OwnContents;
        } else if (Newer) {
            HandOver.Forget();
            snapshot.Kind = TKind::Missed;
        } else {
            snapshot = Read(Change);
            if (snapshot.Kind != TKind::Text)
                HandOver.Forget();
            else if (HandOver.Taken(Change.TimeMs, snapshot.Text))
                snapshot.Kind = TKind::HandOver;
        }
        snapshot.Owner = static_cast<std::uint32_t>(Change.Serial);
        snapshot.Timestamp = Change.TimeMs;
        return snapshot;
    }

    // The text of a selection by the retry schedule of the program's clipboard reads; a newer
    // selection ends it.
    RClipboardSnapshot Read(const RChange& Change) {
        using TKind = RClipboardSnapshot::TKind;
        const auto start = TClock::now();
        TRetrySchedule schedule;
        RClipboardSnapshot failed;
        failed.Kind = TKind::Failed;
        RClipboardSnapshot missed;
        missed.Kind = TKind::Missed;
        for (;;) {
            RClipboardSnapshot snapshot;
            try {
                // Each try gives the owner as long to answer as the wait that would follow it.
                ReadOnce(Change, schedule.Delay(), snapshot);
                // An owner whose selection was replaced may close the pipe without sending
                // anything, and that can come before the compositor's word of the newer
                // selection: an empty text is taken once that word had time to come.
                if (snapshot.Kind == TKind::Text && snapshot.Text.empty())
                    WaitAndDrain(SnapWake.Value, FirstRetryDelay);
                std::lock_guard lock(Mutex);
                return Change.Serial == SelectionSerial ? snapshot : missed;
            } catch (const ESnapshotAbandoned&) {
                return missed;
            } catch (const EClipboardException& error) {
                failed.Reason = error.Message();
            } catch (const WrenCore::Exception& error) {
                // Past a read limit, or the compositor is gone: no try would do better.
                failed.Reason = error.Message();
                return failed;
            }
            // The wait between tries ends early when a newer selection arrives.
            if (WaitAndDrain(SnapWake.Value, schedule.Delay())) {
                std::lock_guard lock(Mutex);
                if (Stop || Change.Serial != SelectionSerial)
                    return missed;
            }
            if (!schedule.Next(
                    std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start)))
                return failed;
        }
    }

    void ReadOnce(const RChange& Change, std::chrono::milliseconds Timeout,
                  RClipboardSnapshot& Snapshot) {
        Snapshot.Formats = Change.Formats;
        if (!FormatsHoldText(Snapshot.Formats)) {
            Snapshot.Kind = RClipboardSnapshot::TKind::NoText;
            return;
        }
        for (const std::string& format : Snapshot.Formats)
            if (IsValueMarkFormat(format))
                if (auto data = Receive(format, Timeout, &Change.Serial))
                    Snapshot.MarkData[format] = std::move(*data);
        for (const char* format : TextFormatsByPreference) {
            if (std::find(Snapshot.Formats.begin(), Snapshot.Formats.end(), format) ==
                Snapshot.Formats.end())
                continue;
            auto bytes = Receive(format, Timeout, &Change.Serial);
            if (!bytes)
                throw EClipboardException(u"the clipboard changed while it was read");
            Snapshot.Text = ToProgramText(DecodeClipboardText(format, *bytes));
            Snapshot.Kind = RClipboardSnapshot::TKind::Text;
            return;
        }
        // Text only in a form this program does not decode.
        Snapshot.Kind = RClipboardSnapshot::TKind::NoText;
    }
};

// ---------------------------------------------------------------------------------------------

namespace {

std::unique_ptr<TWaylandClipboard::RState> Setup(wl_display* display) {
    if (!display)
        return nullptr;
    auto state = std::make_unique<TWaylandClipboard::RState>();
    state->Display = display;
    wl_registry* registry = nullptr;
    const std::vector<RGlobal> globals = Globals(display, registry);
    state->Protocol = ChooseProtocol(globals);
    const RGlobal* seat = FindGlobal(globals, wl_seat_interface.name);
    if (state->Protocol == TDataControl::None || !seat) {
        wl_registry_destroy(registry);
        return nullptr;
    }
    state->Interfaces = state->Protocol == TDataControl::Wlr ? WlrInterfaces : ExtInterfaces;
    const RGlobal* manager = FindGlobal(globals, state->Interfaces.Manager->name);
    // Version 1 of either is all that is used: the primary selection stays out.
    state->Manager = static_cast<wl_proxy*>(
        wl_registry_bind(registry, manager->Name, state->Interfaces.Manager, 1));
    state->Seat =
        static_cast<wl_seat*>(wl_registry_bind(registry, seat->Name, &wl_seat_interface, 1));
    wl_registry_destroy(registry);
    state->Device = wl_proxy_marshal_flags(
        state->Manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, state->Interfaces.Device,
        wl_proxy_get_version(state->Manager), 0, nullptr, state->Seat);
    wl_proxy_add_listener(state->Device,
                          reinterpret_cast<void (**)(void)>(const_cast<RDeviceListener*>(
                              &TWaylandClipboard::RState::DeviceListener)),
                          state.get());
    // The selection present now arrives before the round trip ends, without a notification.
    if (wl_display_roundtrip(display) < 0 || state->Lost)
        return nullptr;
    state->Wake = RFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    state->SnapWake = RFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (state->Wake.Value < 0 || state->SnapWake.Value < 0)
        return nullptr;
    return state;
}

} // namespace

std::unique_ptr<TWaylandClipboard> TWaylandClipboard::Connect(const char* displayName) {
    auto state = Setup(wl_display_connect(displayName));
    if (!state)
        return nullptr;
    return std::unique_ptr<TWaylandClipboard>(new TWaylandClipboard(std::move(state)));
}

std::unique_ptr<TWaylandClipboard> TWaylandClipboard::ConnectToSocket(int fd) {
    wl_display* display = wl_display_connect_to_fd(fd);
    if (!display)
        ::close(fd);
    auto state = Setup(display);
    if (!state)
        return nullptr;
    return std::unique_ptr<TWaylandClipboard>(new TWaylandClipboard(std::move(state)));
}

TWaylandClipboard::TWaylandClipboard(std::unique_ptr<RState> state) : F(std::move(state)) {
    WREN_ASSERT(QCoreApplication::instance() != nullptr, "Platform.ClipboardWayland",
                u"TWaylandClipboard needs an application object for its notifications");
    F->MainThread = std::make_unique<TMainThreadQueue>();
    F->Thread = std::thread([state = F.get()] { state->Run(); });
    F->SnapThread = std::thread([state = F.get()] { state->RunSnapshots(); });
}

TWaylandClipboard::~TWaylandClipboard() = default;

TDataControl TWaylandClipboard::Protocol() const {
    return F->Protocol;
}

bool TWaylandClipboard::HasOwner() {
    std::lock_guard lock(F->Mutex);
    F->CheckAlive();
    return F->Selection != nullptr;
}

std::vector<std::string> TWaylandClipboard::Formats(std::chrono::milliseconds) {
    std::lock_guard lock(F->Mutex);
    F->CheckAlive();
    if (!F->Selection)
        return {};
    return F->SelectionFormats;
}

std::optional<std::string> TWaylandClipboard::FormatData(std::string_view format,
                                                         std::chrono::milliseconds answerTimeout) {
    return F->Receive(format, answerTimeout);
}

bool TWaylandClipboard::HasText(std::chrono::milliseconds answerTimeout) {
    return FormatsHoldText(Formats(answerTimeout));
}

std::u16string TWaylandClipboard::ReadText(std::chrono::milliseconds answerTimeout) {
    const std::vector<std::string> formats = Formats(answerTimeout);
    for (const char* format : TextFormatsByPreference) {
        if (std::find(formats.begin(), formats.end(), format) == formats.end())
            continue;
        auto bytes = F->Receive(format, answerTimeout);
        if (!bytes)
            throw EClipboardException(u"the clipboard changed while it was read");
        return ToProgramText(DecodeClipboardText(format, *bytes));
    }
    return {};
}

void TWaylandClipboard::WriteText(std::u16string_view text) {
    WriteFormats(TextFormats(text));
}

void TWaylandClipboard::WriteFormats(std::vector<std::pair<std::string, std::string>> formats) {
    F->SetSelection(std::make_shared<const RState::TContent>(std::move(formats)));
}

void TWaylandClipboard::Empty() {
    F->SetSelection(nullptr);
}

TChangeHandlerId TWaylandClipboard::AddChangeHandler(std::function<void()> handler) {
    const TChangeHandlerId id = F->Handlers.Add(std::move(handler));
    std::lock_guard lock(F->Mutex);
    F->SnapshotsActive = true;
    return id;
}

void TWaylandClipboard::RemoveChangeHandler(TChangeHandlerId id) {
    F->Handlers.Remove(id);
    if (F->Handlers.Count() > 0)
        return;
    // Nobody takes what would pile up meanwhile.
    std::lock_guard lock(F->Mutex);
    F->SnapshotsActive = false;
    F->Changes.clear();
    F->Snapshots.Clear();
}

bool TWaylandClipboard::RequestStartSnapshot() {
    {
        std::lock_guard lock(F->Mutex);
        if (F->Lost || !F->SnapshotsActive)
            return false;
        // In line behind the selections announced so far, and read as any of them.
        RState::RChange change;
        change.AtStart = true;
        change.Serial = F->SelectionSerial;
        change.TimeMs = MonotonicMs();
        if (!F->Selection) {
            change.Cleared = true;
        } else {
            change.Own = F->IsOwnOffer(F->SelectionFormats);
            change.Formats = F->SelectionFormats;
        }
        F->Changes.push_back(std::move(change));
    }
    F->WakeSnapshots();
    return true;
}

bool TWaylandClipboard::TakesSnapshots() const {
    // Without a compositor every read fails alike; reading now says why.
    std::lock_guard lock(F->Mutex);
    return !F->Lost;
}

std::vector<RClipboardSnapshot> TWaylandClipboard::TakeSnapshots() {
    std::vector<RClipboardSnapshot> snapshots = F->Snapshots.TakeAll();
    std::lock_guard lock(F->Mutex);
    for (RClipboardSnapshot& snapshot : snapshots) {
        if (snapshot.Kind != RClipboardSnapshot::TKind::OwnContents)
            continue;
        // Our source answers from what it holds; once another program took over, that is gone.
        const bool held =
            F->Selection && snapshot.Owner == static_cast<std::uint32_t>(F->SelectionSerial);
        snapshot.Kind =
            held ? RClipboardSnapshot::TKind::ReadNow : RClipboardSnapshot::TKind::Missed;
    }
    return snapshots;
}

void TWaylandClipboard::SetReadLimits(const RReadLimits& Limits) {
    std::lock_guard lock(F->Mutex);
    F->Limits = Limits;
}

void TWaylandClipboard::EmptyIfStillHeld(const RClipboardSnapshot& Snapshot) {
    if (Snapshot.Owner == 0) {
        Empty();
        return;
    }
    // Data-control has no emptying on condition: the check and the request are as close as the
    // connection allows.
    F->SetSelection(nullptr, Snapshot.Owner);
}

} // namespace WrenPlatform
