/*
 * Tests TIniDocument through parse, edit and serialize. Untouched input must come back byte for
 * byte, lookups fold ASCII case and ignore blanks, and edits change only the lines they touch.
 * Values and names with line breaks, quotes or outer blanks must survive a write and a reread.
 * Each encoding with a byte-order mark, and plain UTF-8, is detected and kept on save, while
 * Windows-1252 input is written back as UTF-8. Damaged input must still parse into a document that
 * accepts new entries.
 */
#include "WrenCore.Encoding.h"
#include "WrenCore.IniDocument.h"

#include <gtest/gtest.h>

using namespace WrenCore;

namespace {

TEST(IniDocument, UntouchedFilesSerializeByteForByte) {
    // Covers CRLF and LF endings, both comment styles, a line without '=', a line before any
    // section, a repeated section, a BOM and empty input.
    const std::string files[] = {
        "; leading comment\r\n\r\n[Main]\r\nA = 1\r\n  B=two words  \r\n# hash comment\r\n",
        "[Unix]\nx=1\n\ny=\"quoted\"\n",
        "no section line\r\n[S]\r\ngarbage without equals\r\n[S]\r\nk=dup\r\n",
        "\xEF\xBB\xBF[Bom]\r\nk=v\r\n",
        "",
    };
    for (const std::string& bytes : files)
        EXPECT_EQ(TIniDocument::Parse(bytes).Serialize(), bytes);
}

// The first occurrence wins, both for keys within a section and for sections themselves. Entries
// of the second [MAIN] cannot be reached, and Keys and Sections list each name once, with its
// first spelling.
TEST(IniDocument, LookupIgnoresAsciiCaseAndBlanksAndTakesTheFirstDuplicate) {
    const TIniDocument doc =
        TIniDocument::Parse("[Main]\r\n Width = 640 \r\nwidth=1\r\n"
                            "[MAIN]\r\nHeight=480\r\n[\u00c9t\u00e9]\r\nk=v\r\n");
    EXPECT_EQ(doc.Value(u"main", u"WIDTH"), u"640");
    EXPECT_EQ(doc.Value(u" Main ", u" width"), u"640");
    EXPECT_EQ(doc.Value(u"main", u"Height"), std::nullopt); // in the second, shadowed section
    EXPECT_EQ(doc.Value(u"\u00c9t\u00e9", u"k"), u"v");
    EXPECT_EQ(doc.Value(u"\u00e9t\u00e9", u"k"), std::nullopt); // only ASCII letters fold
    EXPECT_EQ(doc.Keys(u"MAIN"), (std::vector<std::u16string>{u"Width"}));
    EXPECT_EQ(doc.Sections(), (std::vector<std::u16string>{u"Main", u"\u00c9t\u00e9"}));
    EXPECT_TRUE(doc.SectionExists(u"main"));
    EXPECT_FALSE(doc.SectionExists(u"Other"));
}

// A replaced value keeps its key's spelling and its line. A new key goes right after the section's
// last entry, so the blank line and comment before [B] stay in place.
TEST(IniDocument, EditsKeepOrderCommentsAndBlankLines) {
    TIniDocument doc = TIniDocument::Parse("; settings\r\n"
                                           "[A]\r\n"
                                           "one = 1\r\n"
                                           "; about two\r\n"
                                           "Two=2\r\n"
                                           "\r\n"
                                           "; the B section\r\n"
                                           "[B]\r\n"
                                           "x=y\r\n");
    doc.SetValue(u"a", u"TWO", u"22");  // replaced in place, the file's spelling kept
    doc.SetValue(u"A", u"three", u"3"); // after the last entry, before the blank line
    doc.SetValue(u"C", u"k", u"v");     // a new section at the end
    // An empty value is written as the key followed by '=' alone.
    doc.SetValue(u"B", u"z", u"");
    EXPECT_EQ(doc.Serialize(), "; settings\r\n"
                               "[A]\r\n"
                               "one = 1\r\n"
                               "; about two\r\n"
                               "Two=22\r\n"
                               "three=3\r\n"
                               "\r\n"
                               "; the B section\r\n"
                               "[B]\r\n"
                               "x=y\r\n"
                               "z=\r\n"
                               "[C]\r\n"
                               "k=v\r\n");
    doc.DeleteKey(u"a", u"one");
    // Erasing B removes its header and entries, but the comment above the header stays, as the
    // expected text shows.
    doc.EraseSection(u"b");
    EXPECT_EQ(doc.Serialize(), "; settings\r\n"
                               "[A]\r\n"
                               "; about two\r\n"
                               "Two=22\r\n"
                               "three=3\r\n"
                               "\r\n"
                               "; the B section\r\n"
                               "[C]\r\n"
                               "k=v\r\n");
}

// Section A has no entries, so the new key goes directly under the header, ahead of the comment.
TEST(IniDocument, NewKeyInASectionWithoutEntriesFollowsItsHeader) {
    TIniDocument doc = TIniDocument::Parse("[A]\n; only a comment\n[B]\n");
    doc.SetValue(u"A", u"k", u"v");
    EXPECT_EQ(doc.Serialize(), "[A]\nk=v\n; only a comment\n[B]\n");
}

// Each value must come back unchanged from the live document and again after serialize and parse.
// So the written form must keep outer blanks, quotes, '=', ';' and '[' intact.
TEST(IniDocument, ValuesRoundTripWithOuterBlanksAndQuotes) {
    const std::u16string values[] = {u"",         u"plain",   u"  padded  ", u"\"quoted\"",
                                     u"'single'", u"\"",      u"a=b=c",      u"; not a comment",
                                     u"[x]",      u"tab\tin", u"\t"};
    TIniDocument doc;
    for (const std::u16string& value : values) {
        doc.SetValue(u"S", u"k", value);
        EXPECT_EQ(doc.Value(u"S", u"k"), value) << U8(value);
    }
    for (const std::u16string& value : values) {
        doc.SetValue(u"S", u"k", value);
        EXPECT_EQ(TIniDocument::Parse(doc.Serialize()).Value(u"S", u"k"), value) << U8(value);
    }
    // Quotes written by other programs are taken off as the profile service does.
    EXPECT_EQ(TIniDocument::Parse("[S]\nk=\"x y\"\n").Value(u"S", u"k"), u"x y");
}

// Each CR or LF in a value, section name or key name becomes one blank, so CRLF gives two. The
// reread file has no [Evil] section.
TEST(IniDocument, LineBreaksCannotInjectEntriesOrSections) {
    TIniDocument doc;
    doc.SetValue(u"S", u"k", u"a\r\n[Evil]\r\nx=1\ny\rz");
    doc.SetValue(u"S\r\nT", u"key\nname", u"v");
    const TIniDocument reread = TIniDocument::Parse(doc.Serialize());
    EXPECT_EQ(reread.Value(u"S", u"k"), u"a  [Evil]  x=1 y z");
    EXPECT_EQ(reread.Sections(), (std::vector<std::u16string>{u"S", u"S  T"}));
    EXPECT_EQ(reread.Value(u"S  T", u"key name"), u"v");
}

// The same text, including a character outside the Basic Multilingual Plane, must decode alike in
// every byte form. It must serialize unchanged and keep its byte-order mark, or its lack of one,
// after an edit.
TEST(IniDocument, EncodingsAreDetectedAndKept) {
    const std::u16string text = u"[S]\r\nName=Caf\u00e9 \u20ac \U0001F600\r\n";
    struct Case {
        std::string bytes;
        TIniEncoding encoding;
        std::string prefix; // of the serialized form after an edit
    };
    const Case cases[] = {
        {"\xFF\xFE" + Utf16ToUtf16LE(text), TIniEncoding::Utf16LE, "\xFF\xFE"},
        {"\xFE\xFF" + Utf16ToUtf16BE(text), TIniEncoding::Utf16BE, "\xFE\xFF"},
        {"\xEF\xBB\xBF" + Utf16ToUtf8(text), TIniEncoding::Utf8Bom, "\xEF\xBB\xBF"},
        {Utf16ToUtf8(text), TIniEncoding::Utf8, "[S]"},
    };
    for (const Case& c : cases) {
        TIniDocument doc = TIniDocument::Parse(c.bytes);
        EXPECT_EQ(doc.Encoding(), c.encoding);
        EXPECT_EQ(doc.Value(u"s", u"name"), u"Caf\u00e9 \u20ac \U0001F600");
        EXPECT_EQ(doc.Serialize(), c.bytes);
        doc.SetValue(u"S", u"New", u"\u00fc");
        const std::string out = doc.Serialize();
        EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(TIniDocument::Parse(out).Value(u"S", u"New"), u"\u00fc");
    }
}

// Bytes that are not valid UTF-8 and carry no BOM are read as Windows-1252. After an edit the
// whole file, old lines included, is written as UTF-8.
TEST(IniDocument, Windows1252FilesAreReadAndWrittenBackAsUtf8) {
    TIniDocument doc = TIniDocument::Parse("[S]\r\nName=Caf\xE9 \x80\r\n");
    EXPECT_EQ(doc.Encoding(), TIniEncoding::Windows1252);
    EXPECT_EQ(doc.Value(u"S", u"Name"), u"Caf\u00e9 \u20ac");
    doc.SetValue(u"S", u"Other", u"\u4e2d");
    EXPECT_EQ(doc.Serialize(), "[S]\r\nName=Caf\xC3\xA9 \xE2\x82\xAC\r\nOther=\xE4\xB8\xAD\r\n");
}

// The inputs are pseudo-random bytes, embedded NULs, a lone bracket or equals sign, a key and a
// value of one megabyte each, an odd-length UTF-16 body and stray CR/LF mixes. Each must parse,
// miss an absent key, accept a new one and read it back.
TEST(IniDocument, DamagedInputLoadsToSomethingUsable) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 7919) % 256));
    const std::string inputs[] = {
        garbage,
        std::string("[S]\0\r\nk\0=v\0w\r\n", 14),
        "[",
        "=",
        "[S]\r\n" + std::string(1 << 20, 'x') + "=" + std::string(1 << 20, 'y'),
        "\xFF\xFE\x41", // odd UTF-16
        "[S]\r\r\n\n\r=\r",
    };
    for (const std::string& bytes : inputs) {
        TIniDocument doc = TIniDocument::Parse(bytes);
        EXPECT_EQ(doc.Value(u"Missing", u"k"), std::nullopt);
        doc.SetValue(u"Fresh", u"k", u"v");
        EXPECT_EQ(TIniDocument::Parse(doc.Serialize()).Value(u"Fresh", u"k"), u"v");
    }
    // NULs are kept as ordinary characters in names and values and do not end them.
    const TIniDocument nul = TIniDocument::Parse(std::string("[S]\0\r\nk\0=v\0w\r\n", 14));
    EXPECT_EQ(nul.Value(u"S", std::u16string(u"k\0", 2)), std::u16string(u"v\0w", 3));
}

} // namespace
