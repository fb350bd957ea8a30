// The union merge of a file and a sync tool's conflict copy of it: nothing either side holds is
// lost, the file's own lines never move, and what is shared is kept once.
#include "WrenCore.Encoding.h"
#include "WrenCore.TextFile.h"
#include "WrenCore.UnionMerge.h"

#include <gtest/gtest.h>

#include <string>

using namespace WrenCore;

namespace {

// "a b c" -> "a\r\nb\r\nc\r\n"; a name in brackets is a header line.
std::string Lines(std::string_view words) {
    std::string text;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string_view::npos)
            end = words.size();
        text.append(words.substr(start, end - start)).append("\r\n");
        start = end + 1;
    }
    return text;
}

// The file's bytes after the merge, as the caller writes them.
std::string Merged(const std::string& file, const std::string& copy) {
    const RUnionMerge merge = UnionMergeBytes(file, copy);
    // The same answer whether the texts are compared whole or from their first difference.
    const RUnionMerge byText = UnionMergeTexts(DecodeTextBytes(file), DecodeTextBytes(copy));
    EXPECT_EQ(merge.Replacement, byText.Replacement) << file << " | " << copy;
    EXPECT_EQ(merge.Added, byText.Added) << file << " | " << copy;
    if (merge.Replacement)
        return U8(*merge.Replacement);
    std::string_view body(file);
    if (body.starts_with("\xEF\xBB\xBF"))
        body.remove_prefix(3);
    return std::string(body) + U8(merge.Added);
}

} // namespace

TEST(UnionMerge, TheRuleByItsTableOfExpectedBytes) {
    struct RCase {
        const char* file;
        const char* copy;
        const char* merged;
    } const cases[] = {
        {"a b", "a c d", "a b c d"},
        {"a b c", "a c", "a b c"}, // a stale copy of what was merged already
        {"a x", "a x", "a x"},     // the same capture on both at the same moment
        {"[Main_category]", "a b", "a b"},
        {"a b", "[Main_category]", "a b"},
        {"a b c", "z b", "a b c z"},
        // The same with the header both files start with.
        {"[Main] a b", "[Main] a c d", "[Main] a b c d"},
        {"[Main]", "[Main] a b", "[Main] a b"},
        {"[Main] a b", "[Main]", "[Main] a b"},
        {"[Main] a b c", "[Main] z b", "[Main] a b c z"},
        // A header-only file of one machine and the history of the other: the history.
        {"[Main]", "[Other] a b", "[Other] a b"},
        // Lines both tails share are kept once, the copy's own ones in the copy's order.
        {"h a b c d", "h x b y d z", "h a b c d x y z"},
        {"h a a", "h a a a", "h a a a"}, // a duplicate line is a line
    };
    for (const RCase& c : cases)
        EXPECT_EQ(Merged(Lines(c.file), Lines(c.copy)), Lines(c.merged))
            << c.file << " | " << c.copy;
}

TEST(UnionMerge, AMarkOnOneSideOnlyIsNoDifference) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string file = Lines("[Main] caf\xC3\xA9 b");
    const std::string copy = Lines("[Main] caf\xC3\xA9 b c");
    EXPECT_EQ(U8(UnionMergeBytes(bom + file, copy).Added), "c\r\n");
    EXPECT_EQ(U8(UnionMergeBytes(file, bom + copy).Added), "c\r\n");
    EXPECT_FALSE(UnionMergeBytes(bom + file, file).Changes());
    EXPECT_FALSE(UnionMergeBytes(file, bom + file).Changes());
    // Windows-1252 on one side and UTF-8 on the other: the decoded texts are compared.
    EXPECT_EQ(U8(UnionMergeBytes("[Main]\r\ncaf\xE9\r\n", copy).Added), "b\r\nc\r\n");
}

TEST(UnionMerge, AFileWithoutAFinalLineBreakKeepsItsLastLineWhole) {
    struct RCase {
        const char* file;
        const char* copy;
        const char* added;
    } const cases[] = {
        {"a\r\nb", "a\r\nb\r\nc\r\n", "\r\nc"},
        {"a\r\nb", "a\r\nc", "\r\nc"},
        // A blank line added last is a line: a break follows it, or it would vanish.
        {"a\r\nb", "a\r\nb\r\n\r\n", "\r\n\r\n"},
        {"a\r\nb", "a\r\nb\r\nc\r\n\r\n", "\r\nc\r\n\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\nc", "c\r\n"},
        // The backup's form: every entry after a line break, none at the end.
        {"\r\none\r\ntwo", "\r\none\r\nthree", "\r\nthree"},
        // Lone LF and CR end lines too.
        {"a\nb\n", "a\r\nb\r\nc\r\n", "c\r\n"},
        {"a\rb", "a\rb\rc", "\r\nc"},
    };
    for (const RCase& c : cases) {
        EXPECT_EQ(U8(UnionMergeBytes(c.file, c.copy).Added), c.added) << c.file;
        EXPECT_EQ(U8(UnionMergeTexts(U16(c.file), U16(c.copy)).Added), c.added) << c.file;
    }
}

TEST(UnionMerge, LongTailsBeyondTheTableStillLoseNothing) {
    // Two tails of 5000 different lines each: too many cells for the table; every line of the
    // copy that the file lacks is still added, once.
    std::string file = "[Main]\r\n";
    std::string copy = "[Main]\r\n";
    for (int i = 0; i < 5000; ++i) {
        file += "f" + std::to_string(i) + "\r\n";
        copy += "c" + std::to_string(i) + "\r\n";
        if (i % 100 == 0)
            copy += "f" + std::to_string(i) + "\r\n";
    }
    const RUnionMerge merge = UnionMergeBytes(file, copy);
    EXPECT_EQ(merge.AddedLines, 5000u);
    EXPECT_TRUE(U8(merge.Added).starts_with("c0\r\nc1\r\n"));
    EXPECT_EQ(U8(merge.Added).find("f"), std::string::npos);
}

TEST(UnionMerge, HeaderOnlyAndNameLists) {
    EXPECT_TRUE(IsHeaderOnly(u""));
    EXPECT_TRUE(IsHeaderOnly(u"[Main category]\r\n"));
    EXPECT_TRUE(IsHeaderOnly(u"\r\n [Main category] \r\n\r\n"));
    EXPECT_FALSE(IsHeaderOnly(u"[Main category]\r\n[x]\r\n"));
    EXPECT_FALSE(IsHeaderOnly(u"[Main category]\r\na\r\n"));
    EXPECT_FALSE(IsHeaderOnly(u"a\r\n"));

    EXPECT_EQ(
        NamesMissingFrom(u"Main category\r\nWork\r\n", u" Work\r\nNew\r\n\r\nNew\r\nMain category"),
        std::vector<std::u16string>{u"New"});
    EXPECT_EQ(NamesMissingFrom(u"", u"b\r\na\r\n"), (std::vector<std::u16string>{u"b", u"a"}));
}
