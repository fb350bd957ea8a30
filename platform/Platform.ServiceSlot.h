// One replaceable instance of a platform service: the system's own by default, a fake in tests.
//
// The default is created on first use and lives until the process ends. A test installs its fake
// with TScopedService for the length of a scope; the slot never owns an installed service.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>

namespace WrenPlatform {

template <class TService> class TServiceSlot {
public:
    using TFactory = std::unique_ptr<TService> (*)();

    explicit TServiceSlot(TFactory factory) : FFactory(factory) {}

    TService& Get() {
        std::lock_guard lock(FMutex);
        if (FInstalled)
            return *FInstalled;
        if (!FDefault)
            FDefault = FFactory();
        return *FDefault;
    }

    // Installs service (nullptr goes back to the default) and returns what was installed before.
    TService* Install(TService* service) {
        std::lock_guard lock(FMutex);
        TService* previous = FInstalled;
        FInstalled = service;
        return previous;
    }

private:
    std::mutex FMutex;
    TFactory FFactory;
    std::unique_ptr<TService> FDefault;
    TService* FInstalled = nullptr;
};

template <class TService> class TScopedService {
public:
    TScopedService(TServiceSlot<TService>& slot, std::type_identity_t<TService>& service)
        : FSlot(slot), FPrevious(slot.Install(&service)) {}
    ~TScopedService() { FSlot.Install(FPrevious); }
    TScopedService(const TScopedService&) = delete;
    TScopedService& operator=(const TScopedService&) = delete;

private:
    TServiceSlot<TService>& FSlot;
    TService* FPrevious;
};

} // namespace WrenPlatform
