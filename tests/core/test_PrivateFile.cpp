// Private files: created with the owner's rights only, whatever the umask, and narrowed to them
// when found open to the group or others.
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

} // namespace
