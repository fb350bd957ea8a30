// Conflict copies that a sync tool left in the categories folder, merged by the window at start
// and when a category is selected; and the permissions of the files that hold clipboard text.
#include "CategoryButton.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.LogTypes.h"
#include "WrenVcl.Visual.Memo.h"
#include "support_MainFormTest.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace {

constexpr const char* Stamp = ".sync-conflict-20261217-021500-ABCDEFG";

class MainFormSyncConflictsTest : public WrenTest::MainFormTest {
protected:
    // The names in the categories folder, sorted, each followed by '|'.
    std::string Names() const {
        std::vector<std::string> sorted;
        for (const auto& entry : std::filesystem::directory_iterator(CategoryPath("")))
            sorted.push_back(entry.path().filename().string());
        std::sort(sorted.begin(), sorted.end());
        std::string names;
        for (const std::string& name : sorted)
            names += name + "|";
        return names;
    }
    unsigned Mode(const std::string& path) const {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
};

TEST_F(MainFormSyncConflictsTest, CopiesFoundAtStartAreMergedBeforeAnythingIsRead) {
    WriteBytes(CategoryPath("Categories.list"), "Main\r\nOther\r\n");
    WriteBytes(CategoryPath("Categories" + std::string(Stamp) + ".list"), "Main\r\nThird\r\n");
    WriteBytes(CategoryPath("Main.txt"), "[Main]\r\na\r\nb\r\n");
    WriteBytes(CategoryPath("Main" + std::string(Stamp) + ".txt"), "[Main]\r\na\r\nc\r\n");
    WriteBytes(CategoryPath("Other.txt"), "[Other]\r\n");
    WriteBytes(CategoryPath("Other (conflicted copy 2026-12-17 021500).txt"), "[Other]\r\nx\r\n");
    WriteBytes(CategoryPath(" ClipboardItems backup.temp"), "\r\none");
    WriteBytes(CategoryPath(" ClipboardItems backup" + std::string(Stamp) + ".temp"),
               "\r\none\r\ntwo");
    // The program's own conflict files are no sync tool's copies: they stay.
    WriteBytes(CategoryPath("Main (conflict 2026-12-17 021500).txt"), "mine\r\n");
    StartForm();

    EXPECT_EQ(ReadCategory("Main.txt"), "[Main]\r\na\r\nb\r\nc\r\n");
    EXPECT_EQ(ReadCategory("Other.txt"), "[Other]\r\nx\r\n");
    EXPECT_EQ(ReadCategory(" ClipboardItems backup.temp"), "\r\none\r\ntwo");
    EXPECT_EQ(ReadCategory("Categories.list"), "Main\r\nOther\r\nThird\r\n");
    ASSERT_EQ(Form->CategoryButtons().size(), 3u);
    EXPECT_EQ(Form->mmoClipboard->Text(), u"[Main]\r\na\r\nb\r\nc\r\n");
    EXPECT_FALSE(Form->PadHasOwnEdits());
    EXPECT_EQ(Names().find(".sync-conflict-"), std::string::npos) << Names();
    EXPECT_EQ(Names().find("(conflicted copy"), std::string::npos) << Names();
    EXPECT_NE(Names().find("Main (conflict 2026-12-17 021500).txt"), std::string::npos);
    EXPECT_NE(Form->StatusText().find(u"merged"), std::u16string::npos)
        << WrenCore::U8(Form->StatusText());
}

TEST_F(MainFormSyncConflictsTest, LinesMergedIntoTheSelectedCategoryGoToThePadsEnd) {
    WriteBytes(CategoryPath("Categories.list"), "Main\r\nOther\r\n");
    WriteBytes(CategoryPath("Main.txt"), "[Main]\r\na\r\n");
    Clipboard.CopyText(u"here");
    StartForm();
    ASSERT_TRUE(Form->Monitoring());
    ASSERT_EQ(ReadCategory("Main.txt"), "[Main]\r\na\r\nhere\r\n");

    for (const bool ownEdits : {false, true}) {
        SCOPED_TRACE(ownEdits ? "with edits of its own" : "without edits of its own");
        const std::string theirs = ownEdits ? "also there" : "there";
        if (ownEdits)
            Form->mmoClipboard->SetText(u"edited\r\n");
        WriteBytes(CategoryPath("Main" + std::string(Stamp) + ".txt"),
                   "[Main]\r\na\r\n" + theirs + "\r\n");
        Form->MergeSyncConflictCopies();
        EXPECT_TRUE(Form->mmoClipboard->Text().ends_with(WrenCore::U16(theirs) + u"\r\n"));
        EXPECT_EQ(Form->PadHasOwnEdits(), ownEdits);
        // No conflict file follows: the next capture goes on into the category file.
        Copy(WrenCore::U16("after " + theirs));
        EXPECT_EQ(ReadCategory("Main.txt"), WrenCore::U8(Form->mmoClipboard->Text()));
        EXPECT_EQ(Names(), "Categories.list|Main.txt|Other.txt|") << Names();
    }
    EXPECT_EQ(ReadCategory("Main.txt"), "edited\r\nalso there\r\nafter also there\r\n");
}

TEST_F(MainFormSyncConflictsTest, FilesOfClipboardTextAreTheOwners) {
    StartForm();
    // The folder and the files of a first run.
    EXPECT_EQ(Mode(CategoryPath("")), 0700u);
    for (const auto& entry : std::filesystem::directory_iterator(CategoryPath(""))) {
        if (entry.path().extension() == ".txt") {
            EXPECT_EQ(Mode(entry.path().string()), 0600u) << entry.path();
        }
    }
    // A folder shared with a group on purpose: new files keep the group's access, an existing
    // file its own mode, a conflict file is never wider than its category file.
    ASSERT_EQ(::chmod(CategoryPath("").c_str(), 0750), 0);
    const std::string main = WrenCore::U8(Form->CurrentCategoryFile());
    ASSERT_EQ(::chmod(main.c_str(), 0600), 0);
    Form->mmoCategories->Lines().Add(u"Shared");
    Form->btnApplyCateg->click();
    EXPECT_EQ(Mode(CategoryPath("Shared.txt")), 0640u);
    Form->CategoryButtons()[0]->click();
    Form->mmoClipboard->SetText(u"mine\r\n");
    WriteBytes(main, "theirs\r\n");
    Form->actSave->trigger();
    ASSERT_FALSE(Form->ConflictFile().empty());
    EXPECT_EQ(Mode(WrenCore::U8(Form->ConflictFile())), 0600u);
    EXPECT_EQ(Mode(main), 0600u);
}

} // namespace
