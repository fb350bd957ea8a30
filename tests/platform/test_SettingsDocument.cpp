/*
 * Tests the settings text format. QuoteValue and UnquoteValue carry any UTF-16 value through a
 * one-line quoted form and back. Key paths are normalized and checked before use.
 * TSettingsDocument finds values under bracketed key headers, ignoring case and stray backslashes,
 * and a write rewrites or adds only the lines it needs while every other byte stays as it was.
 */
#include "Platform.SettingsDocument.h"

#include <gtest/gtest.h>

namespace {

using namespace WrenPlatform;

TEST(SettingsDocumentTest, QuotingKeepsEveryTextExactly) {
    // The texts cover the empty string, quotes and backslashes, line breaks, control characters, a
    // NUL, unpaired surrogates and non-ASCII letters; the NUL is appended with char16_t(0) because
    // a literal would end there.
    const std::u16string texts[] = {
        u"",
        u"plain /home/user/Documents/",
        u"quote \" and backslash \\ and \\\" together",
        u"lines\r\nand\ttabs\nand lone\r",
        std::u16string(u"controls \x01\x1f\x7f and nul ") + char16_t(0) + u"!",
        u"unpaired \xD800 high, \xDC00 low, paired \U0001F600",
        u"Größe café 表",
    };
    for (const auto& text : texts) {
        const std::string quoted = QuoteValue(text);
        // A quoted value holds no raw line break, so it always fits on one document line.
        EXPECT_EQ(quoted.find('\n'), std::string::npos);
        EXPECT_EQ(quoted.find('\r'), std::string::npos);
        std::size_t end = 0;
        // The trailing "=rest" checks that unquoting stops at the closing quote: end must be the
        // index just past it, not the end of the input.
        const auto back = UnquoteValue(quoted + "=rest", end);
        ASSERT_TRUE(back.has_value()) << quoted;
        EXPECT_EQ(*back, text) << quoted;
        EXPECT_EQ(end, quoted.size());
    }
}

TEST(SettingsDocumentTest, BrokenQuotingIsRefused) {
    for (const char* text : {"", "no quote", "\"open", "\"bad \\q escape\"", "\"short \\u12\"",
                             "\"bad hex \\u12G4\"", "\"ends in backslash\\"}) {
        std::size_t end = 0;
        EXPECT_FALSE(UnquoteValue(text, end).has_value()) << text;
    }
}

TEST(SettingsDocumentTest, KeyPathsAreNormalized) {
    // Leading, trailing and doubled backslashes are dropped, so "\\Software\\\\Maker\\App\\"
    // becomes three parts joined by single backslashes.
    EXPECT_EQ(NormalizeKeyPath(u"\\Software\\\\Maker\\App\\"), u"Software\\Maker\\App");
    EXPECT_EQ(NormalizeKeyPath(u""), u"");
    // Brackets, '=' and blanks may appear in a key path; a line break or an unpaired surrogate
    // makes it unusable.
    EXPECT_TRUE(IsUsableKeyPath(u"HKEY_CURRENT_USER\\Software\\A [b] c=d"));
    EXPECT_FALSE(IsUsableKeyPath(u"Software\\line\nbreak"));
    EXPECT_FALSE(IsUsableKeyPath(u"Software\\\xD800"));
}

TEST(SettingsDocumentTest, ValuesAreFoundWithoutRegardToCaseOrExtraDelimiters) {
    TSettingsDocument document;
    EXPECT_TRUE(
        document.Write(u"HKEY_CURRENT_USER\\Software\\Maker\\App", u"Install path", u"/opt/"));
    EXPECT_TRUE(document.Write(u"HKEY_CURRENT_USER\\Software\\Maker\\App", u"", u"unnamed"));
    // Both the key path and the value name are matched without regard to case, and the path is
    // normalized before it is compared.
    EXPECT_EQ(document.Read(u"hkey_current_user\\\\SOFTWARE\\maker\\app\\", u"INSTALL PATH"),
              u"/opt/");
    EXPECT_EQ(document.Read(u"HKEY_CURRENT_USER\\Software\\Maker\\App", u""), u"unnamed");
    // A value belongs only to its own key: the parent key and the same path under another root
    // find nothing.
    EXPECT_FALSE(document.Read(u"HKEY_CURRENT_USER\\Software\\Maker", u"Install path"));
    EXPECT_FALSE(document.Read(u"HKEY_LOCAL_MACHINE\\Software\\Maker\\App", u"Install path"));
    EXPECT_FALSE(document.Read(u"HKEY_CURRENT_USER\\Software\\Maker\\App", u"Other"));
    // The unnamed value is written as '@', and a new document gets one header line followed by its
    // value lines, each ending in "\n".
    EXPECT_EQ(document.Bytes(), "[HKEY_CURRENT_USER\\Software\\Maker\\App]\n"
                                "\"Install path\"=\"/opt/\"\n"
                                "@=\"unnamed\"\n");
}

TEST(SettingsDocumentTest, WritingChangesOnlyItsLineAndKeepsEverythingElse) {
    const std::string original = "; written by hand\n"
                                 "[A\\B]\n"
                                 "\"x\"=\"1\"\n"
                                 "garbage \xff\xfe line\n"
                                 "\"y\" = \"2\"  \r\n"
                                 "\n"
                                 "[C]\n"
                                 "\"z\"=\"3\""; // no final line break
    // Loading keeps the bytes as given, including the unreadable line and the missing final line
    // break, until a write changes something.
    TSettingsDocument document(original);
    EXPECT_EQ(document.Bytes(), original);
    // Blanks around '=', trailing blanks and a CRLF ending still parse as a value line.
    EXPECT_EQ(document.Read(u"a\\b", u"Y"), u"2");
    // Write returns false when the value already holds that text, and then nothing is rewritten.
    EXPECT_FALSE(document.Write(u"A\\B", u"x", u"1")); // already so
    // The rewritten line takes the plain form "name"="value" with "\n" and drops the blanks and
    // the "\r" of the old line.
    EXPECT_TRUE(document.Write(u"A\\B", u"y", u"two"));
    // A new name goes after the last value line of its section, ahead of the blank line that
    // follows that section.
    EXPECT_TRUE(document.Write(u"A\\B", u"new", u"4"));
    // A missing section is added at the end: the last line first gets its line break, then come a
    // blank line, the header and the value.
    EXPECT_TRUE(document.Write(u"D", u"w", u"5"));
    EXPECT_EQ(document.Bytes(), "; written by hand\n"
                                "[A\\B]\n"
                                "\"x\"=\"1\"\n"
                                "garbage \xff\xfe line\n"
                                "\"y\"=\"two\"\n"
                                "\"new\"=\"4\"\n"
                                "\n"
                                "[C]\n"
                                "\"z\"=\"3\"\n"
                                "\n"
                                "[D]\n"
                                "\"w\"=\"5\"\n");
}

} // namespace
