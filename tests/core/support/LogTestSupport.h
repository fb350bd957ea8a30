// An observer that records what the log asks of it, and on which thread.
#pragma once

#include "WrenCore.LogRam.h"

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingObserver : public WrenCore::ILogObserver {
public:
    void Populate() override { Record("Populate"); }
    void PopUpWindow() override { Record("PopUpWindow"); }

    std::vector<std::string> Calls() const {
        std::lock_guard guard(FLock);
        return FCalls;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard guard(FLock);
        return FThreads;
    }
    // Runs inside every call, for tests that look at the log at that moment.
    std::function<void()> OnCall;

private:
    void Record(const char* call) {
        {
            std::lock_guard guard(FLock);
            FCalls.emplace_back(call);
            FThreads.push_back(std::this_thread::get_id());
        }
        if (OnCall)
            OnCall();
    }
    mutable std::mutex FLock;
    std::vector<std::string> FCalls;
    std::vector<std::thread::id> FThreads;
};
