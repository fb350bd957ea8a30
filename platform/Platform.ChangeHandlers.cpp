#include "Platform.ChangeHandlers.h"

#include <vector>

namespace WrenPlatform {

TChangeHandlerId TChangeHandlers::Add(std::function<void()> handler) {
    const TChangeHandlerId id = FNext++;
    FHandlers.emplace(id, std::move(handler));
    return id;
}

void TChangeHandlers::Notify() {
    std::vector<TChangeHandlerId> ids;
    for (const auto& entry : FHandlers)
        ids.push_back(entry.first);
    for (TChangeHandlerId id : ids)
        if (auto found = FHandlers.find(id); found != FHandlers.end()) {
            // A copy, so that the handler may remove itself while it runs.
            const std::function<void()> handler = found->second;
            handler();
        }
}

} // namespace WrenPlatform
