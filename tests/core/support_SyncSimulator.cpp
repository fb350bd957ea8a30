/*
 * Runs the simulation as a priority queue of timed closures, taken in time order and then in
 * scheduling order. A local Write or Remove bumps the machine's counter in the file's version
 * vector and Announce schedules one delivery per peer; Receive compares version vectors and
 * replaces the file, merges equal content, settles a deletion or writes a conflict copy, then asks
 * the receiver's policy to React through ScheduleReact. HoldsEachOnce checks a final text by
 * tiling it with the expected blocks.
 */
#include "SyncSimulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace SyncSim {

namespace {

// How the first version vector relates to the second.
enum class TOrder { Equal, Before, After, Concurrent };

// A counter missing from a vector counts as zero. Example: a = {0:2}, b = {0:1, 1:1}: a is greater
// at 0 and less at 1, so Concurrent.
TOrder Compare(const std::map<int, std::uint64_t>& a, const std::map<int, std::uint64_t>& b) {
    bool less = false;
    bool greater = false;
    auto value = [](const std::map<int, std::uint64_t>& v, int key) {
        const auto found = v.find(key);
        return found == v.end() ? std::uint64_t(0) : found->second;
    };
    std::vector<int> keys;
    for (const auto& [key, counter] : a)
        keys.push_back(key);
    for (const auto& [key, counter] : b)
        keys.push_back(key);
    for (int key : keys) {
        less = less || value(a, key) < value(b, key);
        greater = greater || value(a, key) > value(b, key);
    }
    if (less && greater)
        return TOrder::Concurrent;
    return less ? TOrder::Before : greater ? TOrder::After : TOrder::Equal;
}

// Per-device maximum. Example: {0:2} and {0:1, 1:3} give {0:2, 1:3}, which dominates both.
std::map<int, std::uint64_t> Merged(std::map<int, std::uint64_t> a,
                                    const std::map<int, std::uint64_t>& b) {
    for (const auto& [key, counter] : b)
        a[key] = std::max(a[key], counter);
    return a;
}

// The name Syncthing gives the loser: its last modifier, the finder's clock to the second.
std::string ConflictName(const std::string& name, std::int64_t clockMs, const std::string& device) {
    // Splits at the last dot: "cats.txt" gives stem "cats" and ext ".txt".
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    // Milliseconds become whole seconds on a fixed base, so two conflicts found within the same
    // second get the same name and the later copy replaces the earlier.
    const std::time_t seconds = static_cast<std::time_t>(1'800'000'000 + clockMs / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stem + ".sync-conflict-" + stamp + "-" + device + ext;
}

// Drops the ".sync-conflict-..." part and keeps the extension:
// "cats.sync-conflict-20270115-083000-DDDDDDD.txt" gives "cats.txt".
std::string OriginalOf(const std::string& copy) {
    const std::size_t at = copy.find(".sync-conflict-");
    const std::size_t dot = copy.rfind('.');
    return copy.substr(0, at) + (dot == std::string::npos || dot < at ? "" : copy.substr(dot));
}

} // namespace

bool IsConflictCopy(std::string_view name) {
    return name.find(".sync-conflict-") != std::string_view::npos;
}

// Deleted files stay in Files as tombstones with their version, so that later deliveries are
// compared against the deletion.
bool TMachine::Has(const std::string& name) const {
    const auto found = Files.find(name);
    return found != Files.end() && !found->second.Deleted;
}

const std::string& TMachine::Read(const std::string& name) const {
    // A static empty string gives a reference that stays valid for a missing or deleted file.
    static const std::string none;
    const auto found = Files.find(name);
    return found == Files.end() || found->second.Deleted ? none : found->second.Bytes;
}

std::vector<std::string> TMachine::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : Files)
        if (!file.Deleted)
            names.push_back(name);
    return names;
}

std::int64_t TMachine::Now() const {
    return Sim->Now() + ClockSkewMs;
}

void TMachine::WakeAfter(std::int64_t delayMs) {
    Sim->Wake(*this, delayMs);
}

