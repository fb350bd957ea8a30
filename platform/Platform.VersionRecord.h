// The fixed version record of an executable: thirteen little-endian 32-bit words, 52 bytes, kept
// in an ELF section of its own so that any copy of the file can be asked for its version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace WrenPlatform {

struct RFixedFileInfo {
    std::uint32_t Signature;
    std::uint32_t StrucVersion;
    std::uint32_t FileVersionMS; // major << 16 | minor
    std::uint32_t FileVersionLS; // release << 16 | build
    std::uint32_t ProductVersionMS;
    std::uint32_t ProductVersionLS;
    std::uint32_t FileFlagsMask;
    std::uint32_t FileFlags;
    std::uint32_t FileOS;
    std::uint32_t FileType;
    std::uint32_t FileSubtype;
    std::uint32_t FileDateMS;
    std::uint32_t FileDateLS;
    bool operator==(const RFixedFileInfo&) const = default;
};
static_assert(sizeof(RFixedFileInfo) == 52);

inline constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
inline constexpr std::uint32_t FixedFileInfoStrucVersion = 0x00010000;
inline constexpr std::uint32_t FixedFileInfoTypeApp = 1;
inline constexpr char VersionSectionName[] = ".snipcase_version";

// The record of the ELF file at path (UTF-8): the section VersionSectionName, exactly 52 bytes,
// beginning with the signature. Nothing for a file without it, a file that is not ELF, a damaged
// file, or one that cannot be read.
std::optional<RFixedFileInfo> ReadVersionRecord(const std::string& path);

} // namespace WrenPlatform
