// Feeds two arbitrary files to the union merge of a category file and a sync tool's conflict copy
// of it. The input is the file's length (two bytes, little-endian, taken modulo what follows),
// the file's bytes, then the copy's. No line of the copy is lost (unless the copy holds nothing
// but a header, which adds nothing), and the merge of the bytes gives what the merge of the
// decoded texts gives.
#include "WrenCore.Encoding.h"
#include "WrenCore.TextFile.h"
#include "WrenCore.UnionMerge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>

using namespace WrenCore;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

std::map<std::u16string, std::size_t> LineCounts(std::u16string_view text) {
    std::map<std::u16string, std::size_t> counts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        ++counts[std::u16string(text.substr(start, i - start))];
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        ++counts[std::u16string(text.substr(start))];
    return counts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t split =
        (std::size_t(data[0]) | std::size_t(data[1]) << 8) % (rest.size() + 1);
    const std::string_view file = rest.substr(0, split);
    const std::string_view copy = rest.substr(split);

    const RUnionMerge bytes = UnionMergeBytes(file, copy);
    const std::u16string fileText = DecodeTextBytes(file);
    const std::u16string copyText = DecodeTextBytes(copy);
    const RUnionMerge texts = UnionMergeTexts(fileText, copyText);
    Check(bytes.Replacement == texts.Replacement);
    Check(bytes.Added == texts.Added);

    if (IsHeaderOnly(copyText))
        return 0;
    const std::u16string merged = bytes.Replacement ? *bytes.Replacement : fileText + bytes.Added;
    const std::map<std::u16string, std::size_t> had = LineCounts(copyText);
    const std::map<std::u16string, std::size_t> has = LineCounts(merged);
    for (const auto& [line, count] : had) {
        const auto found = has.find(line);
        Check(found != has.end() && found->second >= count);
    }
    return 0;
}
