/*
 * Tests that read the fixed version record from an executable and the strings built from it. The
 * main test reads /proc/self/exe, so the test binary itself must carry a record. It then checks
 * that the full, short and " v" forms agree with the record's fields.
 */
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenVcl.Common.ExeVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace WrenVcl;

TEST(ExeVersionTest, TheRunningExecutableCarriesItsVersionRecord) {
    RFixedFileInfo info{};
    ASSERT_TRUE(GetVersionInfoFile(u"/proc/self/exe", info));
    // The header fields must equal these fixed constants, and FileType must be 1.
    EXPECT_EQ(info.Signature, 0xFEEF04BDu);
    EXPECT_EQ(info.StrucVersion, 0x00010000u);
    EXPECT_EQ(info.ProductVersionMS, info.FileVersionMS);
    EXPECT_EQ(info.FileType, 1u);

    const std::string full = WrenCore::U8(GetVersionInfo(true));
    const std::string shortForm = WrenCore::U8(GetVersionInfo(false));
    EXPECT_TRUE(std::regex_match(full, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << full;
    EXPECT_EQ(full.rfind(shortForm + ".", 0), 0u);
    // The short form is the high and low halves of FileVersionMS plus the high half of
    // FileVersionLS. For example, MS 0x00020003 with LS 0x00040000 gives "2.3.4", and the full
    // form then starts with "2.3.4.".
    EXPECT_EQ(std::to_string(info.FileVersionMS >> 16) + "." +
                  std::to_string(info.FileVersionMS & 0xFFFF) + "." +
                  std::to_string(info.FileVersionLS >> 16),
              shortForm);
    EXPECT_EQ(GetVersionInfoV(), u" v" + GetVersionInfo(false));
    EXPECT_EQ(GetVersionInfoMajor(), info.FileVersionMS >> 16);
    EXPECT_EQ(GetVersionInfoMinor(), info.FileVersionMS & 0xFFFF);
}

TEST(ExeVersionTest, AFileWithoutRecordGivesFalseAndLeavesTheRecordAlone) {
    char pattern[] = "/tmp/snipcase-exever-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    std::ofstream(folder / "plain.txt") << "no version here";
    RFixedFileInfo info{};
    // The record is filled with a non-zero byte, so any partial write during a failed read shows
    // up in the comparison below.
    std::memset(&info, 0x5A, sizeof info);
    const RFixedFileInfo before = info;
    EXPECT_FALSE(GetVersionInfoFile((folder / "plain.txt").u16string(), info));
    EXPECT_FALSE(GetVersionInfoFile((folder / "missing").u16string(), info));
    EXPECT_EQ(info, before);
    fs::remove_all(folder);
}

// An empty name is not a plain failure: it throws EArgumentException with this exact message.
TEST(ExeVersionTest, AnEmptyFileNameRaises) {
    RFixedFileInfo info{};
    try {
        GetVersionInfoFile(u"", info);
        ADD_FAILURE() << "no exception";
    } catch (const WrenCore::EArgumentException& error) {
        EXPECT_EQ(error.Message(), u"GetVersionInfoFile: FileName parameter cannot be empty");
    }
}

} // namespace
