// The pads the whole-program benchmarks start from and the lines they copy: lines of 80
// characters that no other line of a run repeats, so the duplicate test never leaves one out.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace SnipcaseBench {

inline constexpr int kLineLength = 80;

inline std::string MakeLine(const char* head, int number) {
    char start[32];
    std::snprintf(start, sizeof start, "%s %07d ", head, number);
    std::string line = start;
    for (int k = 0; static_cast<int>(line.size()) < kLineLength; ++k)
        line += static_cast<char>('a' + (number * 7 + k) % 26);
    return line;
}

// Writes a category file of Lines such lines, as the program saves them.
inline void WritePad(const std::filesystem::path& file, int lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * (kLineLength + 2));
    for (int i = 0; i < lines; ++i)
        text += MakeLine("line", i) + "\r\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace SnipcaseBench
