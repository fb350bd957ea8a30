// Several machines sharing one category file through Syncthing, simulated over many seeded
// interleavings: every capture must end in every machine's file exactly once, whole, and the
// files must end byte-identical with no conflict copy left.
#include "SyncSimulator.h"

#include "WrenCore.CaptureJournal.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.UnionMerge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace SyncSim;

namespace {

// IsConflictCopy names whose stem is "Main category." are taken as conflict copies of this file.
const std::string FileName = "Main category.txt";
// Each machine's file starts as this header alone. HoldsEachOnce looks for the captures after it,
// and the Sort act keeps it on top.
const std::string Header = "[Main category]\r\n";

// Today's program: a capture appends; a conflict copy is union-merged into the file and removed.
class TTodaysMerge : public IPolicy {
public:
    void Start(TMachine&) override {}
    void Capture(TMachine& machine, const std::string& block) override {
        // Each capture rewrites the whole file from the machine's current copy, so captures made
        // at once on two machines give diverging versions.
        machine.Write(FileName, machine.Read(FileName) + block);
    }
    void React(TMachine& machine) override {
        for (const std::string& name : machine.Names()) {
            // Only conflict copies of this category are merged, and each is removed once merged.
            if (!IsConflictCopy(name) || !name.starts_with("Main category."))
                continue;
            const std::string file = machine.Read(FileName);
            // UnionMergeBytes gives either a whole replacement text or text to append. When it
            // gives neither, the file stays as it is and the copy is still removed.
            const WrenCore::RUnionMerge merge = WrenCore::UnionMergeBytes(file, machine.Read(name));
            if (merge.Replacement)
                machine.Write(FileName, WrenCore::U8(*merge.Replacement));
            else if (!merge.Added.empty())
                machine.Write(FileName, file + WrenCore::U8(merge.Added));
            machine.Remove(name);
        }
    }
};

const std::string JournalFolder = "Snipcase journals/";

// The program as designed: a journal per machine beside the files, and every change reconciled.
class TJournalled : public IPolicy {
public:
    // The id is derived from the machine index (index 0 gives "m11", index 1 gives "m48"). It is
    // distinct for each index, names the journal file and is the machine part of every capture
    // reference.
    explicit TJournalled(int index) : FId("m" + std::to_string(index * 37 + 11)) {}

    // Writing an empty record creates this machine's journal file at start. Rounds begins captures
    // at 3000 ms so the journals can spread first.
    void Start(TMachine& machine) override { WriteJournal(machine, ""); }

    void Capture(TMachine& machine, const std::string& block) override {
        // The sequence starts at 1 and rises by one for each capture. The capture line goes into
        // the journal through WriteFile before the file is written.
        WrenCore::RJournalCapture capture{
            {FId, ++FSeq}, machine.Now(), WrenCore::U16(FileName), WrenCore::U16(block)};
        WriteFile(machine, machine.Read(FileName) + block, WrenCore::JournalCaptureLine(capture));
    }

