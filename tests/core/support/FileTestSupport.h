// Test helpers for code that touches the file system: a private temporary folder and raw byte
// access that does not go through the code under test.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace FileTestSupport {

// A fresh folder under the system's temporary folder, removed with everything in it (immutable
// flags included) when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing '/'.
    const std::string& Path() const { return FPath; }
    std::u16string Path16() const;
    std::string operator/(std::string_view name) const { return FPath + std::string(name); }

private:
    std::string FPath;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);
// Names in folder (not "." and ".."), sorted.
std::string ListNames(const std::string& folder);

// Sets or clears the immutable attribute (chattr +i); false when the file system or the
// process's privileges do not allow it.
bool SetImmutable(const std::string& path, bool immutable);

// Runs body in a forked child process and returns what it returned, or "FAIL: ..." when it threw
// or died. For tests that change process-wide state (limits, signals, mount namespaces).
std::string RunInChild(const std::function<std::string()>& body);

} // namespace FileTestSupport
