// The settings store as one file per user. Every change replaces the file whole: the new text is
// written to a temporary file beside it, flushed to the disk and renamed over the old one, so a
// crash leaves either the old or the new file, never a damaged one. Writers of several processes
// take turns through a lock file.
#pragma once

#include "Platform.SettingsStore.h"

namespace WrenPlatform {

class TFileSettingsStore : public ISettingsStore {
public:
    explicit TFileSettingsStore(std::string filePath);

    bool WriteString(const std::u16string& keyPath, const std::u16string& name,
                     const std::u16string& value) override;
    std::optional<std::u16string> ReadString(const std::u16string& keyPath,
                                             const std::u16string& name) override;

    const std::string& FilePath() const { return FFilePath; }

    // $XDG_CONFIG_HOME/Wren/Registry.ini, or ~/.config/Wren/Registry.ini when XDG_CONFIG_HOME is
    // unset or not absolute; empty when neither the variable nor a home folder is known.
    static std::string DefaultFilePath();

private:
    std::string FFilePath;
};

} // namespace WrenPlatform
