/*
 * Runs an in-process Wayland compositor for tests that offers only a seat and the ext-data-control
 * manager, so clients can own and read the selection. libwayland-server runs on a thread of its
 * own, and test calls reach it through Run: Run queues a closure, wakes the loop through an
 * eventfd and blocks until the closure has run, so compositor state is touched only on that
 * thread. The selection is either played by the compositor itself (Copy, with bytes per format or
 * a format left unanswered) or owned by a client's source, whose read requests are passed on to
 * it. Replacing the selection cancels the previous client source and offers the new one to every
 * device. Only one instance may exist, because protocol callbacks reach it through a static
 * pointer.
 */
#include "support_FakeCompositor.h"

#include "ext-data-control-v1-server-protocol.h"

#include <wayland-server.h>

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace WaylandTest {

namespace {

// Selections made by Copy fill Data and leave Source null; selections set by a client have Source
// set and an empty Data. A nullopt entry in Data is a format that is offered but never answered.
struct RSelection {
    std::vector<std::string> Formats;
    std::map<std::string, std::optional<std::string>> Data; // a program played by the compositor
    wl_resource* Source = nullptr;                          // or a client's source
};

// User data of a client source: the formats it has offered so far, copied into the selection when
// the source is set.
struct RSourceFormats {
    std::vector<std::string> Formats;
};

// Writes until every byte is out, retries after EINTR, and gives up without a word on any other
// failure, such as a reader that closed its end.
void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

// Of these fields, only Tasks is shared between threads, and TasksMutex guards it; Stop is set
// only by a task, so it too changes only on the compositor thread.
struct TFakeCompositor::RState {
    wl_display* Display = nullptr;
    wl_event_loop* Loop = nullptr;
    int Wake = -1;
    wl_event_source* WakeSource = nullptr;
    bool Stop = false;
    std::thread Thread;
    std::mutex TasksMutex;
    std::vector<std::function<void()>> Tasks;

    // Only the compositor's thread touches these.
    std::vector<wl_resource*> Devices;
    std::set<wl_resource*> Sources;
    std::shared_ptr<RSelection> Selection;
    std::vector<int> Silent; // requests the silent owners keep unanswered
    // How many cancelled events have been sent; CancelledSources reads it.
    int Cancelled = 0;

    // --- the selection ---

    void SendSelection(wl_resource* device) {
        // With no selection, devices are told the selection is null and get no offer.
        if (!Selection) {
            ext_data_control_device_v1_send_selection(device, nullptr);
            return;
        }
        // Each device gets an offer of its own; the offer holds a heap copy of the shared_ptr, so
        // it keeps answering from that selection even after the selection is replaced, and
        // DestroyOffer deletes the copy. The events go out in protocol order: data_offer, one
        // offer per format, then selection.
        wl_resource* offer =
            wl_resource_create(wl_resource_get_client(device), &ext_data_control_offer_v1_interface,
                               wl_resource_get_version(device), 0);
        wl_resource_set_implementation(offer, &OfferImplementation,
                                       new std::shared_ptr<RSelection>(Selection), DestroyOffer);
        ext_data_control_device_v1_send_data_offer(device, offer);
        for (const std::string& format : Selection->Formats)
            ext_data_control_offer_v1_send_offer(offer, format.c_str());
        ext_data_control_device_v1_send_selection(device, offer);
    }

    void SetSelection(std::shared_ptr<RSelection> selection) {
        // The old client source is cancelled only while its resource still exists and the new
        // selection does not come from the same source, so setting the same source again cancels
        // nothing.
        if (Selection && Selection->Source && Sources.contains(Selection->Source) &&
            (!selection || selection->Source != Selection->Source)) {
            ext_data_control_source_v1_send_cancelled(Selection->Source);
            ++Cancelled;
        }
        // Closing the held write ends lets readers still waiting on the old selection see end of
        // file.
        for (int fd : Silent)
            ::close(fd);
        Silent.clear();
        Selection = std::move(selection);
        for (wl_resource* device : Devices)
            SendSelection(device);
    }

    // A request for format from selection; fd is the reader's pipe, taken over.
    void Request(const std::shared_ptr<RSelection>& selection, const std::string& format, int fd) {
        // A request on a client's selection goes to that source while it exists; the compositor's
        // own fd is closed in either case.
        if (selection && selection->Source) {
            if (Sources.contains(selection->Source))
                ext_data_control_source_v1_send_send(selection->Source, format.c_str(), fd);
            ::close(fd);
            return;
        }
        // For a selection played by Copy: an unknown format closes the pipe at once, so the reader
        // sees end of file with no bytes; a nullopt format keeps the pipe open in Silent;
        // otherwise the bytes are written, then the pipe is closed.
        if (selection)
            if (auto found = selection->Data.find(format); found != selection->Data.end()) {
                if (!found->second) {
                    Silent.push_back(fd);
                    return;
                }
                WriteAll(fd, *found->second);
            }
        ::close(fd);
    }

    // --- offers ---

    static void OfferReceive(wl_client*, wl_resource* offer, const char* format, std::int32_t fd) {
        // The user data is the heap shared_ptr that SendSelection set on this offer.
        auto* selection =
            static_cast<std::shared_ptr<RSelection>*>(wl_resource_get_user_data(offer));
        Instance->Request(*selection, format, fd);
    }
    static void OfferDestroy(wl_client*, wl_resource* offer) { wl_resource_destroy(offer); }
    static void DestroyOffer(wl_resource* offer) {
        delete static_cast<std::shared_ptr<RSelection>*>(wl_resource_get_user_data(offer));
    }
    // The functions are listed in the protocol's request order, receive then destroy, since
    // libwayland calls them by position.
    static constexpr struct ext_data_control_offer_v1_interface OfferImplementation {
        OfferReceive, OfferDestroy
    };

    // --- sources ---

    static void SourceOffer(wl_client*, wl_resource* source, const char* format) {
        static_cast<RSourceFormats*>(wl_resource_get_user_data(source))
            ->Formats.emplace_back(format);
    }
    static void SourceDestroy(wl_client*, wl_resource* source) { wl_resource_destroy(source); }
    // Runs whether the client destroyed the source or disconnected. The source leaves Sources
    // first, so the SetSelection below sends no cancelled event to a resource that is being
    // destroyed.
    static void DestroySource(wl_resource* source) {
        Instance->Sources.erase(source);
        delete static_cast<RSourceFormats*>(wl_resource_get_user_data(source));
        // The owner went away: so does its selection.
        if (Instance->Selection && Instance->Selection->Source == source)
            Instance->SetSelection(nullptr);
    }
    static constexpr struct ext_data_control_source_v1_interface SourceImplementation {
        SourceOffer, SourceDestroy
    };

    // --- devices ---

    static void DeviceSetSelection(wl_client*, wl_resource*, wl_resource* source) {
        // A null source clears the selection. Otherwise the formats are copied now, so anything
        // the source offers after set_selection is not part of this selection.
        if (!source) {
            Instance->SetSelection(nullptr);
            return;
        }
        auto selection = std::make_shared<RSelection>();
        selection->Formats =
            static_cast<RSourceFormats*>(wl_resource_get_user_data(source))->Formats;
        selection->Source = source;
        Instance->SetSelection(std::move(selection));
    }
    static void DeviceDestroy(wl_client*, wl_resource* device) { wl_resource_destroy(device); }
    // The primary selection is not modelled; requests to set it are ignored.
    static void DeviceSetPrimarySelection(wl_client*, wl_resource*, wl_resource*) {}
    // With the device gone from Devices, SetSelection no longer sends it events.
    static void DestroyDevice(wl_resource* device) { std::erase(Instance->Devices, device); }
    static constexpr struct ext_data_control_device_v1_interface DeviceImplementation {
        DeviceSetSelection, DeviceDestroy, DeviceSetPrimarySelection
    };

    // --- the manager and the seat ---

    static void ManagerCreateSource(wl_client* client, wl_resource* manager, std::uint32_t id) {
        // Sources take the manager's version, and each one is tracked in Sources until
        // DestroySource removes it.
        wl_resource* source = wl_resource_create(client, &ext_data_control_source_v1_interface,
                                                 wl_resource_get_version(manager), id);
        wl_resource_set_implementation(source, &SourceImplementation, new RSourceFormats,
                                       DestroySource);
        Instance->Sources.insert(source);
    }
    static void ManagerGetDevice(wl_client* client, wl_resource* manager, std::uint32_t id,
                                 wl_resource*) {
        wl_resource* device = wl_resource_create(client, &ext_data_control_device_v1_interface,
                                                 wl_resource_get_version(manager), id);
        wl_resource_set_implementation(device, &DeviceImplementation, nullptr, DestroyDevice);
        Instance->Devices.push_back(device);
        // A new device learns the present selection at once.
        Instance->SendSelection(device);
    }
    static void ManagerDestroy(wl_client*, wl_resource* manager) { wl_resource_destroy(manager); }
    static constexpr struct ext_data_control_manager_v1_interface ManagerImplementation {
        ManagerCreateSource, ManagerGetDevice, ManagerDestroy
    };

    static void BindManager(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
        wl_resource* manager =
            wl_resource_create(client, &ext_data_control_manager_v1_interface, version, id);
        // The manager keeps no data, so it needs no destroy callback.
        wl_resource_set_implementation(manager, &ManagerImplementation, nullptr, nullptr);
    }
    static void BindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
        // The seat exists only so clients have a seat to name in get_data_device, which ignores
        // it.
        static const struct wl_seat_interface seatImplementation {};
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, version, id);
        wl_resource_set_implementation(seat, &seatImplementation, nullptr, nullptr);
    }

    // Reading resets the eventfd counter, so several Run calls made before the loop wakes are
    // served by one wake. The tasks are swapped out under the lock and run without it, so other
    // threads can queue more while they run.
    static int OnWake(int fd, std::uint32_t, void* data) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
        auto* self = static_cast<RState*>(data);
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(self->TasksMutex);
            tasks.swap(self->Tasks);
        }
        for (auto& task : tasks)
            task();
        return 0;
    }

    // The resource callbacks of libwayland-server carry no pointer to the compositor for the
    // requests of objects made by the protocol itself; there is one compositor at a time.
    static inline RState* Instance = nullptr;
};

