// The fixed version record of executables, and the version text of the running program.
//
// Every executable that links this unit carries the program's version (the project version of
// the build) as a 52-byte fixed record in an ELF section of its own.
#pragma once

#include "Platform.VersionRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace WrenVcl {

using WrenPlatform::RFixedFileInfo;

// Reads the fixed version record of the file FileName into FixedInfo. False, with FixedInfo
// unchanged, for a file without one. Raises EArgumentException
// "GetVersionInfoFile: FileName parameter cannot be empty".
bool GetVersionInfoFile(std::u16string_view FileName, RFixedFileInfo& FixedInfo);

// The running executable's file version as "major.minor.release", with ".build" when
// ShowBuildNo; "N/A" when the executable has no version record.
std::u16string GetVersionInfo(bool ShowBuildNo);
// " v" followed by GetVersionInfo(false).
std::u16string GetVersionInfoV();
// The first and second number of the version; 0 without a version record.
std::uint16_t GetVersionInfoMajor();
std::uint16_t GetVersionInfoMinor();

} // namespace WrenVcl
