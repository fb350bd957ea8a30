#include "CategoryFolder.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.IO.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace Snipcase {

namespace {

constexpr std::u16string_view TextExtension = u".txt";

// The categories of a first run, in the order it lists them.
constexpr std::array<std::u16string_view, 4> FirstRunCategories = {u"Main category", u"Category 2",
                                                                   u"Category 3", u"etc"};

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

} // namespace

bool IsCategoryFileName(std::u16string_view FileName) {
    if (FileName.size() <= TextExtension.size() || !FileName.ends_with(TextExtension))
        return false;
    // Hidden files are the sync engine's (and an editor's backups), never the user's categories.
    if (FileName.starts_with(u".") || FileName.starts_with(u"~"))
        return false;
    return !Contains(FileName, u" (conflict ") && !Contains(FileName, u".sync-conflict-") &&
           !Contains(FileName, u"conflicted copy");
}

std::vector<std::u16string> CategoryNamesInFolder(const std::u16string& Folder) {
    std::vector<std::u16string> names;
    const auto folder = WrenCore::ToSystemPath(Folder);
    if (!folder)
        return names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A name that is no UTF-8 could not be written back under the same name.
        if (!WrenCore::IsWellFormedUtf8(name))
            continue;
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        const std::u16string fileName = WrenCore::U16(name);
        if (!IsCategoryFileName(fileName))
            continue;
        std::u16string category = fileName.substr(0, fileName.size() - TextExtension.size());
        // A name that the list would change (characters a file name cannot hold elsewhere, blanks
        // at its ends) would name another file.
        if (std::any_of(category.begin(), category.end(), WrenCore::IsInvalidFileNameChar) ||
            category.front() <= u' ' || category.back() <= u' ')
            continue;
        names.push_back(std::move(category));
    }
    const auto rank = [](const std::u16string& name) {
        const auto found = std::find(FirstRunCategories.begin(), FirstRunCategories.end(), name);
        return found - FirstRunCategories.begin();
    };
    std::sort(names.begin(), names.end(), [&](const std::u16string& a, const std::u16string& b) {
        const auto rankA = rank(a);
        const auto rankB = rank(b);
        return rankA != rankB ? rankA < rankB : a < b;
    });
    return names;
}

} // namespace Snipcase
