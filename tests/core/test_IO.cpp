/*
 * Tests the path, folder and file-listing routines. Character checks and path splitting run from
 * tables of inputs and expected results. Folder creation, the documents-folder lookup and
 * recursive listing run against real folders built inside a TempFolder. ScopedEnv swaps
 * environment variables for one test and restores them when it ends, so the documents-folder tests
 * read only the files they write. MessageOf runs a call and returns the message of the expected
 * exception type, so each error case is checked in one expression.
 */
#include "FileTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace WrenCore;
using FileTestSupport::TempFolder;
using FileTestSupport::WriteBytes;

namespace {

// Returns the message of an E thrown by call, or a marker string when nothing is thrown.
// Exceptions of any other type pass through, so a wrong type fails the test instead of matching.
template <typename E, typename F> std::u16string MessageOf(F&& call) {
    try {
        call();
    } catch (const E& e) {
        return e.Message();
    }
    return u"<nothing thrown>";
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Saves the current value before changing it, so the destructor can put it back. A null value
    // unsets the variable for the object's life.
    ScopedEnv(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable if it was absent when the object was
    // built.
    ~ScopedEnv() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Keeps the caller's pointer without copying it, so the name must outlive the object. Every
    // use in this file passes a string literal.
    const char* FName;
    // Empty when the variable did not exist, which tells the destructor to unset it instead of
    // setting it.
    std::optional<std::string> FOld;
};

} // namespace

// An empty path stays empty instead of becoming the root, and a path that already ends in a slash
// gains nothing.
TEST(Paths, EnsureTrailingDelimiter) {
    EXPECT_EQ(EnsureTrailingDelimiter(u""), u"");
    EXPECT_EQ(EnsureTrailingDelimiter(u"/x"), u"/x/");
    EXPECT_EQ(EnsureTrailingDelimiter(u"/x/"), u"/x/");
    EXPECT_EQ(EnsureTrailingDelimiter(u"/"), u"/");
    // A backslash is an ordinary character of a name here.
    EXPECT_EQ(EnsureTrailingDelimiter(u"x\\"), u"x\\/");
}

// Counts the members of each set over the first 0x3000 code points, so any character added to or
// removed from a set changes these totals.
TEST(Paths, CharacterSetsHaveTheirDocumentedSizes) {
    int path = 0, name = 0, wild = 0;
    for (char16_t c = 0; c < 0x3000; ++c) {
        path += IsInvalidPathChar(c);
        name += IsInvalidFileNameChar(c);
        wild += IsWildcardChar(c);
    }
    EXPECT_EQ(path, 36);
    EXPECT_EQ(name, 41);
    EXPECT_EQ(wild, 2);
}

TEST(Paths, IsValidPath) {
    EXPECT_TRUE(IsValidPath(u"/home/user/a b/c.txt"));
    EXPECT_TRUE(IsValidPath(u"C:\\x"));
    EXPECT_TRUE(IsValidPath(u"  "));
    // Each rejected path is empty or holds a wildcard, a reserved character or a control
    // character.
    for (std::u16string bad :
         {u"", u"/a*b", u"/a?b", u"/a|b", u"/a<b", u"/a>b", u"/a\"b", u"/a\tb", u"\\\\?\\C:\\x"})
        EXPECT_FALSE(IsValidPath(bad)) << U8(bad);
    // Built with an explicit length so the NUL stays inside the string instead of ending the
    // literal.
    EXPECT_FALSE(IsValidPath(std::u16string(u"/a\0b", 4)));
}

TEST(Paths, ExtractFolder) {
    struct Case {
        std::u16string path, folder;
    };
    // Blanks around the path are trimmed before splitting, as the padded case shows. Only '/'
    // separates folders.
    const Case cases[] = {
        {u"/dir/file.txt", u"/dir/"},
        {u"/a/b/c", u"/a/b/"},
        {u"/file.txt", u"/"},
        {u"/", u"/"},
        {u"file.txt", u""},
        {u"dir/", u"dir/"},
        {u"  /dir/file.txt  ", u"/dir/"},
        {u"C:\\dir\\file.txt", u""}, // no '/' at all: a bare name on this system
        {u"rel/dir/file", u"rel/dir/"},
    };
    // Every case here is a valid path, so the silent and non-silent forms must agree.
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFolder(c.path, true), c.folder) << U8(c.path);
        EXPECT_EQ(ExtractFolder(c.path, false), c.folder) << U8(c.path);
    }
    // With an invalid character the silent form returns empty. The non-silent form throws with the
    // path after a CRLF.
    EXPECT_EQ(ExtractFolder(u"/dir/fi|le", true), u"");
    EXPECT_EQ(ExtractFolder(u"", true), u"");
    EXPECT_EQ(MessageOf<EArgumentException>([] { ExtractFolder(u"/dir/fi|le", false); }),
              u"The path is invalid!\r\n/dir/fi|le");
    EXPECT_EQ(MessageOf<EArgumentException>([] { ExtractFolder(u"", false); }),
              u"The path is invalid!\r\n");
    // A path of blanks is valid but names nothing, whether silent or not.
    EXPECT_EQ(MessageOf<EArgumentException>([] { ExtractFolder(u"   ", true); }),
              u"File name is empty");
}