TFakeCompositor::TFakeCompositor() : F(std::make_unique<RState>()) {
    // The check comes before Instance is set, so a second instance throws and leaves the first
    // one's pointer in place.
    if (RState::Instance)
        throw std::logic_error("one fake compositor at a time");
    RState::Instance = F.get();
    F->Display = wl_display_create();
    F->Loop = wl_display_get_event_loop(F->Display);
    // A non-blocking eventfd keeps OnWake's read from ever blocking the loop.
    F->Wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    F->WakeSource =
        wl_event_loop_add_fd(F->Loop, F->Wake, WL_EVENT_READABLE, RState::OnWake, F.get());
    wl_global_create(F->Display, &wl_seat_interface, 1, nullptr, RState::BindSeat);
    wl_global_create(F->Display, &ext_data_control_manager_v1_interface, 1, nullptr,
                     RState::BindManager);
    // Each round flushes queued events to clients, then waits with no timeout for a request or a
    // wake. Stop is seen after the dispatch that ran the stopping task, and one last flush
    // follows.
    F->Thread = std::thread([state = F.get()] {
        // The programs it plays meet readers that give up (closing their end) as real programs
        // do: the write fails, the program goes on.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!state->Stop) {
            wl_display_flush_clients(state->Display);
            wl_event_loop_dispatch(state->Loop, -1);
        }
        wl_display_flush_clients(state->Display);
    });
}

