// Numbers for strings, as the global atom table hands them out: the first string gets 0xC000,
// the same string (in any letter case) gets the same number again and counts one more user,
// and a number is freed when its last user deletes it. Here the table belongs to the process;
// the numbers serve as identifiers of hot-key registrations.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace WrenPlatform {

class TAtomTable {
public:
    static constexpr std::uint16_t FirstAtom = 0xC000;
    static constexpr std::size_t MaxNameLength = 255;

    // The atom of name; 0 for an empty name, a name longer than MaxNameLength, or a full table.
    std::uint16_t Add(std::u16string_view name);
    // Drops one user of atom; false when it is not in the table.
    bool Delete(std::uint16_t atom);
    // The name as first added; empty for an unknown atom.
    std::u16string Name(std::uint16_t atom) const;
    std::size_t Count() const { return FEntries.size(); }

private:
    struct REntry {
        std::u16string Name;
        std::u16string Key; // case-folded name
        unsigned Users = 0;
    };
    std::map<std::uint16_t, REntry> FEntries;
    std::map<std::u16string, std::uint16_t> FByKey;
    std::set<std::uint16_t> FFreed;       // numbers given back, handed out again lowest first
    std::uint32_t FNextFresh = FirstAtom; // numbers from here on were never used
};

} // namespace WrenPlatform