TEST(Paths, FileNameWithoutExt) {
    struct Case {
        std::u16string path, name;
    };
    // The extension starts at the last dot of the final name. So '.hidden' is all extension, a dot
    // in a folder name is ignored, and colons and backslashes stay part of the name.
    const Case cases[] = {
        {u"/x/name", u"name"},
        {u"/x/a.b.txt", u"a.b"},
        {u"/x/.hidden", u""},
        {u"/x.d/name", u"name"},
        {u"name.txt", u"name"},
        {u"", u""},
        {u"/usr/bin/snipcase", u"snipcase"},
        {u"/x/a:b.txt", u"a:b"},
        {u"/x/a\\b.c", u"a\\b"},
        {u"/x/", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameWithoutExt(c.path), c.name) << U8(c.path);
}

TEST(Paths, ReplaceInvalidFileNameChars) {
    // Blanks at both ends are trimmed, and each invalid character becomes one replacement
    // character.
    EXPECT_EQ(ReplaceInvalidFileNameChars(u" a<b>.txt ", u'_'), u"a_b_.txt");
    EXPECT_EQ(ReplaceInvalidFileNameChars(u"a:b?"
                                          u".txt",
                                          u'_'),
              u"a_b_.txt");
    // A slash is replaced too, so the result is a single name and not a path.
    EXPECT_EQ(ReplaceInvalidFileNameChars(u"a:b/c"
                                          u".txt",
                                          u'_'),
              u"a_b_c.txt");
    EXPECT_EQ(ReplaceInvalidFileNameChars(u"a\tb", u'_'), u"a_b");
    EXPECT_EQ(ReplaceInvalidFileNameChars(u"*\"\\|x", u'-'), u"----x");
    // Letters outside ASCII are valid and kept as they are.
    EXPECT_EQ(ReplaceInvalidFileNameChars(u"Caf\u00e9", u'_'), u"Caf\u00e9");
    // Replaced control characters at the ends are not blanks any more, so they stay.
    EXPECT_EQ(ReplaceInvalidFileNameChars(u"\tx\t", u'_'), u"_x_");
}

// Links to folders count as folders by default. Passing false as the second argument makes them
// count as absent.
TEST(Folders, FolderExists) {
    TempFolder temp;
    EXPECT_TRUE(FolderExists(temp.Path16()));
    ASSERT_EQ(mkdir((temp / "dir").c_str(), 0777), 0);
    EXPECT_TRUE(FolderExists(temp.Path16() + u"dir"));
    // A trailing blank is not trimmed here, so 'dir ' is a different name, and it does not exist.
    EXPECT_FALSE(FolderExists(temp.Path16() + u"dir "));
    EXPECT_FALSE(FolderExists(u""));
    WriteBytes(temp / "file", "x");
    EXPECT_FALSE(FolderExists(temp.Path16() + u"file"));
    ASSERT_EQ(symlink((temp / "dir").c_str(), (temp / "link").c_str()), 0);
    EXPECT_TRUE(FolderExists(temp.Path16() + u"link"));
    EXPECT_FALSE(FolderExists(temp.Path16() + u"link", false));
    // A NUL would cut the path short in the system call; such a path names nothing.
    EXPECT_FALSE(FolderExists(temp.Path16() + std::u16string(u"dir\0zzz", 7)));
}

// ForceDirectories returns 0 when the folder already existed, 1 when it created something, and -1
// on failure. Doubled and trailing slashes are accepted.
TEST(Folders, ForceDirectoriesCodes) {
    TempFolder temp;
    EXPECT_EQ(ForceDirectories(temp.Path16()), 0);
    const std::u16string nested = temp.Path16() + u"a/b//c/d/";
    EXPECT_EQ(ForceDirectories(nested), 1);
    EXPECT_TRUE(FolderExists(temp.Path16() + u"a/b/c/d"));
    EXPECT_EQ(ForceDirectories(nested), 0);
    // Characters that Windows reserves for drives and separators are plain here.
    EXPECT_EQ(ForceDirectories(temp.Path16() + u"C:\\x y "), 1);
    EXPECT_TRUE(FolderExists(temp.Path16() + u"C:\\x y "));
    // A file where a folder should be, and a place nobody may create folders in.
    WriteBytes(temp / "file", "x");
    // A file that stands where a folder is needed gives -1 and not an exception.
    EXPECT_EQ(ForceDirectories(temp.Path16() + u"file/sub"), -1);
    EXPECT_EQ(ForceDirectories(temp.Path16() + u"file"), -1);
    EXPECT_EQ(ForceDirectories(u"/proc/snipcase-no-such/dir"), -1);
    // A 300-character name exceeds the usual 255-byte name limit of Linux file systems, so
    // creation reports -1.
    EXPECT_EQ(ForceDirectories(temp.Path16() + std::u16string(300, u'n')), -1);
}

// An empty argument raises an assertion that names the routine and the unit. A blank-only argument
// is an argument error instead.
TEST(Folders, ForceDirectoriesErrors) {
    try {
        ForceDirectories(u"");
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), u"ForceDirectories - Parameter is empty!");
        EXPECT_EQ(e.Unit(), "WrenCore.IO");
    }
    EXPECT_EQ(MessageOf<EArgumentException>([] { ForceDirectories(u"  \t "); }), u"Path is empty");
    TempFolder temp;
    // Invalid characters are rejected before any folder is created, which the empty listing
    // afterwards confirms.
    for (const char16_t* bad : {u"a*b", u"a?b", u"a|b", u"a\"b", u"a\nb"}) {
        const std::u16string path = temp.Path16() + bad;
        EXPECT_EQ(MessageOf<EArgumentException>([&] { ForceDirectories(path); }),
                  u"Invalid characters in path")
            << U8(path);
    }
    EXPECT_EQ(FileTestSupport::ListNames(temp.Path()), "");
}

