// A private temporary folder per test, removed with everything in it when the test ends.
#pragma once

#include "WrenCore.Encoding.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// Each object owns a fresh folder made by mkdtemp, and only that object removes it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wren-log-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in the buffer in place, so the pattern string becomes the
        // real path.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FRoot = pattern;
    }
    ~TempFolder() {
        // Errors are swallowed so that the destructor never throws during stack unwinding.
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
    }
    // Copying is deleted so that two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Native(const std::string& name) const { return (FRoot / name).string(); }
    std::u16string Path(const std::string& name) const { return WrenCore::U16(Native(name)); }
    // The folder itself, with a trailing delimiter.
    std::u16string Folder() const { return WrenCore::U16(FRoot.string() + "/"); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Native(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Native(name), std::ios::binary);
        // A file that cannot be opened reads as an empty string, not as an error.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(FRoot / name); }

private:
    std::filesystem::path FRoot;
};
