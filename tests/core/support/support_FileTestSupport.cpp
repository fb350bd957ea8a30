/*
 * Implements the file helpers with direct POSIX and std::filesystem calls, so tests can inspect
 * files without the code under test. TempFolder clears immutable flags through SetImmutable before
 * it removes its tree, and RunInChild forks, pipes the body's string result back and reports a
 * crash or a nonzero exit as a "FAIL:" text.
 */
#include "FileTestSupport.h"

#include "WrenCore.Encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace FileTestSupport {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "snipcase-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // The trailing '/' lets operator/ build a child path by plain concatenation.
    FPath = pattern + "/";
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The remove_all below cannot delete an immutable entry, so every flag is cleared first;
    // iteration errors are ignored so that teardown goes on.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symbolic links are skipped because open would follow them and change the target's flags.
        if (!it->is_symlink())
            SetImmutable(it->path().string(), false);
    }
    // The folder itself may be immutable too, which would keep its entries from being removed.
    SetImmutable(FPath, false);
    std::filesystem::remove_all(FPath, ignored);
}

std::u16string TempFolder::Path16() const {
    return WrenCore::U16(FPath);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    // symlink_status makes a dangling symbolic link count as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string ListNames(const std::string& folder) {
    std::vector<std::string> names;
    // Without an error_code this throws when the folder cannot be listed.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

bool SetImmutable(const std::string& path, bool immutable) {
    // O_NONBLOCK keeps the open from blocking on a FIFO or device node.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        const int wanted = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // When the flag already has the wanted state no set is attempted, so clearing a flag that
        // was never set succeeds even without privileges.
        done = wanted == flags || ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
    }
    close(fd);
    return done;
}

std::string RunInChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0)
        return "FAIL: pipe";
    const pid_t child = fork();
    if (child < 0)
        return "FAIL: fork";
    if (child == 0) {
        close(channel[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("FAIL: exception: ") + e.what();
        } catch (...) {
            result = "FAIL: unknown exception";
        }
        // Loops because write may send only part of the result at a time.
        size_t sent = 0;
        while (sent < result.size()) {
            const ssize_t n = write(channel[1], result.data() + sent, result.size() - sent);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        // _exit skips atexit handlers and static destructors, which belong to the parent's copy of
        // the process state.
        _exit(0);
    }
    // The parent closes its write end, so read returns 0 once the child's end is closed.
    close(channel[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        result.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    // Retries on EINTR so that a signal does not leave the status unread.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal death or nonzero exit becomes a FAIL text that carries whatever the child had sent,
    // e.g. "FAIL: child died (status 6) after: ".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "FAIL: child died (status " + std::to_string(status) + ") after: " + result;
    return result;
}

} // namespace FileTestSupport
