#include "Platform.VersionRecord.h"

#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace WrenPlatform {

namespace {

// Only little-endian ELF files carry the record as this program writes it.
constexpr unsigned char ElfClass32 = 1, ElfClass64 = 2, ElfDataLittle = 1;
constexpr std::uint32_t SectionTypeNoBits = 8;
constexpr std::uint16_t ExtendedSectionIndex = 0xFFFF;
constexpr std::size_t MaxSections = 1u << 20; // far beyond any real file; bounds the work

class TFile {
public:
    explicit TFile(const std::string& path)
        : FFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
        struct stat info {};
        // Only regular files: a pipe or a device could block or never end.
        if (FFd >= 0 && fstat(FFd, &info) == 0 && S_ISREG(info.st_mode))
            FSize = std::uint64_t(info.st_size);
    }
    ~TFile() {
        if (FFd >= 0)
            close(FFd);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool Usable() const { return FFd >= 0 && FSize > 0; }

    // Reads exactly count bytes at offset; false when they are not all in the file.
    bool Read(std::uint64_t offset, void* buffer, std::size_t count) const {
        if (offset > FSize || count > FSize - offset)
            return false;
        auto* out = static_cast<char*>(buffer);
        while (count > 0) {
            const ssize_t got = pread(FFd, out, count, off_t(offset));
            if (got <= 0)
                return false;
            out += got;
            offset += std::uint64_t(got);
            count -= std::size_t(got);
        }
        return true;
    }

private:
    int FFd;
    std::uint64_t FSize = 0;
};

std::uint64_t Le(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

struct RSection {
    std::uint32_t Name;
    std::uint32_t Type;
    std::uint64_t Offset;
    std::uint64_t Size;
    std::uint32_t Link;
};

class TElfReader {
public:
    explicit TElfReader(const TFile& file) : FFile(file) {}

    bool ReadHeader() {
        unsigned char h[64];
        if (!FFile.Read(0, h, 16) ||
            std::memcmp(h,
                        "\x7f"
                        "ELF",
                        4) != 0 ||
            h[5] != ElfDataLittle)
            return false;
        F64 = h[4] == ElfClass64;
        if (!F64 && h[4] != ElfClass32)
            return false;
        if (!FFile.Read(0, h, F64 ? 64 : 52))
            return false;
        FTableOffset = F64 ? Le(h + 40, 8) : Le(h + 32, 4);
        FEntrySize = std::uint32_t(Le(h + (F64 ? 58 : 46), 2));
        FCount = Le(h + (F64 ? 60 : 48), 2);
        FNamesIndex = Le(h + (F64 ? 62 : 50), 2);
        if (FTableOffset == 0 || FEntrySize < (F64 ? 64u : 40u))
            return false;
        // Many sections: the real count and name table index are kept in section 0.
        if (FCount == 0 || FNamesIndex == ExtendedSectionIndex) {
            RSection first{};
            if (!Section(0, first))
                return false;
            if (FCount == 0)
                FCount = first.Size;
            if (FNamesIndex == ExtendedSectionIndex)
                FNamesIndex = first.Link;
        }
        return FCount > 0 && FCount <= MaxSections && FNamesIndex < FCount;
    }

    bool Section(std::uint64_t index, RSection& section) const {
        unsigned char e[64];
        const std::size_t size = F64 ? 64 : 40;
        if (!FFile.Read(FTableOffset + index * FEntrySize, e, size))
            return false;
        section.Name = std::uint32_t(Le(e, 4));
        section.Type = std::uint32_t(Le(e + 4, 4));
        section.Offset = F64 ? Le(e + 24, 8) : Le(e + 16, 4);
        section.Size = F64 ? Le(e + 32, 8) : Le(e + 20, 4);
        section.Link = std::uint32_t(Le(e + (F64 ? 40 : 24), 4));
        return true;
    }

    std::uint64_t Count() const { return FCount; }
    std::uint64_t NamesIndex() const { return FNamesIndex; }

private:
    const TFile& FFile;
    bool F64 = false;
    std::uint64_t FTableOffset = 0;
    std::uint32_t FEntrySize = 0;
    std::uint64_t FCount = 0;
    std::uint64_t FNamesIndex = 0;
};

bool NameIs(const TFile& file, const RSection& names, std::uint32_t offset,
            std::string_view wanted) {
    if (offset >= names.Size || wanted.size() + 1 > names.Size - offset)
        return false;
    std::vector<char> name(wanted.size() + 1);
    return file.Read(names.Offset + offset, name.data(), name.size()) &&
           std::string_view(name.data(), wanted.size()) == wanted && name.back() == '\0';
}

} // namespace

std::optional<RFixedFileInfo> ReadVersionRecord(const std::string& path) {
    const TFile file(path);
    if (!file.Usable())
        return std::nullopt;
    TElfReader elf(file);
    RSection names{};
    if (!elf.ReadHeader() || !elf.Section(elf.NamesIndex(), names) ||
        names.Type == SectionTypeNoBits)
        return std::nullopt;
    for (std::uint64_t i = 0; i < elf.Count(); ++i) {
        RSection section{};
        if (!elf.Section(i, section))
            return std::nullopt;
        if (!NameIs(file, names, section.Name, VersionSectionName))
            continue;
        unsigned char bytes[sizeof(RFixedFileInfo)];
        if (section.Type == SectionTypeNoBits || section.Size != sizeof bytes ||
            !file.Read(section.Offset, bytes, sizeof bytes))
            return std::nullopt;
        std::uint32_t words[13];
        for (int w = 0; w < 13; ++w)
            words[w] = std::uint32_t(Le(bytes + 4 * w, 4));
        if (words[0] != FixedFileInfoSignature)
            return std::nullopt;
        RFixedFileInfo info{};
        std::memcpy(&info, words, sizeof info);
        return info;
    }
    return std::nullopt;
}

} // namespace WrenPlatform
