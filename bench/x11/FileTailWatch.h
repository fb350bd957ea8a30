// Waits for a file to end with a given text, woken by inotify on the file's folder as soon as the
// file is written or renamed into place (the program saves through a temporary file and a
// rename), with a fine poll as a safety net.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace SnipcaseBench {

class FileTailWatch {
public:
    explicit FileTailWatch(std::filesystem::path file);
    ~FileTailWatch();
    FileTailWatch(const FileTailWatch&) = delete;
    FileTailWatch& operator=(const FileTailWatch&) = delete;

    // The moment the file was seen ending with Tail; none when the time ran out first.
    std::optional<std::chrono::steady_clock::time_point>
    WaitForTail(const std::string& tail, std::chrono::milliseconds timeout);

    bool EndsWith(const std::string& tail) const;

private:
    std::filesystem::path FFile;
    int FInotify = -1;
};

} // namespace SnipcaseBench