// HOME and XDG_CONFIG_HOME point into the temp folder, and user-dirs.dirs is rewritten between
// calls. Each expectation therefore shows that the file is read again on every call.
TEST(Folders, DocumentsFolderFollowsXdgUserDirs) {
    TempFolder temp;
    const std::string home = temp / "home";
    const std::string config = temp / "config";
    std::filesystem::create_directories(config);
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", config.c_str());

    // No user-dirs.dirs: the usual folder under the home folder.
    EXPECT_EQ(DocumentsFolder(), U16(home + "/Documents/"));

    WriteBytes(config + "/user-dirs.dirs", "# comment\n"
                                           "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                           "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(DocumentsFolder(), U16(home + "/Dokumente/"));

    // Backslash-escaped quotes inside the value are unescaped, and the result gets a trailing
    // slash.
    WriteBytes(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs \\\"q\\\"\"\n");
    EXPECT_EQ(DocumentsFolder(), u"/srv/docs \"q\"/");

    // '$HOME/' already ends in a slash, so no second one is added.
    WriteBytes(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    EXPECT_EQ(DocumentsFolder(), U16(home + "/"));

    // Relative or unterminated values are ignored, as xdg-user-dirs does.
    WriteBytes(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"docs\"\n"
                                           "XDG_DOCUMENTS_DIR=\"/open\n");
    EXPECT_EQ(DocumentsFolder(), U16(home + "/Documents/"));

    // Without XDG_CONFIG_HOME the file is looked for in $HOME/.config.
    std::filesystem::create_directories(home + "/.config");
    WriteBytes(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    // Declared after configEnv, so it is destroyed first, and configEnv then restores the value
    // saved before the test.
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(DocumentsFolder(), U16(home + "/Docs/"));
}

// Only the shape of the result is checked, because the account's home folder differs by machine.
// An empty result is accepted.
TEST(Folders, DocumentsFolderWithoutHomeFallsBackToAccountDatabase) {
    ScopedEnv noHome("HOME", nullptr);
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    const std::u16string folder = DocumentsFolder();
    // The account database names a home folder for every account that can log in.
    if (!folder.empty()) {
        EXPECT_EQ(folder.front(), u'/');
        EXPECT_EQ(folder.back(), u'/');
    }
}

// Builds nine files in five folders, with mixed-case names and extensions, in a fresh temp folder
// for each test.
class ListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"sub", "sub/deep", "skip", "skip/inner", "Other"})
            std::filesystem::create_directories(temp / dir);
        for (const char* file : {"a.txt", "B.TXT", "c.log", "noext", "sub/d.txt", "sub/deep/e.txt",
                                 "skip/f.txt", "skip/inner/g.txt", "Other/h.txt"})
            WriteBytes(temp / file, "x");
    }
    // A member, so the folder and everything in it last exactly as long as one test.
    TempFolder temp;
};

