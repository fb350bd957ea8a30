/*
 * Drives the multi-threaded log lines and the RAM log from several threads at once and checks that
 * nothing is lost, reordered or torn. SetUp installs a manual dispatcher as the main-thread
 * dispatcher, so observer calls made off the test thread wait in its queue until the test runs
 * them with RunPending. TearDown removes that dispatcher and any stream error sink, so neither
 * leaks into a later test. Each fixture also gets a fresh scratch folder that is deleted with it.
 */
#include "LogTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.LogLinesM.h"
#include "WrenCore.LogRam.h"
#include "WrenCore.MainThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace WrenCore;

namespace {

class ScratchFolder {
public:
    // mkdtemp replaces the six X's in the writable buffer with a unique name and creates the
    // folder. A failure throws, so no test writes into a folder that does not exist.
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wren-log-threads-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // The trailing slash lets Path join a file name by plain concatenation. Path() with no
        // name gives the folder itself.
        FRoot = pattern + "/";
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
    }
    std::u16string Path(const std::string& name = "") const { return U16(FRoot + name); }

private:
    std::string FRoot;
};

// Observer calls from other threads go to a queue that the test runs by hand on this thread.
class LogThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { SetMainThreadDispatcher(Dispatcher); }
    void TearDown() override {
        SetMainThreadDispatcher(nullptr);
        SetStreamErrorSink(nullptr);
    }

    std::shared_ptr<TManualDispatcher> Dispatcher = std::make_shared<TManualDispatcher>();
    RecordingObserver Observer;
    ScratchFolder Files;
};

// Each thread gets its index t. All threads are joined before this returns, so whatever is checked
// afterwards is final.
template <typename F> void OnThreads(int count, F work) {
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back(work, t);
    for (auto& thread : threads)
        thread.join();
}

TEST_F(LogThreadsTest, LinesAddedReadAndStreamedAtOnce) {
    TLogLinesMultiThreaded lines;
    {
        // A block of 50 "loaded" lines is saved once, so the loader thread below can read it back
        // while the writers run.
        TLogLinesMultiThreaded source;
        for (int i = 0; i < 50; ++i)
            source.AddNewLine(u"loaded", lvDebug, false);
        auto stream = TWrenStream::CreateWrite(Files.Path("block.bin"));
        source.WriteToStream(stream);
        stream.Close();
    }
    // The final count expected is 4 × 1500 + 5 × 50 = 6250.
    constexpr int Writers = 4, PerWriter = 1500, Loads = 5;
    std::atomic<int> writersLeft{Writers};
    std::atomic<bool> inconsistent{false};

    // Writers+3 = 7 threads: indices 0–3 write, 4 loads the block, and 5 and 6 query the lines
    // until every writer is done.
    OnThreads(Writers + 3, [&](int t) {
        if (t < Writers) {
            for (int i = 0; i < PerWriter; ++i)
                lines.AddNewLine(U16(std::to_string(t) + ":" + std::to_string(i)),
                                 static_cast<TLogVerbLvl>(i % 7), i % 2 == 0);
            // The count drops only after a writer's last line, so the querying threads keep
            // running for as long as any writer adds lines.
            --writersLeft;
        } else if (t == Writers) {
            // A block read holds the write lock; its additions take it again.
            for (int i = 0; i < Loads; ++i) {
                auto stream = TWrenStream::CreateRead(Files.Path("block.bin"));
                lines.ReadFromStream(stream);
            }
        } else {
            while (writersLeft.load() > 0) {
                // A filtered count above the total, or a first filtered row whose level is below
                // the filter, would mean a reader saw the lines mid-change. A negative row
                // (nothing matched yet) is skipped.
                const int filtered = lines.CountFiltered(lvWarnings);
                if (filtered > lines.Count())
                    inconsistent = true;
                const int row = lines.Row2FilteredRow(0, lvWarnings);
                if (row >= 0 && lines.getItem(row)->Level < lvWarnings)
                    inconsistent = true;
                if (t == Writers + 1) {
                    // /dev/null discards the bytes: only the traversal during the writes matters.
                    auto stream = TWrenStream::CreateWrite(u"/dev/null");
                    lines.WriteToStream(stream);
                } else {
                    lines.JoinMessages(u"\r\n");
                }
            }
        }
    });
    EXPECT_FALSE(inconsistent);
    // This is an ASSERT so the order check below never runs on a wrong count.
    ASSERT_EQ(lines.Count(), Writers * PerWriter + Loads * 50);

    // Each writer's lines keep their order.
    std::vector<int> next(Writers, 0);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string msg = U8(lines.Items(i)->Msg);
        if (msg == "loaded")
            continue;
        // For example, "2:17" must follow "2:16" of the same writer, whatever lines of other
        // writers fall between them.
        const int writer = std::stoi(msg.substr(0, msg.find(':')));
        EXPECT_EQ(std::stoi(msg.substr(msg.find(':') + 1)), next[writer]++);
    }
}

