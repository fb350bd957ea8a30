/*
 * Writes reach the in-memory document only when CanOpen is set and IsUsableKeyPath accepts the key
 * path. Reads skip both checks, so values written earlier stay readable after CanOpen is cleared.
 */
#include "Platform.SettingsStoreFake.h"

namespace WrenPlatform {

bool TFakeSettingsStore::WriteString(const std::u16string& keyPath, const std::u16string& name,
                                     const std::u16string& value) {
    if (!CanOpen || !IsUsableKeyPath(keyPath))
        return false;
    Document.Write(keyPath, name, value);
    return true;
}

std::optional<std::u16string> TFakeSettingsStore::ReadString(const std::u16string& keyPath,
                                                             const std::u16string& name) {
    return Document.Read(keyPath, name);
}

} // namespace WrenPlatform
