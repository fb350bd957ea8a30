// Arbitrary bytes as an INI file: every section, key and value is read in each typed form, and the
// parsed document must survive an edit and a write/read round trip unchanged.
#include "WrenCore.Encoding.h"
#include "WrenCore.INIFile.h"
#include "WrenCore.IniDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace WrenCore;

namespace {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz_ini_read-XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        return std::string(pattern);
    }();
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        abort();
    if (size && fwrite(data, 1, size, file) != size)
        abort();
    fclose(file);
}

// Each read looks at the file first, so the typed reads stop after a few hundred keys; the
// document checks below cover every key.
void ReadEverything(TIniFileEx& ini) {
    int budget = 200;
    for (const std::u16string& section : ini.ReadSections()) {
        if (!ini.SectionExists(section))
            abort();
        for (const std::u16string& key : ini.ReadSection(section)) {
            if (--budget < 0)
                return;
            if (!ini.ValueExists(section, key))
                abort();
            if (ini.ReadString(section, key, u"").size() > TIniFileEx::MaxValueLength)
                abort();
            ini.ReadInteger(section, key, 0);
            if (const int ranged = ini.ReadInteger(section, key, 3, -5, 5);
                ranged < -5 || ranged > 5)
                abort();
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0.0);
            if (const double ranged = ini.ReadFloat(section, key, 0.5, 0.0, 1.0);
                !(ranged >= 0.0 && ranged <= 1.0))
                abort();
            ini.ReadDate(section, key, 0.0);
        }
    }
    ini.Read(u"k", 0);
    ini.Read(u"k", u"");
    ini.ReadFont(u"Pad");
}

// Parsing what was serialized gives the same sections, keys and values.
void CheckRoundTrip(const TIniDocument& doc) {
    const TIniDocument again = TIniDocument::Parse(doc.Serialize());
    if (again.Sections() != doc.Sections())
        abort();
    for (const std::u16string& section : doc.Sections()) {
        const auto keys = doc.Keys(section);
        if (again.Keys(section) != keys)
            abort();
        for (const std::u16string& key : keys)
            if (again.Value(section, key) != doc.Value(section, key))
                abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchFolder() + "/input.ini";
    WriteFile(path, data, size);
    {
        TIniFileEx ini(u"S", Utf8ToUtf16(path));
        // Nearly every input is full of damaged values: their warnings are checked, not printed.
        ini.SetBadValueSink([](const std::u16string& Message) {
            if (Message.find(u"; the default is kept.") == std::u16string::npos)
                abort();
        });
        ReadEverything(ini);
    }

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TIniDocument doc = TIniDocument::Parse(bytes);
    const bool utf16 =
        doc.Encoding() == TIniEncoding::Utf16LE || doc.Encoding() == TIniEncoding::Utf16BE;
    if (!utf16) // UTF-16 input may hold unpaired surrogates, which are not written back as such
        CheckRoundTrip(doc);
    // An edit with a value made of the input's ASCII bytes reads back exactly.
    std::u16string value;
    for (size_t i = 0; i < size && i < 64; ++i)
        value.push_back(static_cast<char16_t>(data[i] & 0x7F));
    doc.SetValue(u"Fuzz Section", u"FuzzKey", value);
    std::u16string expected = value;
    for (char16_t& c : expected)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    if (TIniDocument::Parse(doc.Serialize()).Value(u"fuzz section", u"fuzzkey") != expected)
        abort();
    if (!utf16)
        CheckRoundTrip(doc);
    unlink(path.c_str());
    return 0;
}
