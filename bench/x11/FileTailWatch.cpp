/*
 * Watches the file's parent folder through a non-blocking inotify descriptor, but decides
 * completion only by reading the file's last bytes, never by the event contents. WaitForTail
 * alternates an EndsWith check with a poll on inotify capped at PollMs, then drains all pending
 * events so the next poll waits for new ones.
 */
#include "FileTailWatch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SnipcaseBench {

namespace {

// The interval of the safety-net poll.
constexpr int PollMs = 5;

} // namespace

FileTailWatch::FileTailWatch(std::filesystem::path file) : FFile(std::move(file)) {
    FInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FInotify < 0)
        throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(errno));
    // The folder is watched, not the file: a file replaced by rename gets a new inode, which a
    // watch on the old one would not follow.
    if (inotify_add_watch(FInotify, FFile.parent_path().c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY) < 0) {
        close(FInotify);
        throw std::runtime_error("cannot watch " + FFile.parent_path().string());
    }
}

FileTailWatch::~FileTailWatch() {
    close(FInotify);
}

bool FileTailWatch::EndsWith(const std::string& tail) const {
    const int fd = open(FFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ends = false;
    // A file shorter than Tail cannot end with it; an empty Tail matches any file that can be
    // opened.
    if (fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(tail.size())) {
        std::string read(tail.size(), '\0');
        const off_t at = info.st_size - static_cast<off_t>(tail.size());
        // pread reads at the offset without moving a file position; a short read, as from a file
        // truncated meanwhile, counts as no match.
        ends = pread(fd, read.data(), read.size(), at) == static_cast<ssize_t>(read.size()) &&
               read == tail;
    }
    close(fd);
    return ends;
}

std::optional<std::chrono::steady_clock::time_point>
FileTailWatch::WaitForTail(const std::string& tail, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    char events[4096];
    for (;;) {
        if (EndsWith(tail))
            return Clock::now();
        if (Clock::now() >= deadline)
            return std::nullopt;
        pollfd entry{FInotify, POLLIN, 0};
        // The result is ignored: a wake by event and a wake by timeout both lead to the check at
        // the top of the loop.
        poll(&entry, 1, PollMs);
        // Reads until the non-blocking descriptor is empty, so old events do not make the next
        // poll return at once.
        while (read(FInotify, events, sizeof events) > 0) {
        }
    }
}

} // namespace SnipcaseBench
