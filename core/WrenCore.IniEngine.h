// The INI engine: one shared, file-backed document per INI file in the process.
//
// Every INI object opened on the same file shares one store, so a value written through one object
// is read back at once through any other. Reads first look whether the file changed on disk
// (another process wrote it) and then reload it, keeping this process's unwritten changes on top.
// Writes collect in memory until Flush, which rewrites the file through a crash-safe replace
// (temporary file, fsync, rename): the file is always either the old or the new one, never a torn
// mix.
//
// Damaged files load to something usable: anything that is not a valid line is kept and ignored.
// A file that cannot be read at all (a folder, no permission, larger than MaxIniFileSize) reads as
// empty, and Flush refuses to replace it, so that nothing unread is ever overwritten.
#pragma once

#include "WrenCore.Errors.h"
#include "WrenCore.IniDocument.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace WrenCore {

// A write to an INI file failed. The message is "Unable to write to " + the file name; Reason()
// tells why, as far as the system said.
class EIniFileException : public Exception {
public:
    EIniFileException(std::u16string message, std::u16string reason)
        : Exception(std::move(message)), FReason(std::move(reason)) {}
    const std::u16string& Reason() const noexcept { return FReason; }

private:
    std::u16string FReason;
};

// Larger files are not INI files of this program; they are treated as unreadable.
inline constexpr off_t MaxIniFileSize = 64 * 1024 * 1024;

class TIniStore {
public:
    // The store of FileName, shared with every other user of the same file in this process.
    static std::shared_ptr<TIniStore> Open(const std::u16string& FileName);

    TIniStore(const TIniStore&) = delete;
    TIniStore& operator=(const TIniStore&) = delete;

    const std::u16string& FileName() const { return FFileName; }

    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key);
    bool SectionExists(std::u16string_view section);
    std::vector<std::u16string> Keys(std::u16string_view section);
    std::vector<std::u16string> Sections();

    // Each change is checked against the file first (unreadable, read-only, folder not writable)
    // and refused with EIniFileException when the file could not take it.
    void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    void DeleteKey(std::u16string_view section, std::u16string_view key);
    void EraseSection(std::u16string_view section);

    bool HasPendingWrites();
    // Writes the pending changes to the file; raises EIniFileException when it cannot. The changes
    // stay pending after a failure, so a later Flush tries again.
    void Flush();

private:
    explicit TIniStore(std::u16string fileName);

    struct Signature {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNs = 0, changedNs = 0;
        bool operator==(const Signature&) const = default;
    };
    struct Change {
        enum Kind { Set, Delete, Erase } kind;
        std::u16string section, key, value;
    };

    static Signature Probe(const std::string& path, int& error);
    void RefreshLocked();
    void CheckWritableLocked();
    void LoadLocked();
    void Apply(const Change& change);
    void Record(Change change);

    std::mutex FLock;
    const std::u16string FFileName;
    const std::string FSystemPath;
    TIniDocument FDoc;
    Signature FLoadedSignature;
    bool FLoaded = false;
    std::optional<std::u16string> FUnreadable; // why the existing file could not be read
    std::vector<Change> FPending;
};

} // namespace WrenCore
