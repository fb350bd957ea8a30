/*
 * Embeds the build's version in an ELF section of its own as a 13-word fixed record, and reads
 * such records back through the platform's record reader. The version text and numbers are read
 * each time from the running executable's file through /proc/self/exe, not from the build
 * constants. So they report what the file on disk carries, and "N/A" or 0 when it carries no
 * record.
 */
#include "WrenVcl.Common.ExeVersion.h"

#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"

#include <optional>

#if !defined(SNIPCASE_VERSION_MAJOR) || !defined(SNIPCASE_VERSION_MINOR) ||                        \
    !defined(SNIPCASE_VERSION_PATCH) || !defined(SNIPCASE_VERSION_BUILD)
#error "The build must define SNIPCASE_VERSION_MAJOR, _MINOR, _PATCH and _BUILD"
#endif

namespace WrenVcl {

namespace {

// Each part must fit in 16 bits or it spills into its neighbour. Major 2 and minor 5 give
// 0x00020005.
constexpr std::uint32_t VersionMS = (SNIPCASE_VERSION_MAJOR << 16) | SNIPCASE_VERSION_MINOR;
// Packed the same way: patch 1 and build 12 give 0x0001000C.
constexpr std::uint32_t VersionLS = (SNIPCASE_VERSION_PATCH << 16) | SNIPCASE_VERSION_BUILD;
#ifdef NDEBUG
constexpr std::uint32_t FileFlags = 0;
#else
constexpr std::uint32_t FileFlags = 1; // a debug build
#endif

// The record as other tools expect it: little-endian words (this program builds for
// little-endian machines only; the reader refuses other ELF files).
[[gnu::used, gnu::section(".snipcase_version")]] const std::uint32_t EmbeddedVersionRecord[13] = {
    WrenPlatform::FixedFileInfoSignature,
    WrenPlatform::FixedFileInfoStrucVersion,
    VersionMS,
    VersionLS,
    VersionMS, // product version: the same
    VersionLS,
    0x3F, // flags mask
    FileFlags,
    0, // operating system: none of the codes the record defines
    WrenPlatform::FixedFileInfoTypeApp,
    0, // subtype
    0, // date
    0,
};

std::optional<RFixedFileInfo> RunningExecutableRecord() {
    RFixedFileInfo info{};
    // Returns nothing when the record cannot be read, so every caller falls back to "N/A" or 0.
    if (GetVersionInfoFile(u"/proc/self/exe", info))
        return info;
    return std::nullopt;
}

std::u16string Number(std::uint32_t value) {
    std::u16string text;
    // The text holds decimal digits only, so widening each char is enough.
    for (const char c : std::to_string(value))
        text += char16_t(c);
    return text;
}

} // namespace

bool GetVersionInfoFile(std::u16string_view FileName, RFixedFileInfo& FixedInfo) {
    // This check runs before any path conversion or file access.
    if (FileName.empty())
        throw WrenCore::EArgumentException(
            u"GetVersionInfoFile: FileName parameter cannot be empty");
    const auto path = WrenCore::ToSystemPath(FileName);
    if (!path)
        return false;
    const auto record = WrenPlatform::ReadVersionRecord(*path);
    if (!record)
        return false;
    // FixedInfo is assigned only here, so every false return leaves it untouched.
    FixedInfo = *record;
    return true;
}

std::u16string GetVersionInfo(bool ShowBuildNo) {
    const auto record = RunningExecutableRecord();
    if (!record)
        return u"N/A";
    std::u16string text = Number(record->FileVersionMS >> 16);
    text += u'.';
    text += Number(record->FileVersionMS & 0xFFFF);
    text += u'.';
    text += Number(record->FileVersionLS >> 16);
    if (ShowBuildNo) {
        text += u'.';
        text += Number(record->FileVersionLS & 0xFFFF);
    }
    return text;
}

std::u16string GetVersionInfoV() {
    // Gives " vN/A" when there is no record.
    return u" v" + GetVersionInfo(false);
}

std::uint16_t GetVersionInfoMajor() {
    const auto record = RunningExecutableRecord();
    // A missing record gives the same 0 as a real major version of 0.
    return record ? std::uint16_t(record->FileVersionMS >> 16) : 0;
}

std::uint16_t GetVersionInfoMinor() {
    const auto record = RunningExecutableRecord();
    return record ? std::uint16_t(record->FileVersionMS & 0xFFFF) : 0;
}

} // namespace WrenVcl