    void React(TMachine& machine) override {
        // The journals are read once, before anything is written, so the whole pass sees one state
        // of them.
        const std::vector<WrenCore::RJournal> journals = Journals(machine);
        const std::u16string category = WrenCore::U16(FileName);
        std::vector<std::string> copyNames;
        std::vector<std::u16string> copies;
        for (const std::string& name : machine.Names()) {
            if (IsConflictCopy(name) && name.starts_with("Main category.")) {
                copyNames.push_back(name);
                copies.push_back(WrenCore::U16(machine.Read(name)));
            }
        }
        // A version whose writer's journal has not told of its captures yet waits for it; one
        // that no journal names waits a while, then merges as it is.
        bool unknown = false;
        // The versions checked are every conflict copy plus the machine's own file, which is
        // pushed last.
        std::vector<std::u16string> versions = copies;
        versions.push_back(WrenCore::U16(machine.Read(FileName)));
        for (const std::u16string& version : versions) {
            const WrenCore::TVersionState state = WrenCore::VersionState(journals, version);
            // A single waiting version stops the whole pass: nothing is merged or removed, and no
            // seen lines are written.
            if (state == WrenCore::TVersionState::Waiting)
                return;
            unknown = unknown || state == WrenCore::TVersionState::Unknown;
        }
        // On the first pass that meets an unknown version, the time is noted and a wake-up asked
        // for UnknownWaitMs later. Passes before then return early. FUnknownSince stays set across
        // them, so the wait is measured from the first sighting.
        if (unknown) {
            if (FUnknownSince < 0) {
                FUnknownSince = machine.Now();
                machine.WakeAfter(UnknownWaitMs);
            }
            if (machine.Now() - FUnknownSince < UnknownWaitMs)
                return;
        }
        // Reset here, so a later unknown version starts a fresh wait.
        FUnknownSince = -1;
        // Reconciling is given the current file, the copies, the captures the journals guard and
        // the texts users removed from this category. A reconcile with no Text leaves the file
        // unwritten.
        const WrenCore::RReconcile merged =
            WrenCore::ReconcileCategory(WrenCore::U16(machine.Read(FileName)), copies,
                                        WrenCore::GuardedCaptures(journals, category),
                                        WrenCore::RemovedTexts(journals, category));
        if (merged.Text)
            WriteFile(machine, WrenCore::U8(*merged.Text), "");
        // Copies are removed even when no new text was written, since reconciling has taken them
        // into account.
        for (const std::string& name : copyNames)
            machine.Remove(name);
        // Every capture known is in the file now, or dropped by a user.
        std::string seen;
        for (const WrenCore::RJournal& journal : journals) {
            // This takes the highest sequence in each journal. FSeen's operator[] starts an unseen
            // machine at 0, so any capture of its counts as news.
            std::uint64_t last = 0;
            for (const WrenCore::RJournalCapture& capture : journal.Captures)
                last = std::max(last, capture.Ref.Seq);
            // Only progress beyond what was last recorded makes a seen line, so a pass with
            // nothing new leaves the journal as it is.
            if (last > FSeen[journal.Machine]) {
                FSeen[journal.Machine] = last;
                seen += WrenCore::JournalSeenLine({journal.Machine, last});
            }
        }
        if (!seen.empty())
            WriteJournal(machine, seen);
    }

    // The user edits the pad (Edit gives the new text) and the pad is saved.
    void Edit(TMachine& machine, const std::string& fileName,
              const std::function<std::string(const std::string&)>& edit) override {
        const std::vector<WrenCore::RJournal> journals = Journals(machine);
        const std::u16string category = WrenCore::U16(FileName);
        const std::string before = machine.Read(fileName);
        // The before text is this machine's file as it is now; the edit works on it alone.
        const std::string after = edit(before);
        // Every capture of the category that a user has not dropped yet is a candidate.
        std::vector<WrenCore::RJournalCapture> known;
        std::set<WrenCore::RCaptureRef> dropped;
        for (const WrenCore::RJournal& journal : journals) {
            // Both removed and released references count as dropped, in the journal of any
            // machine.
            dropped.insert(journal.Removed.begin(), journal.Removed.end());
            dropped.insert(journal.Released.begin(), journal.Released.end());
        }
        for (const WrenCore::RJournal& journal : journals)
            for (const WrenCore::RJournalCapture& capture : journal.Captures)
                if (capture.Category == category && !dropped.contains(capture.Ref))
                    known.push_back(capture);
        // RecordEdit compares the texts against the candidate captures. It gives the references
        // removed and released and any removed texts, and each of these becomes one journal line;
        // removed texts are stamped with the machine's time.
        const WrenCore::REditRecord record =
            WrenCore::RecordEdit(WrenCore::U16(before), WrenCore::U16(after), known,
                                 WrenCore::GuardedCaptures(journals, category));
        std::string lines;
        for (const WrenCore::RCaptureRef& ref : record.Removed)
            lines += WrenCore::JournalRemovedLine(ref);
        for (const WrenCore::RCaptureRef& ref : record.Released)
            lines += WrenCore::JournalReleasedLine(ref);
        for (const std::u16string& text : record.RemovedTexts)
            lines += WrenCore::JournalRemovedTextLine({machine.Now(), category, text});
        // The edited text and its lines go through WriteFile, so the journal lines land before the
        // file does.
        WriteFile(machine, after, lines);
    }

private:
    // How long a version that no journal names waits before it is merged as it is.
    static constexpr std::int64_t UnknownWaitMs = 10000;

