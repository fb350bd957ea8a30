// One string value of the per-user settings store, addressed as in the registry: a root key, a
// key path below it ('\' between the levels) and a value name. The store is a file under the XDG
// config folder (Platform.SettingsStoreFile.h); every root key is a part of the path there, so
// all of them belong to the current user.
#pragma once

#include <string>
#include <string_view>

namespace WrenVcl {

enum TRegRootKey {
    HKEY_CLASSES_ROOT,
    HKEY_CURRENT_USER,
    HKEY_LOCAL_MACHINE,
    HKEY_USERS,
    HKEY_CURRENT_CONFIG
};

// The root key's name as it stands at the start of stored key paths ("HKEY_CURRENT_USER").
std::u16string RootKeyName(TRegRootKey RootKey);

// Writes Value as ValueName of Key, creating the key when missing. False, with nothing written,
// when the key cannot be opened. A failure of the write itself raises EFileError. Every write is
// durable at once, so LazyWrite changes nothing.
bool RegWriteString(TRegRootKey RootKey, std::u16string_view Key, std::u16string_view ValueName,
                    std::u16string_view Value, bool LazyWrite = true);

// The value, or Default when the key or the value is missing. Creates nothing.
std::u16string RegReadString(TRegRootKey RootKey, std::u16string_view Key,
                             std::u16string_view ValueName, std::u16string_view Default);

} // namespace WrenVcl