// Results are sorted with upper case before lower case. Masks split on ';' and may have blanks
// around them, '?' matches exactly one character, and the third argument asks for full paths.
TEST_F(ListFiles, MasksAreCaseInsensitive) {
    EXPECT_EQ(ListFilesOf(temp.Path16(), u"*.txt", false, false),
              (TStringList{u"B.TXT", u"a.txt"}));
    EXPECT_EQ(ListFilesOf(temp.Path16(), u"*.TXT; *.log", false, false),
              (TStringList{u"B.TXT", u"a.txt", u"c.log"}));
    EXPECT_EQ(ListFilesOf(temp.Path16(), u"?.log", true, false),
              (TStringList{temp.Path16() + u"c.log"}));
    // '*.*' matches 'noext' as well, so it finds all four top-level files. An empty mask matches
    // nothing.
    EXPECT_EQ(ListFilesOf(temp.Path16(), u"*.*", false, false).size(), 4u);
    EXPECT_EQ(ListFilesOf(temp.Path16(), u"", false, false), TStringList{});
}

// Each folder's own files come first, then its subfolders in name order, depth first: Other, skip,
// skip/inner, sub, sub/deep.
TEST_F(ListFiles, DigsAndExcludes) {
    const std::u16string root = temp.Path16();
    EXPECT_EQ(ListFilesOf(root, u"*.txt", false, true),
              (TStringList{u"B.TXT", u"a.txt", u"h.txt", u"f.txt", u"g.txt", u"d.txt", u"e.txt"}));
    // Excluded: the folder itself and what lies inside it; compared without case or delimiter.
    EXPECT_EQ(ListFilesOf(root.substr(0, root.size() - 1), u"*.txt", true, true,
                          {root + u"SKIP/", root + u"other"}),
              (TStringList{root + u"B.TXT", root + u"a.txt", root + u"sub/d.txt",
                           root + u"sub/deep/e.txt"}));
    // A folder that holds an excluded one is skipped too.
    EXPECT_EQ(ListFilesOf(root, u"*.txt", false, true, {root + u"sub/deep"}),
              (TStringList{u"B.TXT", u"a.txt", u"h.txt", u"f.txt", u"g.txt"}));
}

// A missing folder raises EInOutError, with the path after a blank and a CRLF. Both flags are
// passed as 0.
TEST_F(ListFiles, Errors) {
    EXPECT_EQ(MessageOf<EInOutError>([&] { ListFilesOf(temp.Path16() + u"missing", u"*", 0, 0); }),
              u"Folder does not exist! \r\n" + temp.Path16() + u"missing");
    // A 248-character path, one slash plus 247 letters, already triggers the length error.
    const std::u16string longPath = u"/" + std::u16string(247, u'x');
    EXPECT_EQ(MessageOf<Exception>([&] { ListFilesOf(longPath, u"*", false, false); }),
              u"Path is longer than 248 characters!");
}

TEST(ListFilesLinks, FolderLinkCyclesAreNotFollowed) {
    TempFolder temp;
    std::filesystem::create_directories(temp / "a");
    WriteBytes(temp / "a/x.txt", "x");
    ASSERT_EQ(symlink(temp.Path().c_str(), (temp / "a/loop").c_str()), 0);
    EXPECT_EQ(ListFilesOf(temp.Path16(), u"*", false, true), TStringList{u"x.txt"});
}
