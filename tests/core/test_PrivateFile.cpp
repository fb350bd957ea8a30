// Private files: created with the owner's rights only, whatever the umask, and narrowed to them
// when found open to the group or others.
#include "WrenCore.PadFile.h"
#include "WrenCore.PrivateFile.h"
#include "support_TempEnv.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using WrenTest::TempEnvTest;

class PrivateFileTest : public TempEnvTest {
protected:
    unsigned Mode(const std::string& path) const {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
};

TEST_F(PrivateFileTest, CreatesMissingFilesAndFoldersForTheOwnerOnly) {
    const mode_t oldMask = ::umask(0);
    const bool created = WrenCore::CreatePrivateFile(UPath("a/b/backup.temp"));
    ::umask(oldMask);
    EXPECT_TRUE(created);
    EXPECT_EQ(Mode(Path("a/b/backup.temp")), 0600u);
    EXPECT_EQ(ReadBytes(Path("a/b/backup.temp")), "");

    // Something already there is left as it is; a bare name or a folder in the way is no file.
    WriteBytes(Path("kept.temp"), "captured");
    ASSERT_EQ(::chmod(Path("kept.temp").c_str(), 0644), 0);
    EXPECT_FALSE(WrenCore::CreatePrivateFile(UPath("kept.temp")));
    EXPECT_EQ(ReadBytes(Path("kept.temp")), "captured");
    EXPECT_EQ(Mode(Path("kept.temp")), 0644u);
    EXPECT_FALSE(WrenCore::CreatePrivateFile(u"bare-name.temp"));
    WriteBytes(Path("file"), "x");
    EXPECT_FALSE(WrenCore::CreatePrivateFile(UPath("file/under.temp")));
}

TEST_F(PrivateFileTest, NarrowsOnlyFilesOpenToOthers) {
    struct NarrowCase {
        unsigned mode;
        bool narrowed;
        unsigned after;
    };
    const NarrowCase cases[] = {
        {0644, true, 0600},  {0660, true, 0600},  {0602, true, 0600},
        {0600, false, 0600}, {0400, false, 0400}, {0700, false, 0700},
    };
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(c.mode);
        WriteBytes(Path("backup.temp"), "data");
        ASSERT_EQ(::chmod(Path("backup.temp").c_str(), c.mode), 0);
        EXPECT_EQ(WrenCore::NarrowToPrivate(UPath("backup.temp")), c.narrowed);
        EXPECT_EQ(Mode(Path("backup.temp")), c.after);
        EXPECT_EQ(ReadBytes(Path("backup.temp")), "data");
    }
    EXPECT_FALSE(WrenCore::NarrowToPrivate(UPath("missing.temp")));
    MakeFolder(Path("folder"));
    ASSERT_EQ(::chmod(Path("folder").c_str(), 0755), 0);
    EXPECT_FALSE(WrenCore::NarrowToPrivate(UPath("folder")));
    EXPECT_EQ(Mode(Path("folder")), 0755u);
}

TEST_F(PrivateFileTest, NewFilesOfClipboardTextKeepOnlyTheGroupAccessTheirFolderGives) {
    struct RCase {
        unsigned folder;
        unsigned file; // a new file's mode
    } const cases[] = {{0700, 0600}, {0750, 0640}, {0770, 0660}, {0705, 0600}, {0730, 0620},
                       {0755, 0600}, {0777, 0600}, {0775, 0660}, {02755, 0640}};
    const mode_t oldMask = ::umask(0);
    for (const RCase& c : cases) {
        const std::string folder = Path("f" + std::to_string(c.folder));
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        // mkdir leaves out the setgid bit on Linux.
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        const std::u16string pad = UPath("f" + std::to_string(c.folder) + "/Main.txt");
        EXPECT_EQ(WrenCore::NewPrivateFileMode(pad), c.file) << std::oct << c.folder;
        WrenCore::TPadFile file;
        file.Retarget(pad);
        file.Save(u"[Main]\r\n", false);
        EXPECT_EQ(Mode(folder + "/Main.txt"), c.file) << std::oct << c.folder;
        // An existing file keeps its own mode through every save.
        ASSERT_EQ(::chmod((folder + "/Main.txt").c_str(), 0644), 0);
        file.Save(u"[Main]\r\nx\r\n", false);
        EXPECT_EQ(Mode(folder + "/Main.txt"), 0644u);
        // A copy of its text is never wider than it, nor than the folder allows.
        EXPECT_EQ(WrenCore::NarrowestCopyMode(pad), c.file & 0644) << std::oct << c.folder;
    }
    const int made = WrenCore::ForcePrivateDirectories(UPath("new/categories"));
    ::umask(oldMask);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Mode(Path("new")), 0700u);
    EXPECT_EQ(Mode(Path("new/categories")), 0700u);
    EXPECT_EQ(WrenCore::ForcePrivateDirectories(UPath("new/categories")), 0);
}

} // namespace