TFakeCompositor::~TFakeCompositor() {
    // Clients are destroyed on the compositor thread, because their destroy callbacks change state
    // that only that thread may touch. Instance is cleared only at the end, after the thread has
    // stopped.
    Run([this] {
        wl_display_destroy_clients(F->Display);
        F->Stop = true;
    });
    F->Thread.join();
    // Pipes still held by silent formats are closed once the thread has ended.
    for (int fd : F->Silent)
        ::close(fd);
    wl_event_source_remove(F->WakeSource);
    wl_display_destroy(F->Display);
    ::close(F->Wake);
    RState::Instance = nullptr;
}

// The task and the promise are captured by reference, which holds because Run waits for the task
// to finish. Calling Run from the compositor thread itself would wait forever, since only that
// thread runs the queue.
void TFakeCompositor::Run(std::function<void()> task) {
    std::promise<void> done;
    {
        std::lock_guard lock(F->TasksMutex);
        F->Tasks.push_back([&] {
            task();
            done.set_value();
        });
    }
    const std::uint64_t one = 1;
    // Adding 1 to the eventfd counter makes Wake readable, which wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(F->Wake, &one, sizeof one);
    done.get_future().wait();
}

int TFakeCompositor::Connect() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("socketpair");
    // One end of the socket pair becomes a client of the display; the caller owns the other end
    // and hands it to its Wayland client.
    Run([&] { wl_client_create(F->Display, ends[0]); });
    return ends[1];
}

