#include "Platform.ClipboardText.h"

#include <gtest/gtest.h>

using namespace WrenPlatform;

// A copied text in the program's form: cut at the first NUL, every LF without its CR mended.
// A text given away comes out the same, and keeps its buffer when it needed no change.
TEST(ClipboardText, ProgramFormCutsAtNulAndMendsLoneLineFeeds) {
    struct RCase {
        std::u16string Copied;
        std::u16string Program;
    };
    const RCase cases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"a\r\nb\r\n", u"a\r\nb\r\n"},
        {u"a\nb\n", u"a\r\nb\r\n"},
        {u"\n", u"\r\n"},
        {u"\n\n", u"\r\n\r\n"},
        {u"a\r\n\nb", u"a\r\n\r\nb"},
        {u"a\rb", u"a\rb"},
        {std::u16string(u"ab\0c\nd", 6), u"ab"},
        {std::u16string(u"\0a", 2), u""},
    };
    for (const RCase& c : cases) {
        EXPECT_EQ(ToProgramText(std::u16string_view(c.Copied)), c.Program);
        std::u16string given = c.Copied + std::u16string(40, u'x');
        const char16_t* buffer = given.data();
        const bool unchanged = c.Copied == c.Program;
        const std::u16string program = ToProgramText(std::move(given));
        EXPECT_EQ(program.substr(0, c.Program.size()), c.Program);
        if (unchanged) {
            EXPECT_EQ(program.data(), buffer);
        }
    }
}