    // The journal first, so that a machine given the file knows what it holds.
    void WriteFile(TMachine& machine, const std::string& text, const std::string& lines) {
        // FRecord holds this machine's whole journal text. The lines go in before Journals runs,
        // so the known captures include them.
        FRecord += lines;
        const std::map<std::string, std::uint64_t> knows =
            WrenCore::KnownCaptures(Journals(machine));
        // The wrote line pairs the new text's digest with the captures known at this moment.
        // WriteJournal appends it and writes the journal before the category file changes.
        WriteJournal(machine,
                     WrenCore::JournalWroteLine(WrenCore::TextDigest(WrenCore::U16(text)), knows));
        machine.Write(FileName, text);
    }

    void WriteJournal(TMachine& machine, const std::string& lines) {
        FRecord += lines;
        // The journal file always receives the whole record, never just the new lines.
        machine.Write(JournalFolder + FId + ".journal", FRecord);
    }

    std::vector<WrenCore::RJournal> Journals(const TMachine& machine) const {
        std::vector<WrenCore::RJournal> journals;
        for (const std::string& name : machine.Names()) {
            if (!name.starts_with(JournalFolder) || !name.ends_with(".journal"))
                continue;
            // The id is the name without the folder prefix and without the 8 characters of
            // ".journal".
            const std::string id =
                name.substr(JournalFolder.size(), name.size() - JournalFolder.size() - 8);
            // Its own journal as it wrote it: the shared copy may lag behind.
            journals.push_back(
                WrenCore::ParseJournal(id, id == FId ? FRecord : machine.Read(name)));
        }
        return journals;
    }

