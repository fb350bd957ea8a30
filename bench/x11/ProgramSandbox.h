// A private home for one run of the program: its own HOME, XDG folders and runtime folder under a
// fresh temporary folder, removed with the sandbox. Only the font and shader caches are shared, as
// they are between the runs of a real user.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace SnipcaseBench {

class ProgramSandbox {
public:
    ProgramSandbox();
    ~ProgramSandbox();
    ProgramSandbox(const ProgramSandbox&) = delete;
    ProgramSandbox& operator=(const ProgramSandbox&) = delete;

    // The folder of the category files and the pad file of the first category.
    std::filesystem::path CategoriesFolder() const;
    std::filesystem::path MainCategoryFile() const;
    // Where the program's standard output and error go.
    std::filesystem::path OutputFile() const;

    // The whole environment of the program on X display Display.
    std::vector<std::string> Environment(const std::string& display) const;

private:
    std::filesystem::path FRoot;
};

// A fresh folder under $TMPDIR (or /tmp), Prefix followed by random characters.
std::filesystem::path MakeTemporaryFolder(const std::string& prefix);

} // namespace SnipcaseBench
