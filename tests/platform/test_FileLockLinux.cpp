/*
 * These tests check how the Linux lock test decides that a file is in use. IsLocked counts a file
 * as locked when another process has it open, when another handle of this same process has it open
 * (also through a symlink), or when the path cannot be opened as a file. The lower-level helpers
 * are tested directly as well. HasForeignLock sees flock and open-file-description locks held
 * through another description, and IsOpenElsewhere finds a file by device and inode while skipping
 * one given descriptor. Each test works in a fresh temporary folder on a file whose name contains
 * a space.
 */
#include "Platform.FileLockLinux.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace WrenPlatform;

// This counts the entries of /proc/self/fd. Comparing the count before and after a call shows
// whether the call left a descriptor open. The iterator's own descriptor is counted the same way
// both times.
std::size_t OpenDescriptorCount() {
    return std::size_t(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class FileLockLinuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/snipcase-lock-XXXXXX";
        Folder = mkdtemp(pattern);
        File = Folder / "pad file.txt";
        std::ofstream(File) << "text";
    }
    void TearDown() override { fs::remove_all(Folder); }
    std::u16string Name() const { return File.u16string(); }

    fs::path Folder;
    fs::path File;
    TLinuxFileLockTest Test;
};

TEST_F(FileLockLinuxTest, AFileNobodyHoldsIsFreeAndStaysClosed) {
    const std::size_t before = OpenDescriptorCount();
    EXPECT_FALSE(Test.IsLocked(Name()));
    EXPECT_EQ(OpenDescriptorCount(), before);
    // The short flock of the test is released: another taker still gets it.
    const int fd = open(File.c_str(), O_RDONLY);
    // Had IsLocked left its descriptor or its flock behind, this exclusive non-blocking lock would
    // fail.
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

TEST_F(FileLockLinuxTest, AFileAnotherProgramHasOpenForReadingIsLocked) {
    // sleep gets the file as its standard input, so another process holds it open for 60 seconds
    // without ever reading it.
    QProcess holder;
    holder.setStandardInputFile(QString::fromStdString(File.string()));
    holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted(30000));
    EXPECT_TRUE(Test.IsLocked(Name()));
    // Through another path to the same file, too.
    fs::create_symlink(File, Folder / "link");
    // The symlink resolves to the same device and inode, so the check does not depend on the
    // path's spelling.
    EXPECT_TRUE(Test.IsLocked((Folder / "link").u16string()));
    holder.kill();
    // Waiting for the process to exit ensures its descriptor is closed before the file is checked
    // again.
    holder.waitForFinished(30000);
    EXPECT_FALSE(Test.IsLocked(Name()));
}

TEST_F(FileLockLinuxTest, AnotherHandleOfThisProcessCountsToo) {
    std::ifstream reader(File);
    EXPECT_TRUE(Test.IsLocked(Name()));
    reader.close();
    EXPECT_FALSE(Test.IsLocked(Name()));
}

TEST_F(FileLockLinuxTest, LocksHeldThroughOtherDescriptionsAreSeen) {
    // holder and probe are two separate open file descriptions. Only locks taken through holder
    // count as foreign to probe.
    const int holder = open(File.c_str(), O_RDWR);
    const int probe = open(File.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    EXPECT_FALSE(HasForeignLock(probe));

    // Even a shared flock held elsewhere counts as foreign.
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    EXPECT_TRUE(HasForeignLock(probe));
    flock(holder, LOCK_UN);

    // An OFD read lock on one byte at offset 2 is enough. A lock on any range of the file is seen.
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 2;
    range.l_len = 1;
    ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &range), 0);
    EXPECT_TRUE(HasForeignLock(probe));
    close(holder); // releases the lock of its description
    EXPECT_FALSE(HasForeignLock(probe));
    close(probe);
}

// A missing path, a directory and an empty name are all reported as locked, because none of them
// can be opened as a regular file.
TEST_F(FileLockLinuxTest, WhatCannotBeOpenedAsAFileIsLocked) {
    EXPECT_TRUE(Test.IsLocked((Folder / "missing").u16string()));
    EXPECT_TRUE(Test.IsLocked(Folder.u16string()));
    EXPECT_TRUE(Test.IsLocked(u""));
}

TEST_F(FileLockLinuxTest, DescriptorSearchMatchesTheFileItself) {
    struct stat info {};
    ASSERT_EQ(stat(File.c_str(), &info), 0);
    // With -1 no descriptor is skipped, so the result turns true once fd is open. Passing fd
    // itself skips the only match, so the result is false again.
    EXPECT_FALSE(IsOpenElsewhere(info.st_dev, info.st_ino, -1));
    const int fd = open(File.c_str(), O_RDONLY);
    EXPECT_TRUE(IsOpenElsewhere(info.st_dev, info.st_ino, -1));
    EXPECT_FALSE(IsOpenElsewhere(info.st_dev, info.st_ino, fd));
    close(fd);
}

} // namespace
