// What the core benchmarks share: one scratch folder for a run, and pads of the lines the
// whole-program benchmarks use (80 characters, no two alike), as the pad's model holds them.
#pragma once

#include "x11/PadLines.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace SnipcaseBench {

// One fresh folder for the whole run, removed at exit.
inline const std::filesystem::path& BenchFolder() {
    static const struct Folder {
        std::filesystem::path Path;
        Folder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "snipcase-bench-XXXXXX");
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("mkdtemp failed");
            Path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    } folder;
    return folder.Path;
}

// Line Number of a pad, in UTF-16 (the lines are ASCII).
inline std::u16string MakeLine16(int number) {
    const std::string line = MakeLine("line", number);
    return std::u16string(line.begin(), line.end());
}

// A pad of Lines such lines, each followed by CR LF.
inline std::u16string MakePad16(int lines) {
    std::u16string text;
    text.reserve(static_cast<std::size_t>(lines) * (kLineLength + 2));
    for (int i = 0; i < lines; ++i)
        text.append(MakeLine16(i)).append(u"\r\n");
    return text;
}

} // namespace SnipcaseBench