TEST_F(LogThreadsTest, ObserverCallsFromOtherThreadsRunLaterOnTheMainThread) {
    TRamLog log(true, &Observer, true);
    constexpr int Threads = 4, PerThread = 300;
    OnThreads(Threads, [&](int t) {
        for (int i = 0; i < PerThread; ++i) {
            if (i % 2 == 0)
                log.AddWarn(U16("warning " + std::to_string(t)));
            else
                log.AddInfo(U16("info " + std::to_string(t)));
        }
    });
    // Every addition returned before its observer call ran.
    EXPECT_TRUE(Observer.Calls().empty());
    EXPECT_EQ(log.Lines().Count(), Threads * PerThread);

    const size_t warnings = Threads * PerThread / 2;
    // There are 4 × 300 = 1200 additions, half of them warnings: each queues a Populate and each
    // warning also a PopUpWindow, 1200 + 600 = 1800 calls.
    EXPECT_EQ(Dispatcher->RunPending(), Threads * PerThread + warnings);
    const auto calls = Observer.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Populate"), Threads * PerThread);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PopUpWindow"), warnings);
    for (const auto id : Observer.Threads())
        EXPECT_EQ(id, std::this_thread::get_id());

    // On the main thread the observer is called at once.
    log.AddInfo(u"main");
    // One more call and an empty queue show that this info line was delivered at once with no
    // popup.
    EXPECT_EQ(Observer.Calls().size(), calls.size() + 1);
    EXPECT_EQ(Dispatcher->PendingCount(), 0u);
}

TEST_F(LogThreadsTest, QueuedCallsReachTheObserverRegisteredWhenTheyRun) {
    TRamLog log(false, &Observer, true);
    std::thread([&] { log.AddInfo(u"from a worker"); }).join();
    RecordingObserver later;
    // The queued Populate was made while Observer was registered, but it runs after this change
    // and reaches later.
    log.RegisterLogObserver(&later);
    std::thread([&] { log.PopUpWindow(); }).join();
    EXPECT_EQ(Dispatcher->RunPending(), 2u);
    EXPECT_TRUE(Observer.Calls().empty());
    EXPECT_EQ(later.Calls(), (std::vector<std::string>{"Populate", "PopUpWindow"}));

    std::thread([&] { log.AddInfo(u"from a worker"); }).join();
    // The queued call still runs and is counted, but no observer receives it.
    log.UnregisterLogObserver();
    EXPECT_EQ(Dispatcher->RunPending(), 1u);
    EXPECT_EQ(later.Calls().size(), 2u);
}

TEST_F(LogThreadsTest, PendingCallsOfADestroyedLogAreDropped) {
    auto log = std::make_unique<TRamLog>(true, &Observer, true);
    OnThreads(2, [&](int) {
        for (int i = 0; i < 100; ++i)
            log->AddError(u"e");
    });
    log.reset();
    // There are 2 × 100 = 200 errors and two queued calls each, 400 in all. They run after the log
    // is gone and reach no observer.
    EXPECT_EQ(Dispatcher->RunPending(), 400u);
    EXPECT_TRUE(Observer.Calls().empty());
}

TEST_F(LogThreadsTest, ConcurrentAutoSavesNeverOverlap) {
    TRamLog log(false, nullptr, true);
    // Every reading of the clock is more than a minute after the last: each addition is due.
    std::atomic<long> ticks{0};
    // The clock is in days: each reading adds 61/86400 of a day, i.e. 61 seconds.
    log.SetClock([&] { return 45000.0 + static_cast<double>(++ticks) * 61.0 / 86400; });
    log.SetAutoSaveFolder([&] { return Files.Path(); });
    constexpr int Threads = 4, PerThread = 60;
    OnThreads(Threads, [&](int t) {
        for (int i = 0; i < PerThread; ++i)
            log.AddInfo(U16("line " + std::to_string(t)));
    });

    // The file of the last save is whole: two saves writing it at once would have mixed it up.
    TRamLog reloaded(false, nullptr, false);
    EXPECT_TRUE(reloaded.LoadFromFile(Files.Path("PeriodicLogSave.logbin")));
    EXPECT_GT(reloaded.Lines().Count(), 0);
    // Some saves may have been skipped while another was writing, so the save holds at most all
    // 240 lines.
    EXPECT_LE(reloaded.Lines().Count(), Threads * PerThread);
}

TEST_F(LogThreadsTest, HeaderReportsMayLogIntoTheLogBeingLoaded) {
    // The application core sends header reports to its own log; a load of that log holds the
    // write lock while the report adds a line, which must take it again, not deadlock.
    TRamLog log(false, &Observer, true);
    // Stream errors go back into the log being loaded, so the report is made while the load holds
    // its write lock.
    SetStreamErrorSink([&](const std::u16string& message) { log.AddError(message); });
    const std::string pattern(TWrenStream::ValidationPattern);
    {
        auto stream = TWrenStream::CreateWrite(Files.Path("damaged.logbin"));
        stream.WriteHeader("TRamLog", 5);
        stream.WriteCardinal(TWrenStream::StreamMagic);
        // The count 65 exceeds the 64-byte limit the reader checks, so signature reading fails
        // with the two messages below.
        stream.WriteCardinal(65); // a signature count no header may have
        stream.WritePaddingValidation(64);
        stream.Close();
    }
    // The load still returns true, and the log then holds just the two reported error lines.
    EXPECT_TRUE(log.LoadFromFile(Files.Path("damaged.logbin")));
    ASSERT_EQ(log.Lines().Count(), 2);
    EXPECT_EQ(log.Lines().Items(0)->Msg,
              u"ReadSignature: Signature larger than 64 bytes: 65 bytes");
    EXPECT_EQ(log.Lines().Items(1)->Msg, u"Cannot read file signature: TLogLines");
    EXPECT_EQ(log.Lines().Items(1)->Level, lvErrors);
}

} // namespace
