/*
 * Maps registry-style settings onto the platform settings store. The root key's name and the key,
 * joined with a backslash, form the store path, and values are read and written as strings.
 */
#include "WrenVcl.Common.Registry.h"

#include "Platform.SettingsStore.h"

namespace WrenVcl {

namespace {

std::u16string KeyPath(TRegRootKey rootKey, std::u16string_view key) {
    return RootKeyName(rootKey) + u"\\" + std::u16string(key);
}

} // namespace

std::u16string RootKeyName(TRegRootKey RootKey) {
    switch (RootKey) {
    case HKEY_CLASSES_ROOT:
        return u"HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return u"HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return u"HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return u"HKEY_USERS";
    case HKEY_CURRENT_CONFIG:
        return u"HKEY_CURRENT_CONFIG";
    }
    // A root key outside the five listed falls back to the current-user name.
    return u"HKEY_CURRENT_USER";
}

bool RegWriteString(TRegRootKey RootKey, std::u16string_view Key, std::u16string_view ValueName,
                    std::u16string_view Value, bool /*LazyWrite*/) {
    // LazyWrite has no effect here; the store's own result is returned.
    return WrenPlatform::SettingsStoreService().Get().WriteString(
        KeyPath(RootKey, Key), std::u16string(ValueName), std::u16string(Value));
}

std::u16string RegReadString(TRegRootKey RootKey, std::u16string_view Key,
                             std::u16string_view ValueName, std::u16string_view Default) {
    const auto value = WrenPlatform::SettingsStoreService().Get().ReadString(
        KeyPath(RootKey, Key), std::u16string(ValueName));
    // A value the store does not hold gives Default.
    return value ? *value : std::u16string(Default);
}

} // namespace WrenVcl
