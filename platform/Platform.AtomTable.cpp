/*
 * Gives each case-folded name one 16-bit number with a user count. Add either counts one more user
 * of a known key or stores a new entry under the lowest freed number, else the next fresh one.
 * Delete undoes one Add; the last one removes the entry from both maps and frees its number.
 */
#include "Platform.AtomTable.h"

#include <QString>

namespace WrenPlatform {

namespace {

std::u16string FoldCase(std::u16string_view name) {
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()))
        .toCaseFolded()
        .toStdU16String();
}

} // namespace

std::uint16_t TAtomTable::Add(std::u16string_view name) {
    if (name.empty() || name.size() > MaxNameLength)
        return 0;
    // The fold is the key, so "Hot" and "HOT" share an atom, while the entry keeps the spelling
    // first added for Name.
    std::u16string key = FoldCase(name);
    if (auto found = FByKey.find(key); found != FByKey.end()) {
        ++FEntries[found->second].Users;
        return found->second;
    }
    std::uint16_t atom;
    if (!FFreed.empty()) {
        atom = *FFreed.begin();
        FFreed.erase(FFreed.begin());
    } else if (FNextFresh <= 0xFFFF) {
        atom = static_cast<std::uint16_t>(FNextFresh++);
    } else {
        return 0;
    }
    FByKey.emplace(key, atom);
    FEntries.emplace(atom, REntry{std::u16string(name), std::move(key), 1});
    return atom;
}

bool TAtomTable::Delete(std::uint16_t atom) {
    auto found = FEntries.find(atom);
    if (found == FEntries.end())
        return false;
    if (--found->second.Users == 0) {
        // FByKey is erased first: the call reads the entry's Key, which the next line destroys.
        FByKey.erase(found->second.Key);
        FEntries.erase(found);
        FFreed.insert(atom);
    }
    return true;
}

std::u16string TAtomTable::Name(std::uint16_t atom) const {
    auto found = FEntries.find(atom);
    return found == FEntries.end() ? std::u16string() : found->second.Name;
}

} // namespace WrenPlatform
