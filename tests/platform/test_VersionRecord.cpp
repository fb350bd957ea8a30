// The version record reader on ELF files made here: a minimal valid one and damaged variants.
#include "Platform.VersionRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace WrenPlatform;

using TBytes = std::vector<unsigned char>;

// Writes value little-endian into size bytes at offset at, and grows the buffer first if it is too
// short.
void PutLe(TBytes& bytes, std::size_t at, std::uint64_t value, int size) {
    if (bytes.size() < at + std::size_t(size))
        bytes.resize(at + std::size_t(size));
    for (int i = 0; i < size; ++i)
        bytes[at + std::size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The 13 words make up the 52-byte record; word 2, 0x00020003, is the one read back as
// FileVersionMS.
const std::uint32_t RecordWords[13] = {FixedFileInfoSignature,
                                       FixedFileInfoStrucVersion,
                                       0x00020003,
                                       0x00040005,
                                       0x00020003,
                                       0x00040005,
                                       0x3F,
                                       0,
                                       0,
                                       1,
                                       0,
                                       0,
                                       0};

// An ELF file with sections: null, .shstrtab, an unrelated one, and the record section.
struct RElfLayout {
    bool Is64 = true;
    std::string SectionName = VersionSectionName;
    std::uint32_t RecordType = 1; // PROGBITS
    // 52 bytes is the 13 words of the record; the reader accepts no other size.
    std::uint64_t RecordSize = 52;
    std::uint32_t Signature = FixedFileInfoSignature;
    bool ExtendedCount = false; // section count kept in section 0
};

// Lays out the header, the name table at headerSize, the record 3 bytes past the end of the names,
// and the section table 4 bytes after the record. In the names, ".shstrtab" starts at index 1,
// ".text" at 11 and the record's name at 17, which are the name offsets given to sections 1 to 3.
TBytes MakeElf(const RElfLayout& layout) {
    const bool is64 = layout.Is64;
    const std::size_t headerSize = is64 ? 64 : 52, entrySize = is64 ? 64 : 40;
    const std::string names = std::string("\0.shstrtab\0.text\0", 17) + layout.SectionName + '\0';
    const std::size_t namesAt = headerSize, recordAt = namesAt + names.size() + 3;
    const std::size_t tableAt = recordAt + 52 + 4;
    // The buffer starts zeroed, so every header and table field not written below is 0.
    TBytes bytes(tableAt + 4 * entrySize, 0);
    std::memcpy(bytes.data(),
                "\x7f"
                "ELF",
                4);
    // The ELF class byte is 2 for 64-bit and 1 for 32-bit; bytes[6] is the ELF identification
    // version.
    bytes[4] = is64 ? 2 : 1;
    bytes[5] = 1; // little-endian
    bytes[6] = 1;
    // These writes set the section table offset, the entry size, the section count and the index
    // of the name table (section 1).
    PutLe(bytes, is64 ? 40 : 32, tableAt, is64 ? 8 : 4);
    PutLe(bytes, is64 ? 58 : 46, entrySize, 2);
    // With the extended count, the header's section count is 0 and the real count of 4 sits in the
    // size field of section 0, as ELF allows.
    PutLe(bytes, is64 ? 60 : 48, layout.ExtendedCount ? 0 : 4, 2);
    PutLe(bytes, is64 ? 62 : 50, 1, 2);
    std::memcpy(bytes.data() + namesAt, names.data(), names.size());
    for (int w = 0; w < 13; ++w)
        PutLe(bytes, recordAt + std::size_t(4 * w), w == 0 ? layout.Signature : RecordWords[w], 4);
    // Writes one table entry: the name offset at 0, the type at 4, and the file offset and size at
    // 24 and 32 for 64-bit or 16 and 20 for 32-bit.
    const auto section = [&](int index, std::uint32_t name, std::uint32_t type,
                             std::uint64_t offset, std::uint64_t size) {
        const std::size_t at = tableAt + std::size_t(index) * entrySize;
        PutLe(bytes, at, name, 4);
        PutLe(bytes, at + 4, type, 4);
        PutLe(bytes, at + (is64 ? 24 : 16), offset, is64 ? 8 : 4);
        PutLe(bytes, at + (is64 ? 32 : 20), size, is64 ? 8 : 4);
    };
    section(0, 0, 0, 0, layout.ExtendedCount ? 4 : 0);
    // Type 3 marks a string table; section 2 is a 4-byte ".text" over the record's first bytes,
    // which the reader must pass over by name.
    section(1, 1, 3, namesAt, names.size());
    section(2, 11, 1, recordAt, 4);
    section(3, 17, layout.RecordType, recordAt, layout.RecordSize);
    return bytes;
}

class VersionRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/snipcase-version-XXXXXX";
        Folder = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // The ofstream is a temporary, so the file is flushed and closed at the end of that statement,
    // before ReadVersionRecord opens it.
    std::optional<RFixedFileInfo> Read(const TBytes& bytes) {
        const fs::path file = Folder / "file.bin";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return ReadVersionRecord(file.string());
    }
    fs::path Folder;
};

TEST_F(VersionRecordTest, FindsTheRecordInElfFilesOfBothClasses) {
    for (bool is64 : {true, false}) {
        for (bool extended : {false, true}) {
            RElfLayout layout;
            layout.Is64 = is64;
            layout.ExtendedCount = extended;
            const auto record = Read(MakeElf(layout));
            ASSERT_TRUE(record.has_value()) << is64 << extended;
            // The returned record must equal the 13 words byte for byte, for both ELF classes and
            // both ways of giving the section count.
            EXPECT_EQ(std::memcmp(&*record, RecordWords, 52), 0);
            EXPECT_EQ(record->FileVersionMS, 0x00020003u);
        }
    }
}

TEST_F(VersionRecordTest, FilesWithoutAProperRecordGiveNothing) {
    // Each case changes one field of an otherwise valid file: the name must match exactly, the
    // size must be exactly 52, the section must hold file bytes (type 8 holds none), and the
    // signature must match.
    const std::vector<std::pair<const char*, std::function<void(RElfLayout&)>>> cases = {
        {"other section name", [](RElfLayout& l) { l.SectionName = ".snipcase_versionx"; }},
        {"prefix of the name", [](RElfLayout& l) { l.SectionName = ".snipcase_versio"; }},
        {"51 bytes", [](RElfLayout& l) { l.RecordSize = 51; }},
        {"56 bytes", [](RElfLayout& l) { l.RecordSize = 56; }},
        {"huge size", [](RElfLayout& l) { l.RecordSize = ~0ull; }},
        {"no bits", [](RElfLayout& l) { l.RecordType = 8; }},
        {"wrong signature", [](RElfLayout& l) { l.Signature = 0xBD04EFFE; }},
    };
    for (const auto& [name, change] : cases) {
        RElfLayout layout;
        change(layout);
        EXPECT_FALSE(Read(MakeElf(layout)).has_value()) << name;
    }
    // Neither a short text file nor an empty file is an ELF file.
    EXPECT_FALSE(Read(TBytes{'t', 'e', 'x', 't'}).has_value());
    EXPECT_FALSE(Read(TBytes{}).has_value());
    EXPECT_FALSE(ReadVersionRecord((Folder / "missing").string()).has_value());
    EXPECT_FALSE(ReadVersionRecord(Folder.string()).has_value()); // a folder
    // This call must return at all, so reading stops at a bound of its own rather than at the end
    // of input.
    EXPECT_FALSE(ReadVersionRecord("/dev/zero").has_value());     // never ends
}

TEST_F(VersionRecordTest, DamagedFilesGiveNothingAndAreReadSafely) {
    const TBytes good = MakeElf({});
    // Cut anywhere: every piece either still holds the whole record or gives nothing.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const auto record = Read(TBytes(good.begin(), good.begin() + std::ptrdiff_t(size)));
        EXPECT_FALSE(record.has_value()) << size;
    }
    // Every single header and table byte overwritten with 0xFF: no crash, no read outside.
    for (std::size_t at = 0; at < good.size(); ++at) {
        TBytes damaged = good;
        damaged[at] = 0xFF;
        (void)Read(damaged);
    }
    TBytes bigEndian = good;
    // Byte 5 set to 2 marks the file as big-endian, which the reader refuses.
    bigEndian[5] = 2;
    EXPECT_FALSE(Read(bigEndian).has_value());
}

} // namespace
