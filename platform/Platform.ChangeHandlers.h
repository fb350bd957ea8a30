// A list of parameterless handlers, each known by an id, that may be added and removed even
// from inside a running handler.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace WrenPlatform {

using TChangeHandlerId = std::uint64_t;

class TChangeHandlers {
public:
    TChangeHandlerId Add(std::function<void()> handler);
    void Remove(TChangeHandlerId id) { FHandlers.erase(id); }
    std::size_t Count() const { return FHandlers.size(); }
    // Runs the handlers present now, in the order they were added; one removed meanwhile is
    // skipped.
    void Notify();

private:
    std::map<TChangeHandlerId, std::function<void()>> FHandlers;
    TChangeHandlerId FNext = 1;
};

} // namespace WrenPlatform