void TMachine::Write(const std::string& name, std::string bytes) {
    RFile& file = Files[name];
    // Rewriting the same bytes to a live file is no change and sends nothing; an entry just made
    // by Files[name] has an empty version, so it always counts as a change.
    if (!file.Deleted && file.Version.size() > 0 && file.Bytes == bytes)
        return;
    file.Bytes = std::move(bytes);
    file.Deleted = false;
    file.MTime = Now();
    file.Modifier = Index;
    // Counter is per machine, so every local change gets a larger counter than any before it here.
    file.Version[Index] = ++Counter;
    // WrittenAt is kept in unskewed simulation time, since Receive compares it with FNow.
    file.WrittenAt = Sim->Now();
    if (std::getenv("SNIPCASE_SIM_TRACE"))
        std::printf("%lld m%d writes %s:\n%s\n", static_cast<long long>(Sim->Now()), Index,
                    name.c_str(), file.Bytes.c_str());
    Sim->Announce(*this, name);
}

void TMachine::Remove(const std::string& name) {
    const auto found = Files.find(name);
    if (found == Files.end() || found->second.Deleted)
        return;
    found->second.Deleted = true;
    found->second.Bytes.clear();
    found->second.MTime = Now();
    found->second.Modifier = Index;
    // A deletion bumps the version and is announced like any change.
    found->second.Version[Index] = ++Counter;
    Sim->Announce(*this, name);
}

TSimulator::TSimulator(std::uint64_t seed, const ROptions& options,
                       std::function<std::unique_ptr<IPolicy>(int)> makePolicy)
    : FOptions(options), FRandom(seed) {
    for (int i = 0; i < options.Machines; ++i) {
        auto machine = std::make_unique<TMachine>();
        machine->Index = i;
        // Seven letters as Syncthing's short IDs; their order decides ties.
        machine->DeviceId = std::string(7, static_cast<char>('A' + (i * 7 + 3) % 26));
        machine->ClockSkewMs = Draw(-options.MaxSkewMs, options.MaxSkewMs);
        machine->Sim = this;
        FMachines.push_back(std::move(machine));
        FPolicies.push_back(makePolicy(i));
        FReactPending.push_back(false);
    }
    // Start runs only once every machine exists, so a write made in Start is announced to all
    // peers.
    for (int i = 0; i < options.Machines; ++i)
        FPolicies[static_cast<std::size_t>(i)]->Start(Machine(i));
}

TSimulator::~TSimulator() = default;

std::int64_t TSimulator::Draw(std::int64_t low, std::int64_t high) {
    // Both bounds are inclusive.
    return std::uniform_int_distribution<std::int64_t>(low, high)(FRandom);
}

void TSimulator::At(std::int64_t time, std::function<void()> run) {
    // FOrder breaks ties between equal times in scheduling order, which keeps a run the same for a
    // seed.
    FEvents.push({time, FOrder++, std::move(run)});
}

bool TSimulator::Stopped(int machine, std::int64_t time) const {
    // The stop interval is half open: StopUntilMs itself is no longer stopped.
    return machine == FOptions.StoppedMachine && time >= FOptions.StopFromMs &&
           time < FOptions.StopUntilMs;
}

void TSimulator::CaptureAt(std::int64_t timeMs, int machine, std::string block) {
    // A stopped machine is off the network; its program goes on capturing.
    At(timeMs, [this, machine, block = std::move(block)] {
        FPolicies[static_cast<std::size_t>(machine)]->Capture(Machine(machine), block);
    });
}

void TSimulator::ActAt(std::int64_t timeMs, int machine,
                       std::function<void(TMachine&, IPolicy&)> action) {
    At(timeMs, [this, machine, action = std::move(action)] {
        action(Machine(machine), *FPolicies[static_cast<std::size_t>(machine)]);
    });
}

