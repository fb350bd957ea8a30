// A deterministic model of several machines that share the categories folder through Syncthing,
// for checking a merge policy over many random interleavings at unit-test speed.
//
// Syncthing's rules as modelled: every local change of a file bumps the machine's counter in the
// file's version vector and reaches each other machine after a random delay, in the order the
// machine sent its changes (one connection between two machines); a version that
// dominates replaces the local one; two concurrent versions with the same bytes are no conflict;
// otherwise the newer modification time wins (on a tie the lower device ID) and the loser is
// kept as "<stem>.sync-conflict-<YYYYMMDD>-<HHMMSS>-<id><ext>", named after its last modifier
// with the clock of the machine that finds the conflict, to the second. A copy of that name that
// is already there is replaced; a conflict on a conflict copy keeps the remote one; copies past
// MaxConflicts are deleted, oldest first. A deletion loses to a concurrent change.
//
// The program on each machine (a policy) captures texts and reacts to what the sync brings after
// a random reaction delay.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace SyncSim {

struct RFile {
    std::string Bytes;
    std::int64_t MTime = 0;
    int Modifier = 0;
    std::map<int, std::uint64_t> Version;
    bool Deleted = false;
    // When the program last wrote it here (simulated time), for the scan that follows.
    std::int64_t WrittenAt = -1;
};

class TSimulator;

// One machine: its folder as the program sees it, and its clock.
class TMachine {
public:
    int Index = 0;
    std::string DeviceId;
    std::int64_t ClockSkewMs = 0;
    std::map<std::string, RFile> Files;

    bool Has(const std::string& name) const;
    const std::string& Read(const std::string& name) const;
    std::vector<std::string> Names() const;
    // Local changes, as a program makes them: the sync engine picks them up and sends them on.
    void Write(const std::string& name, std::string bytes);
    void Remove(const std::string& name);
    std::int64_t Now() const;
    // Asks the program to react again after DelayMs, whatever the sync brings meanwhile.
    void WakeAfter(std::int64_t delayMs);

    TSimulator* Sim = nullptr;
    std::uint64_t Counter = 0;
};

// What a program does on a machine. State kept outside the synced folder lives in the policy.
class IPolicy {
public:
    virtual ~IPolicy() = default;
    virtual void Start(TMachine& machine) = 0;
    // Block: the capture's whole text as the pad adds it, each line ended by CR LF.
    virtual void Capture(TMachine& machine, const std::string& block) = 0;
    // Something in the folder changed through the sync.
    virtual void React(TMachine& machine) = 0;
    // The user edits the category file's text in the pad (Edit gives the new text), and the pad
    // is saved.
    virtual void Edit(TMachine& machine, const std::string& fileName,
                      const std::function<std::string(const std::string&)>& edit) {
        machine.Write(fileName, edit(machine.Read(fileName)));
    }
};

struct ROptions {
    int Machines = 2;
    int MaxConflicts = 10;
    std::int64_t MinDelayMs = 50;
    std::int64_t MaxDelayMs = 1500;
    std::int64_t MaxReactMs = 300;
    std::int64_t MaxSkewMs = 300;
    // How long a local change waits for the sync engine's scan before it is sent. With
    // LoseUnscanned, a version that arrives before the scan replaces the change without a copy,
    // as a sync engine that has not seen it yet does.
    std::int64_t ScanDelayMs = 0;
    bool LoseUnscanned = false;
    // A machine that is off the network between these times (-1: none); it goes on capturing.
    int StoppedMachine = -1;
    std::int64_t StopFromMs = 0;
    std::int64_t StopUntilMs = 0;
};

class TSimulator {
public:
    TSimulator(std::uint64_t seed, const ROptions& options,
               std::function<std::unique_ptr<IPolicy>(int)> makePolicy);
    ~TSimulator();

    // Scheduled work: a capture, or any action of a user, on a machine at a time.
    void CaptureAt(std::int64_t timeMs, int machine, std::string block);
    void ActAt(std::int64_t timeMs, int machine, std::function<void(TMachine&, IPolicy&)> action);
    // Runs until nothing is left to do; false when it has not settled within MaxEvents.
    bool Run(std::size_t maxEvents = 200000);

    TMachine& Machine(int i) { return *FMachines[static_cast<std::size_t>(i)]; }
    int Machines() const { return static_cast<int>(FMachines.size()); }
    std::int64_t Now() const { return FNow; }
    std::mt19937_64& Random() { return FRandom; }
    std::int64_t Draw(std::int64_t low, std::int64_t high);

    void Wake(TMachine& machine, std::int64_t delayMs);
    // Called by TMachine on a local change.
    void Announce(TMachine& from, const std::string& name);

private:
    struct REvent {
        std::int64_t Time;
        std::uint64_t Order;
        std::function<void()> Run;
        bool operator>(const REvent& other) const {
            return Time != other.Time ? Time > other.Time : Order > other.Order;
        }
    };
    void At(std::int64_t time, std::function<void()> run);
    void Receive(TMachine& to, const std::string& name, const RFile& sent);
    void ScheduleReact(TMachine& machine);
    bool Stopped(int machine, std::int64_t time) const;

    ROptions FOptions;
    std::mt19937_64 FRandom;
    std::vector<std::unique_ptr<TMachine>> FMachines;
    std::vector<std::unique_ptr<IPolicy>> FPolicies;
    std::vector<bool> FReactPending;
    std::map<std::pair<int, int>, std::int64_t> FLastDelivery;
    std::priority_queue<REvent, std::vector<REvent>, std::greater<>> FEvents;
    std::uint64_t FOrder = 0;
    std::int64_t FNow = 0;
};

// "<stem>.sync-conflict-" names.
bool IsConflictCopy(std::string_view name);

// True when Text is Header followed by the blocks, each exactly once, whole and contiguous, in
// any order; otherwise Why says what is wrong.
bool HoldsEachOnce(std::string_view text, std::string_view header,
                   const std::vector<std::string>& blocks, std::string& why);

} // namespace SyncSim
