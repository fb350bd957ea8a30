// Writers on several threads: appends never interleave or get lost, replaces never mix, and the
// case folding shared by the string helpers is set up once safely.
#include "WrenCore.Encoding.h"
#include "WrenCore.TextFile.h"
#include "WrenCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace WrenCore;

namespace {

// A unique folder is made with mkdtemp and removed with all its files on destruction. The trailing
// slash lets File append a bare name.
class ThreadTempFolder {
public:
    ThreadTempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "snipcase-threads-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern + "/";
    }
    ~ThreadTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    std::u16string File(const char* name) const { return U16(FPath + name); }

private:
    std::string FPath;
};

} // namespace

TEST(TextFileThreads, ConcurrentAppendsKeepEveryLineWhole) {
    ThreadTempFolder folder;
    const std::u16string backup = folder.File("backup.temp");
    constexpr int Threads = 4, LinesEach = 60;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < LinesEach; ++i) {
                const std::string line = "thread " + std::to_string(t) + " line " +
                                         std::to_string(i) + " " + std::string(200, 'x');
                // Each call appends one line of over 200 characters, long enough that an unlocked
                // append could be cut by another thread's.
                StringToFile(backup, U16(line) + u"\r\n", false, bomIfNeeded);
            }
        });
    for (auto& writer : writers)
        writer.join();
    const std::u16string content = StringFromFile(backup);
    std::set<std::u16string> lines;
    size_t start = 0;
    // The text is split on CRLF. start reaches the end only if the text ends in a full break, with
    // no torn piece after it.
    for (size_t end; (end = content.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        lines.insert(content.substr(start, end - start));
    EXPECT_EQ(start, content.size());
    // All 4 × 60 lines are distinct, so 240 set entries with nothing left over means none was lost
    // or merged.
    EXPECT_EQ(lines.size(), size_t(Threads * LinesEach));
}

TEST(TextFileThreads, ConcurrentReplacesLeaveOneWholeText) {
    ThreadTempFolder folder;
    const std::u16string pad = folder.File("pad.txt");
    std::vector<std::u16string> texts;
    for (int t = 0; t < 3; ++t)
        texts.push_back(std::u16string(20000, u'a' + char16_t(t)) + u"\u00e9");
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i)
                StringToFile(pad, texts[size_t(t)], true, bomIfNeeded);
        });
    for (auto& writer : writers)
        writer.join();
    const std::u16string result = StringFromFile(pad);
    // The result must be exactly one thread's text, never a mix of two.
    EXPECT_TRUE(result == texts[0] || result == texts[1] || result == texts[2]);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(U8(pad)).parent_path()))
        ++files;
    // A single entry in the folder shows no temporary file was left behind by the replaces.
    EXPECT_EQ(files, 1u);
}

TEST(TextFileThreads, CaseFoldingFromManyThreads) {
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t)
        users.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                EXPECT_EQ(ReplaceAllNoCase(u"Caf\u00c9 x", u"caf\u00e9", u"tea"), u"tea x");
        });
    for (auto& user : users)
        user.join();
}
