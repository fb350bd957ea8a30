// A compositor for the tests of the Wayland clipboard: libwayland-server on a thread of its own,
// offering a seat and ext_data_control_manager_v1 only (the newer data-control protocol that no
// compositor of the test machines offers). It keeps one selection for all clients, tells every
// data-control device of each change as compositors do (the client that made it included), and
// plays the other programs: it puts contents on the clipboard, with owners that answer, or never
// do, and reads the clients' contents as a program pasting them would.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace WaylandTest {

// A format and its bytes; nothing: the owner never answers a request for it.
using TFormats = std::vector<std::pair<std::string, std::optional<std::string>>>;

class TFakeCompositor {
public:
    TFakeCompositor();
    ~TFakeCompositor();
    TFakeCompositor(const TFakeCompositor&) = delete;
    TFakeCompositor& operator=(const TFakeCompositor&) = delete;

    // A new client's end of a connected socket.
    int Connect();
    // Drops every client connection, as a compositor that goes away.
    void DisconnectClients();

    // Another program copies: it becomes the selection's owner with these formats.
    void Copy(TFormats formats);
    // Nobody holds the clipboard any more.
    void Clear();
    // The formats of the current selection; nothing when there is none.
    std::optional<std::vector<std::string>> SelectionFormats();
    // Asks the selection's owner for a format and reads the answer to its end, as a program
    // pasting would. Nothing when the owner sends nothing within the time.
    std::optional<std::string> Paste(const std::string& format,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Asks the owner for a format and closes the pipe at once: a reader that gives up.
    void PasteAndHangUp(const std::string& format);
    // How many of the clients' own sources were cancelled so far.
    int CancelledSources();

    struct RState;

private:
    // Runs task on the compositor's thread and waits for it.
    void Run(std::function<void()> task);
    std::unique_ptr<RState> F;
};

// Runs the client's event loop (where clipboard notifications arrive) until done() or 20 s;
// returns done().
bool WaitUntil(const std::function<bool()>& done);

} // namespace WaylandTest
