/*
 * Implements the fixture: SetUp makes a mkdtemp folder and points HOME and the XDG variables into
 * it through SetEnv, which records each variable's value from before the test, and TearDown puts
 * those back before it removes the folder.
 */
#include "support_TempEnv.h"

#include "WrenCore.Encoding.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace WrenTest {

void TempEnvTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wrentest-XXXXXX").string();
    // ASSERT_NE returns from SetUp on failure, and gtest then skips the test body.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FRoot = pattern;
    MakeFolder(Path("home"));
    SetEnv("HOME", Path("home"));
    SetEnv("XDG_CONFIG_HOME", Path("home/.config"));
    SetEnv("XDG_CONFIG_DIRS", Path("etc/xdg"));
}

void TempEnvTest::TearDown() {
    // A saved nullopt means the variable was unset before the test, so it is unset again.
    for (const auto& [name, value] : FSaved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    FSaved.clear();
    std::error_code ignored;
    std::filesystem::remove_all(FRoot, ignored);
}

void TempEnvTest::SetEnv(const char* name, const std::string& value) {
    // Only the first change of a variable saves it, so after several SetEnv calls TearDown still
    // restores the value from before the test.
    if (!FSaved.count(name)) {
        const char* old = std::getenv(name);
        FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.c_str(), 1);
}

void TempEnvTest::UnsetEnv(const char* name) {
    if (!FSaved.count(name)) {
        const char* old = std::getenv(name);
        FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    unsetenv(name);
}

std::u16string TempEnvTest::UPath(const std::string& relative) const {
    return WrenCore::Utf8ToUtf16(Path(relative));
}

void TempEnvTest::WriteBytes(const std::string& path, const std::string& bytes) {
    // Parent folders are made first, so a test can write deep paths such as "home/.config/x/y".
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string TempEnvTest::ReadBytes(const std::string& path) {
    // A file that cannot be opened gives an empty string rather than a failure.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TempEnvTest::Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

void TempEnvTest::MakeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
}

} // namespace WrenTest
