#include "DesktopIntegration.h"

#include <gtest/gtest.h>

#include <QIcon>

#include <map>
#include <string>

namespace {

struct TPlatformCase {
    const char* Name;
    std::map<std::string, std::string> Before;
    const char* Expected; // nullptr: QT_QPA_PLATFORM stays unset
};

class PreferX11OnWaylandTest : public testing::TestWithParam<TPlatformCase> {};

TEST_P(PreferX11OnWaylandTest, ChoosesXcbOnlyWhenWaylandOffersX11AndTheUserChoseNothing) {
    auto environment = GetParam().Before;
    Snipcase::PreferX11OnWayland(
        {[&](const char* Name) -> const char* {
             auto found = environment.find(Name);
             return found == environment.end() ? nullptr : found->second.c_str();
         },
         [&](const char* Name, const char* Value) { environment[Name] = Value; }});
    auto platform = environment.find("QT_QPA_PLATFORM");
    if (!GetParam().Expected) {
        EXPECT_EQ(platform, environment.end());
        return;
    }
    ASSERT_NE(platform, environment.end());
    EXPECT_EQ(platform->second, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PreferX11OnWaylandTest,
    testing::Values(
        TPlatformCase{
            "WaylandWithXWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "xcb"},
        TPlatformCase{"PlainX11", {{"DISPLAY", ":0"}}, nullptr},
        TPlatformCase{"WaylandWithoutX11", {{"WAYLAND_DISPLAY", "wayland-0"}}, nullptr},
        TPlatformCase{"EmptyDisplay", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, nullptr},
        TPlatformCase{
            "UserChoiceKept",
            {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
            "wayland"}),
    [](const testing::TestParamInfo<TPlatformCase>& Info) { return std::string(Info.param.Name); });

TEST(ProgramIconTest, HasTheDrawnIconWhenTheThemeLacksOne) {
    const QIcon icon = Snipcase::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(48, 48).isNull());
}

} // namespace