void TSimulator::Announce(TMachine& from, const std::string& name) {
    // Each peer pulls the version the sender holds when the request reaches it, as Syncthing
    // pulls blocks of the file as it is then.
    for (int i = 0; i < Machines(); ++i) {
        if (i == from.Index)
            continue;
        std::int64_t when =
            FNow + FOptions.ScanDelayMs + Draw(FOptions.MinDelayMs, FOptions.MaxDelayMs);
        // A delivery due while either end is off the network waits until after StopUntilMs.
        // Example: stop 1000 to 5000, due 1200: it arrives at 5000 plus a fresh random delay.
        if (Stopped(from.Index, when) || Stopped(i, when))
            when = std::max(when, FOptions.StopUntilMs + Draw(0, FOptions.MaxDelayMs));
        // One connection between two machines: what one sends arrives in the order it was sent.
        std::int64_t& last = FLastDelivery[{from.Index, i}];
        // A later send never overtakes an earlier one: if the first arrives at 900 and the second
        // draws 400, the second moves to 900 and, by scheduling order, still comes after.
        when = std::max(when, last);
        last = when;
        const int sender = from.Index;
        At(when, [this, i, sender, name] {
            // The sender's file is copied at arrival, not at announcement, so several quick writes
            // may deliver the same latest version more than once; repeats compare Equal and are
            // ignored.
            const RFile version = Machine(sender).Files[name];
            Receive(Machine(i), name, version);
        });
    }
}

void TSimulator::Wake(TMachine& machine, std::int64_t delayMs) {
    // Unlike ScheduleReact, wakes are not merged; each one runs React.
    At(FNow + delayMs,
       [this, &machine] { FPolicies[static_cast<std::size_t>(machine.Index)]->React(machine); });
}

void TSimulator::ScheduleReact(TMachine& machine) {
    // At most one react is pending per machine, whatever number of deliveries arrive before it
    // runs.
    if (FReactPending[static_cast<std::size_t>(machine.Index)])
        return;
    FReactPending[static_cast<std::size_t>(machine.Index)] = true;
    At(FNow + Draw(1, FOptions.MaxReactMs), [this, &machine] {
        // Cleared before React runs, so a delivery during or after it schedules a new one.
        FReactPending[static_cast<std::size_t>(machine.Index)] = false;
        FPolicies[static_cast<std::size_t>(machine.Index)]->React(machine);
    });
}

void TSimulator::Receive(TMachine& to, const std::string& name, const RFile& sent) {
    RFile remote = sent;
    remote.WrittenAt = -1; // written there, not here
    const auto found = to.Files.find(name);
    // An unknown file is taken as it is; a tombstone taken this way changes nothing visible, so no
    // react.
    if (found == to.Files.end()) {
        to.Files[name] = remote;
        if (!remote.Deleted)
            ScheduleReact(to);
        return;
    }
    RFile& local = found->second;
    // The local change is still within its scan delay and its own announcement is not yet due, so
    // a concurrent remote version replaces it without a copy. Example: ScanDelayMs 500, written at
    // 1000, remote arrives at 1300: the local text is lost.
    if (FOptions.LoseUnscanned && !local.Deleted && local.WrittenAt >= 0 &&
        FNow < local.WrittenAt + FOptions.ScanDelayMs &&
        Compare(remote.Version, local.Version) == TOrder::Concurrent) {
        local = remote;
        local.WrittenAt = -1;
        ScheduleReact(to);
        return;
    }
    switch (Compare(remote.Version, local.Version)) {
    case TOrder::Equal:
    // This machine already has that version or a newer one.
    case TOrder::Before:
        return;
    case TOrder::After:
        local = remote;
        local.WrittenAt = -1;
        ScheduleReact(to);
        return;
    case TOrder::Concurrent:
        break;
    }
    const auto version = Merged(local.Version, remote.Version);
    if (local.Deleted == remote.Deleted && local.Bytes == remote.Bytes) {
        // No react, as the folder's content is unchanged.
        local.Version = version; // the same content is no conflict
        return;
    }
    if (local.Deleted != remote.Deleted) {
        // A change wins over a deletion.
        if (local.Deleted) {
            local = remote;
            local.Version = version;
            ScheduleReact(to);
        } else {
            local.Version = version;
            local.Version[to.Index] = ++to.Counter;
            Announce(to, name);
        }
        return;
    }
    if (IsConflictCopy(name)) {
        // Not copied again: the remote one takes the local one's place.
        local = remote;
        local.Version = version;
        ScheduleReact(to);
        return;
    }
    // The newer modification time wins, and times come from skewed clocks, so skew can decide; on
    // a tie the lower device ID string wins.
    const bool remoteWins = remote.MTime != local.MTime ? remote.MTime > local.MTime
                                                        : Machine(remote.Modifier).DeviceId <
                                                              Machine(local.Modifier).DeviceId;
    // The loser is copied out before local may be overwritten.
    const RFile loser = remoteWins ? local : remote;
    const std::string copy = ConflictName(name, to.Now(), Machine(loser.Modifier).DeviceId);
    if (remoteWins) {
        local = remote;
        local.Version = version;
    } else {
        local.Version = version;
        // As at a deletion, the bump lets the peer take this content as a dominating version,
        // without a copy of its own.
        local.Version[to.Index] = ++to.Counter;
        Announce(to, name);
    }
    // Written as a local change, so the copy is itself announced to the peers; an existing copy of
    // that name with other bytes is replaced.
    to.Write(copy, loser.Bytes);
    // Past MaxConflicts the oldest copies of this file go.
    std::vector<std::string> copies;
    for (const std::string& other : to.Names())
        if (IsConflictCopy(other) && OriginalOf(other) == name)
            copies.push_back(other);
    // Copies of one file share the stem, so name order is stamp order, oldest first; within one
    // second the device ID decides.
    std::sort(copies.begin(), copies.end());
    // Removes from the front until MaxConflicts remain: 12 copies with MaxConflicts 10 remove the
    // two oldest; a negative MaxConflicts keeps all.
    for (std::size_t i = 0; FOptions.MaxConflicts >= 0 &&
                            copies.size() - i > static_cast<std::size_t>(FOptions.MaxConflicts);
         ++i)
        to.Remove(copies[i]);
    ScheduleReact(to);
}

