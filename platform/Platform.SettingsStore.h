// A small store of named string values grouped under key paths, kept per user: what the program
// would keep in the registry of the current user.
#pragma once

#include "Platform.ServiceSlot.h"

#include <optional>
#include <string>

namespace WrenPlatform {

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    // Writes value as name under keyPath ("HKEY_CURRENT_USER\Software\Maker\App"; '\' separates
    // the levels, empty levels do not count, letters compare without regard to case), creating
    // the key when missing. False, with nothing written, when the key cannot be opened: a key
    // path with control characters, or a store that cannot be created or opened. A failure while
    // writing raises WrenCore::EFileError and leaves the stored values as they were.
    virtual bool WriteString(const std::u16string& keyPath, const std::u16string& name,
                             const std::u16string& value) = 0;

    // The value, or nothing when the key or the value is missing. Never creates anything.
    virtual std::optional<std::u16string> ReadString(const std::u16string& keyPath,
                                                     const std::u16string& name) = 0;
};

// The store in use: the file of TFileSettingsStore::DefaultFilePath unless a test installed
// another.
TServiceSlot<ISettingsStore>& SettingsStoreService();

} // namespace WrenPlatform