void TFakeCompositor::DisconnectClients() {
    Run([this] { wl_display_destroy_clients(F->Display); });
}

// The formats are offered in the order given. If a format appears twice, it is offered twice and
// its bytes are the last ones given.
void TFakeCompositor::Copy(TFormats formats) {
    auto selection = std::make_shared<RSelection>();
    for (auto& [format, bytes] : formats) {
        selection->Formats.push_back(format);
        selection->Data[format] = std::move(bytes);
    }
    Run([&] { F->SetSelection(std::move(selection)); });
}

void TFakeCompositor::Clear() {
    Run([this] { F->SetSelection(nullptr); });
}

// nullopt means there is no selection; an empty vector is a selection with no formats.
std::optional<std::vector<std::string>> TFakeCompositor::SelectionFormats() {
    std::optional<std::vector<std::string>> formats;
    Run([&] {
        if (F->Selection)
            formats = F->Selection->Formats;
    });
    return formats;
}

// Reads the current selection the way a client would. It returns the bytes once the writer closes
// the pipe, an empty string for a format nobody has, and nullopt for a read error or for no end of
// file within timeout, as with a silent format.
std::optional<std::string> TFakeCompositor::Paste(const std::string& format,
                                                  std::chrono::milliseconds timeout) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // Request takes over the write end and closes it, passes it to the owning client, or keeps it
    // in Silent, so this side owns only the read end.
    Run([&] { F->Request(F->Selection, format, ends[1]); });
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{ends[0], POLLIN, 0};
        // The wait is worked out again each round, so several partial reads together still stay
        // within timeout.
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            ::close(ends[0]);
            return std::nullopt;
        }
        char buffer[1 << 16];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0) {
            ::close(ends[0]);
            if (got < 0)
                return std::nullopt;
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// The read end is closed before the request goes out, so whoever writes meets a reader that has
// hung up. On the compositor thread, where SIGPIPE is blocked, that write fails with EPIPE.
void TFakeCompositor::PasteAndHangUp(const std::string& format) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    ::close(ends[0]);
    Run([&] { F->Request(F->Selection, format, ends[1]); });
}

int TFakeCompositor::CancelledSources() {
    int cancelled = 0;
    Run([&] { cancelled = F->Cancelled; });
    return cancelled;
}

// Checks done until it holds or 20 seconds pass, checking once more after the deadline. Between
// checks it runs Qt events for up to 10 ms and sleeps 2 ms, so Qt client code on this thread keeps
// running.
bool WaitUntil(const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

} // namespace WaylandTest
