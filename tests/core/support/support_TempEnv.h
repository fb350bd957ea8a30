// A private scratch folder per test, with HOME and the XDG folders pointing into it, so that no
// test touches the real user's configuration and parallel tests never share files.
#pragma once

#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace WrenTest {

class TempEnvTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets an environment variable for this test; TearDown restores the old value.
    void SetEnv(const char* name, const std::string& value);
    void UnsetEnv(const char* name);

    // Absolute path of a file inside the scratch folder (UTF-8 and UTF-16 forms).
    std::string Path(const std::string& relative) const { return FRoot + "/" + relative; }
    std::u16string UPath(const std::string& relative) const;

    static void WriteBytes(const std::string& path, const std::string& bytes);
    static std::string ReadBytes(const std::string& path);
    static bool Exists(const std::string& path);
    static void MakeFolder(const std::string& path);

    std::string FRoot;

private:
    std::map<std::string, std::optional<std::string>> FSaved;
};

// Runs f and expects the always-on assertion with exactly this message, raised by this unit.
template <class F>
void ExpectAssertion(F f, const std::u16string& message, const std::string& unit) {
    try {
        f();
        ADD_FAILURE() << "no assertion failed, expected: " << WrenCore::U8(message);
    } catch (const WrenCore::EAssertionFailed& e) {
        EXPECT_EQ(WrenCore::U8(e.Message()), WrenCore::U8(message));
        EXPECT_EQ(e.Unit(), unit);
    }
}

} // namespace WrenTest