// The check comes before each event, so exactly maxEvents run and false means events were still
// queued.
bool TSimulator::Run(std::size_t maxEvents) {
    for (std::size_t n = 0; !FEvents.empty(); ++n) {
        if (n == maxEvents)
            return false;
        REvent event = FEvents.top();
        FEvents.pop();
        // Simulated time jumps straight to the event's time.
        FNow = event.Time;
        event.Run();
    }
    return true;
}

bool HoldsEachOnce(std::string_view text, std::string_view header,
                   const std::vector<std::string>& blocks, std::string& why) {
    if (!text.starts_with(header)) {
        why = "the header is gone";
        return false;
    }
    // Counts, so that equal captures must each appear as often as they were made.
    std::map<std::string, int> wanted;
    for (const std::string& block : blocks)
        ++wanted[block];
    // Tiles the rest with the blocks, trying each that fits (texts may be equal or prefixes).
    std::size_t steps = 0;
    std::function<bool(std::size_t)> tile = [&](std::size_t at) {
        // Past the step limit the search gives up as if no tiling existed, and the diagnosis below
        // still runs.
        if (++steps > 200000)
            return false;
        if (at == text.size()) {
            for (const auto& [block, count] : wanted)
                if (count != 0)
                    return false;
            return true;
        }
        for (auto& [block, count] : wanted) {
            // At the end of the text substr is shorter than the block and so fails to match.
            // Example: blocks "ab" and "abc", text "abcab": "ab" first leaves "cab", which fits
            // none, so it backtracks, takes "abc", then "ab".
            if (count == 0 || text.substr(at, block.size()) != block)
                continue;
            --count;
            const bool done = tile(at + block.size());
            ++count;
            if (done)
                return true;
        }
        return false;
    };
    if (tile(header.size()))
        return true;
    // Say which capture is missing or doubled, for the failure's message.
    for (const auto& [block, count] : wanted) {
        std::size_t found = 0;
        // Counts overlapping matches over the whole text, header included, and compares them with
        // the number made.
        for (std::size_t at = text.find(block); at != std::string_view::npos;
             at = text.find(block, at + 1))
            ++found;
        if (found != static_cast<std::size_t>(count)) {
            why = "\"" + block + "\" is there " + std::to_string(found) + " times, made " +
                  std::to_string(count);
            return false;
        }
    }
    // Every block occurs as often as made, yet no tiling exists: blocks are split, interleaved or
    // mixed with other text.
    why = "the captures are not whole and contiguous";
    return false;
}

} // namespace SyncSim