    std::string FId;
    // Last capture sequence used; Capture raises it before each use.
    std::uint64_t FSeq = 0;
    std::string FRecord;
    // Highest sequence per machine already written as a seen line.
    std::map<std::string, std::uint64_t> FSeen;
    // -1 means no unknown version is being waited on.
    std::int64_t FUnknownSince = -1;
};

// What a scenario makes: the captures by machine and time, and what users do.
struct RScenario {
    // Simulator options, such as the machine count, stopped machines and conflict limits.
    ROptions Options;
    // Each capture is its time in ms, the machine index and the block it appends.
    std::vector<std::tuple<std::int64_t, int, std::string>> Captures;
    // Each act is its time, its machine and an action given that machine and its program.
    std::vector<std::tuple<std::int64_t, int, std::function<void(TMachine&, IPolicy&)>>> Acts;
    // Captures a user removed on purpose (filled as it happens): they must be gone everywhere.
    std::shared_ptr<std::vector<std::string>> Removed =
        std::make_shared<std::vector<std::string>>();
};

using TPolicyMaker = std::function<std::unique_ptr<IPolicy>(int)>;
using TScenarioMaker = std::function<RScenario(std::mt19937_64&)>;

// Runs one seed; empty when every property holds, else what failed.
std::string RunSeed(std::uint64_t seed, const TScenarioMaker& makeScenario,
                    const TPolicyMaker& makePolicy) {
    // The scenario's random stream is derived from the seed but differs from the simulator's own
    // seed, so one seed fixes both the scenario and its run.
    std::mt19937_64 random(seed * 7919 + 17);
    const RScenario scenario = makeScenario(random);
    TSimulator sim(seed, scenario.Options, makePolicy);
    // Every machine starts in sync with the first run's header-only file.
    for (int i = 0; i < sim.Machines(); ++i) {
        RFile file;
        file.Bytes = Header;
        file.Version[0] = 1;
        // Every machine gets the same bytes and the same Version entry, and machine 0's Counter is
        // set to match it.
        sim.Machine(i).Files[FileName] = file;
    }
    sim.Machine(0).Counter = 1;
    for (const auto& [time, machine, block] : scenario.Captures)
        sim.CaptureAt(time, machine, block);
    for (const auto& [time, machine, act] : scenario.Acts)
        sim.ActAt(time, machine, act);
    // A run that never settles fails the seed without checking the files.
    if (!sim.Run())
        return "did not settle";
    // The wanted blocks are those no user removed. A block is matched by its whole text, so
    // removing "copy B2\r\n" drops every capture with that text.
    std::vector<std::string> wanted;
    for (const auto& [time, machine, block] : scenario.Captures)
        if (std::find(scenario.Removed->begin(), scenario.Removed->end(), block) ==
            scenario.Removed->end())
            wanted.push_back(block);
    // Machine 0's file is the reference. Every machine must keep no conflict copy, hold the same
    // bytes, and hold each wanted block exactly once after the header.
    const std::string& first = sim.Machine(0).Read(FileName);
    for (int i = 0; i < sim.Machines(); ++i) {
        for (const std::string& name : sim.Machine(i).Names())
            if (IsConflictCopy(name))
                return "machine " + std::to_string(i) + " keeps " + name;
        const std::string& text = sim.Machine(i).Read(FileName);
        if (text != first)
            return "machine " + std::to_string(i) + " differs:\n" + text + "---- machine 0:\n" +
                   first;
        std::string why;
        if (!HoldsEachOnce(text, Header, wanted, why))
            return why + " in:\n" + text;
    }
    return {};
}

struct RFigures {
    int Seeds = 0;
    int Failed = 0;
    std::string FirstFailure;
};

// SNIPCASE_SIM_SEEDS runs more (or fewer) seeds than a test's own number.
RFigures RunSeeds(int seeds, const TScenarioMaker& makeScenario, const TPolicyMaker& makePolicy) {
    if (const char* wanted = std::getenv("SNIPCASE_SIM_SEEDS"))
        seeds = std::max(1, std::atoi(wanted));
    RFigures figures;
    const char* only = std::getenv("SNIPCASE_SIM_SEED");
    // With SNIPCASE_SIM_SEED set, the loop runs from that seed to itself, which replays just the
    // seed a failure message names.
    for (int seed = only ? std::atoi(only) : 1; seed <= (only ? std::atoi(only) : seeds); ++seed) {
        ++figures.Seeds;
        const std::string failure =
            RunSeed(static_cast<std::uint64_t>(seed), makeScenario, makePolicy);
        if (failure.empty())
            continue;
        // Every failure is counted, but only the first one's text is kept.
        if (++figures.Failed == 1)
            figures.FirstFailure = "seed " + std::to_string(seed) + ": " + failure;
    }
    return figures;
}

std::int64_t Draw(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    // Both bounds are inclusive.
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// Rounds in which every machine copies at about the same moment; Text gives each capture's block.
RScenario Rounds(std::mt19937_64& random, int machines, int rounds, std::int64_t minGap,
                 std::int64_t maxGap,
                 const std::function<std::string(int machine, int round)>& text) {
    RScenario scenario;
    scenario.Options.Machines = machines;
    // After start-up: every machine's journal is known to the others.
    std::int64_t time = 3000;
    // In each round every machine captures at the round's time plus 0 to 40 ms, and the time then
    // moves on by a gap in [minGap, maxGap]. With 3 rounds and a gap of 3000, captures fall near
    // 3000, 6000 and 9000 ms.
    for (int round = 0; round < rounds; ++round) {
        for (int machine = 0; machine < machines; ++machine)
            scenario.Captures.emplace_back(time + Draw(random, 0, 40), machine,
                                           text(machine, round));
        time += Draw(random, minGap, maxGap);
    }
    return scenario;
}

std::string Name(int machine, int round) {
    // The machine index gives the letter and the round counts from one: Name(1, 1) is "B2".
    return std::string(1, static_cast<char>('A' + machine)) + std::to_string(round + 1);
}

// The faults as scenarios: each is run over many seeds.
const std::vector<std::pair<std::string, TScenarioMaker>>& FaultScenarios() {
    static const std::vector<std::pair<std::string, TScenarioMaker>> scenarios = {
        {"1: two machines copy at once, three rounds 3 s apart",
         [](std::mt19937_64& random) {
             RScenario scenario = Rounds(random, 2, 3, 3000, 3000, [](int m, int r) {
                 return "copy " + Name(m, r) + "\r\n";
             });
             // The other machine's version arrives before the sync engine has seen the capture.
             scenario.Options.ScanDelayMs = 1000;
             scenario.Options.LoseUnscanned = true;
             return scenario;
         }},
        {"2/3: three machines copy at once, rounds 0.3-2.5 s apart",
         [](std::mt19937_64& random) {
             return Rounds(random, 3, 6, 300, 2500,
                           [](int m, int r) { return "copy " + Name(m, r) + "\r\n"; });
         }},
        {"2: as 2/3 with at most one conflict copy kept",
         [](std::mt19937_64& random) {
             RScenario scenario = Rounds(random, 3, 6, 300, 2500, [](int m, int r) {
                 return "copy " + Name(m, r) + "\r\n";
             });
             scenario.Options.MaxConflicts = 1;
             return scenario;
         }},
        {"4: multi-line captures ending in a brace, with a separator",
         [](std::mt19937_64& random) {
             return Rounds(random, 3, 3, 300, 2500, [](int m, int r) {
                 // Machine 0's first block is "if (A1) {\r\nrun_A1();\r\n}\r\n-----\r\n": four
                 // lines, with the brace and the separator alike in every block.
                 return "if (" + Name(m, r) + ") {\r\nrun_" + Name(m, r) + "();\r\n}\r\n-----\r\n";
             });
         }},
        {"4: paragraphs with blank lines",
         [](std::mt19937_64& random) {
             return Rounds(random, 2, 3, 300, 2500, [](int m, int r) {
                 return "para " + Name(m, r) + "\r\n\r\nend " + Name(m, r) + "\r\n";
             });
         }},
        {"5: the same text on every machine, duplicates allowed",
         [](std::mt19937_64& random) {
             return Rounds(random, 3, 2, 300, 2500, [](int, int r) {
                 // Every machine captures the same block in a round, so the wanted list holds it
                 // once for each machine.
                 return "https://example.org/" + std::to_string(r) + "\r\n";
             });
         }},
        {"a machine off the network for 10 s while all capture",
         [](std::mt19937_64& random) {
             RScenario scenario = Rounds(random, 3, 8, 500, 2000, [](int m, int r) {
                 return "copy " + Name(m, r) + "\r\n";
             });
             // Machine 2 is stopped from 1500 ms to 11500 ms, the 10 s of the scenario's name.
             scenario.Options.StoppedMachine = 2;
             scenario.Options.StopFromMs = 1500;
             scenario.Options.StopUntilMs = 11500;
             return scenario;
         }},
        {"a capture deleted on one machine while the others capture",
         [](std::mt19937_64& random) {
             RScenario scenario = Rounds(random, 3, 6, 300, 2500, [](int m, int r) {
                 return "copy " + Name(m, r) + "\r\n";
             });
             const auto removed = scenario.Removed;
             // The act runs on machine 0 between 5000 and 12000 ms.
             scenario.Acts.emplace_back(
                 3000 + Draw(random, 2000, 9000), 0,
                 [removed](TMachine& machine, IPolicy& program) {
                     program.Edit(machine, FileName, [&](const std::string& text) {
                         // The user deletes B's second capture if it is in the pad yet.
                         const std::string line = "copy B2\r\n";
                         // The last occurrence is deleted. When B2 has not reached this machine
                         // yet, the text is kept and nothing is recorded as removed, so nothing
                         // has to be gone.
                         const std::size_t at = text.rfind(line);
                         if (at == std::string::npos)
                             return text;
                         removed->push_back(line);
                         return text.substr(0, at) + text.substr(at + line.size());
                     });
                 });
             return scenario;
         }},
        {"Sort lines on one machine while the others capture",
         [](std::mt19937_64& random) {
             RScenario scenario = Rounds(random, 3, 6, 300, 2500, [](int m, int r) {
                 // The names run against the machine index (machine 0 writes C1), so sorting moves
                 // lines away from the order in which they were captured.
                 return "copy " + Name(2 - m, r) + "\r\n";
             });
             scenario.Acts.emplace_back(
                 3000 + Draw(random, 2000, 9000), 0, [](TMachine& machine, IPolicy& program) {
                     program.Edit(machine, FileName, [](const std::string& text) {
                         std::vector<std::string> lines;
                         // The text after the header is cut at each CR LF, and each piece keeps
                         // its break. This holds because every block in this scenario ends in CR
                         // LF.
                         for (std::size_t at = Header.size(); at < text.size();) {
                             const std::size_t end = text.find("\r\n", at);
                             lines.push_back(text.substr(at, end + 2 - at));
                             at = end + 2;
                         }
                         // std::sort orders the lines bytewise, so "copy A1" comes before "copy
                         // B1".
                         std::sort(lines.begin(), lines.end());
                         std::string sorted = Header;
                         for (const std::string& line : lines)
                             sorted += line;
                         return sorted;
                     });
                 });
             return scenario;
         }},
    };
    return scenarios;
}

// Today's merge against the faults: figures for the record, not a test of today's code.
TEST(SeveralMachinesSimulator, DISABLED_TodaysMergeFigures) {
    const TPolicyMaker todays = [](int) { return std::make_unique<TTodaysMerge>(); };
    for (const auto& [name, scenario] : FaultScenarios()) {
        // 200 seeds per fault. The DISABLED_ prefix makes gtest skip this test unless disabled
        // tests are asked for.
        const RFigures figures = RunSeeds(200, scenario, todays);
        std::fflush(stdout);
        // The first failure is cut to 160 characters to keep each figure short.
        std::printf("today's merge, fault %s: %d of %d seeds fail\n  %s\n", name.c_str(),
                    figures.Failed, figures.Seeds, figures.FirstFailure.substr(0, 160).c_str());
    }
}

// The design: every fault's scenario holds over many seeds.
TEST(SeveralMachinesSimulator, JournalledReconcileHoldsForEveryScenario) {
    const TPolicyMaker journalled = [](int index) { return std::make_unique<TJournalled>(index); };
    // SNIPCASE_SIM_SCENARIO runs only the scenarios whose name contains it; "4:" runs both fault-4
    // scenarios.
    const char* only = std::getenv("SNIPCASE_SIM_SCENARIO");
    for (const auto& [name, scenario] : FaultScenarios()) {
        if (only && name.find(only) == std::string::npos)
            continue;
        // 20 seeds per scenario, unless SNIPCASE_SIM_SEEDS says otherwise.
        const RFigures figures = RunSeeds(20, scenario, journalled);
        EXPECT_EQ(figures.Failed, 0) << name << "\n" << figures.FirstFailure;
    }
}

} // namespace
