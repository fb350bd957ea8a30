// The journal a machine keeps beside the category files: its lines read back as written, damage
// costs only the damaged line, and the reconciling keeps what the user arranged when nothing is
// missing. The several-machines simulator covers the rest.
#include "WrenCore.CaptureJournal.h"

#include <gtest/gtest.h>

using namespace WrenCore;

namespace {

RJournalCapture Capture(std::string machine, std::uint64_t seq, std::u16string block) {
    return {{std::move(machine), seq},
            static_cast<std::int64_t>(seq) * 1000,
            u"Main.txt",
            std::move(block)};
}

} // namespace

TEST(CaptureJournal, LinesReadBackAsWrittenAndDamageCostsOnlyItsLine) {
    const RJournalCapture tricky =
        Capture("m1", 7, u"tab\there\\ back\r\nsecond line caf\u00e9\r\n-----\r\n");
    const std::string bytes = JournalCaptureLine(tricky) + "capture\t8\tnot a time\tMain.txt\tx\n" +
                              JournalSeenLine({"m2", 3}) + "seen\tm2\n" +
                              JournalRemovedLine({"m2", 1}) + JournalReleasedLine({"m2", 2}) +
                              JournalRemovedTextLine({5000, u"Main.txt", u"gone\r\n"}) +
                              JournalWroteLine("abc-1", {{"m1", 7}, {"m2", 3}}) +
                              "capture\t9\t9000\tMain.txt\tbad escape \\q\n" +
                              JournalCaptureLine(Capture("m1", 10, u"cut short"))
                                  .substr(0, 12); // a line still being written
    const RJournal journal = ParseJournal("m1", bytes);
    ASSERT_EQ(journal.Captures.size(), 1u);
    EXPECT_EQ(journal.Captures[0].Ref, tricky.Ref);
    EXPECT_EQ(journal.Captures[0].TimeMs, tricky.TimeMs);
    EXPECT_EQ(journal.Captures[0].Block, tricky.Block);
    EXPECT_EQ(journal.Seen, (std::map<std::string, std::uint64_t>{{"m2", 3}}));
    EXPECT_EQ(journal.Removed, (std::set<RCaptureRef>{{"m2", 1}}));
    EXPECT_EQ(journal.Released, (std::set<RCaptureRef>{{"m2", 2}}));
    ASSERT_EQ(journal.RemovedTexts.size(), 1u);
    EXPECT_EQ(journal.RemovedTexts[0].Text, u"gone\r\n");
    EXPECT_EQ(journal.Wrote.at("abc-1"),
              (std::map<std::string, std::uint64_t>{{"m1", 7}, {"m2", 3}}));
}

TEST(CaptureJournal, AJournalUnderOurIdWithLinesWeDidNotWriteIsAClone) {
    const std::string record = "capture\t1\t1\tMain.txt\ta\\r\\n\nseen\tm1\t1\n";
    struct RCase {
        std::string synced;
        bool clone;
    } const cases[] = {
        {record, false},
        {record.substr(0, 20), false}, // still arriving: the cut line does not count
        {"", false},                   // lagging behind (a reset index): written again
        {record + "capture\t2\t2\tMain.txt\tb\\r\\n\n", true},
        {"capture\t1\t1\tMain.txt\tother\\r\\n\n", true},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(JournalWrittenElsewhere(record, c.synced), c.clone) << c.synced;
}

TEST(CaptureJournal, AVersionWaitsForItsWritersJournal) {
    RJournal a = ParseJournal("a", "");
    RJournal b = ParseJournal("b", "");
    const std::u16string text = u"[Main]\r\nfrom b\r\n";
    EXPECT_EQ(VersionState({a, b}, u"[Main]\r\n"), TVersionState::Ready);
    EXPECT_EQ(VersionState({a, b}, text), TVersionState::Unknown);
    b.Wrote[TextDigest(text)] = {{"b", 1}};
    EXPECT_EQ(VersionState({a, b}, text), TVersionState::Waiting);
    b.Captures.push_back(Capture("b", 1, u"from b\r\n"));
    EXPECT_EQ(VersionState({a, b}, text), TVersionState::Ready);
}

TEST(CaptureJournal, AFileHoldingEveryGuardedCaptureIsLeftAsTheUserArrangedIt) {
    RJournal a = ParseJournal("a", "");
    a.Captures = {Capture("a", 1, u"zeta\r\n"), Capture("a", 2, u"alpha\r\n")};
    a.Seen["a"] = 2;
    const RJournal b = ParseJournal("b", ""); // has not seen them: both stay guarded
    const std::vector<RJournalCapture> guarded = GuardedCaptures({a, b}, u"Main.txt");
    ASSERT_EQ(guarded.size(), 2u);

    // Sorted by the user: nothing to do.
    EXPECT_FALSE(ReconcileCategory(u"[Main]\r\nalpha\r\nzeta\r\n", {}, guarded, {}).Text);
    // One lost in a conflict: it is back, and the guarded ones follow in capture order.
    const RReconcile lost = ReconcileCategory(u"[Main]\r\nalpha\r\nold\r\n", {}, guarded, {});
    EXPECT_EQ(lost.Restored, 1u);
    EXPECT_EQ(lost.Text, u"[Main]\r\nold\r\nzeta\r\nalpha\r\n");
    // Once b has seen them they settle and nothing guards them.
    RJournal bSeen = b;
    bSeen.Seen["a"] = 2;
    EXPECT_TRUE(GuardedCaptures({a, bSeen}, u"Main.txt").empty());
}
