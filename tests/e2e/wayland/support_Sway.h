// The fixture of the Wayland end-to-end tests: the built program under a headless sway of the
// test's own, with a home, configuration, documents and runtime folder of its own, driven by the
// clients a user's Wayland desktop has (wl-copy, wtype, swaymsg) and a password manager's copy
// made with the program's own data-control clipboard.
//
// sway refuses to run as root: under root it runs as nobody, in a runtime folder (0700) that
// belongs to nobody; the program and the clients reach its socket by its absolute path (root may
// enter the folder). The program gets a runtime folder of its own, so that its single-instance
// socket is private to the test.
//
// Everything started here is ended when the test ends, also when it fails. Every run of the
// program must end without a sanitizer report: its standard error is kept and checked.
#pragma once

#include "support_Process.h"
#include "support_Snipcase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace E2E {

// A headless sway of its own, as nobody.
class TSway {
public:
    // Throws std::runtime_error when it does not start.
    explicit TSway(const std::string& ScratchFolder);
    ~TSway();
    // The absolute path of its Wayland socket, and of its IPC socket.
    const std::string& Socket() const { return FSocket; }
    const std::string& IpcSocket() const { return FIpcSocket; }

private:
    std::unique_ptr<TChild> FServer;
    std::string FSocket;
    std::string FIpcSocket;
};

class TSwaySnipcaseTest : public TProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program's environment: the Wayland session without X11, nothing chosen for Qt.
    TEnvironment Environment() const override;
    // Puts Text on the clipboard with wl-copy, as a program copying it would.
    void Copy(const std::string& Text);
    // A sway command (swaymsg).
    void SwayCommand(const std::string& Command);
    // Gives the program's window the keyboard focus and types keys (wtype's arguments).
    void KeysToWindow(const std::vector<std::string>& Keys);

    // Starts the program and waits for its window; WaitFor, when given, must then come true.
    void StartProgram(const std::function<bool()>& WaitFor = {});
    void QuitProgram(TQuit How);

    std::unique_ptr<TSway> Sway;
};

} // namespace E2E
