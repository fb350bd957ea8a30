/*
 * Tests ChooseQtPlatform, which may set QT_QPA_PLATFORM from the session, and tests ProgramIcon.
 * The environment is a map that the function reads and writes through the first two callbacks. The
 * third callback records that the compositor was asked and returns the data-control protocol
 * offered by the case.
 */
#include "DesktopIntegration.h"

#include <gtest/gtest.h>

#include "WrenCore.Encoding.h"

#include <QIcon>

#include <map>
#include <string>

namespace {

using WrenPlatform::TDataControl;

// One session to test; Name also names the instantiated test.
struct TPlatformCase {
    const char* Name;
    std::map<std::string, std::string> Before;
    TDataControl Offered;
    const char* Expected; // nullptr: QT_QPA_PLATFORM stays unset
    const char* Logged;   // a part of the line logged; nullptr: nothing is logged
};

class ChooseQtPlatformTest : public testing::TestWithParam<TPlatformCase> {};

TEST_P(ChooseQtPlatformTest, FollowsTheSessionAndWhatTheCompositorOffersUnlessTheUserChose) {
    auto environment = GetParam().Before;
    bool asked = false;
    const std::u16string logged = Snipcase::ChooseQtPlatform(
        {[&](const char* Name) -> const char* {
             auto found = environment.find(Name);
             return found == environment.end() ? nullptr : found->second.c_str();
         },
         [&](const char* Name, const char* Value) { environment[Name] = Value; },
         [&] {
             asked = true;
             return GetParam().Offered;
         }});
    // Compared after the call, so the compositor must have been asked exactly when WAYLAND_DISPLAY
    // is present and the user set no platform.
    EXPECT_EQ(asked, environment.contains("WAYLAND_DISPLAY") &&
                         !GetParam().Before.contains("QT_QPA_PLATFORM"))
        << "the compositor is asked in a Wayland session only, and only when the user chose "
           "nothing";
    auto platform = environment.find("QT_QPA_PLATFORM");
    // A case with no expected platform demands that the variable is absent, not merely empty.
    if (!GetParam().Expected)
        EXPECT_EQ(platform, environment.end());
    else if (platform == environment.end())
        ADD_FAILURE() << "QT_QPA_PLATFORM not set";
    else
        EXPECT_EQ(platform->second, GetParam().Expected);
    if (!GetParam().Logged)
        EXPECT_EQ(logged, u"");
    else
        EXPECT_NE(WrenCore::Utf16ToUtf8(logged).find(GetParam().Logged), std::string::npos)
            << WrenCore::Utf16ToUtf8(logged);
}

// With data control offered the result is "wayland;xcb". Without it, a set DISPLAY leads to "xcb".
// An empty DISPLAY counts as no XWayland, so nothing is set and the log says the clipboard cannot
// be monitored. With no WAYLAND_DISPLAY, and with a user's own QT_QPA_PLATFORM, nothing is changed
// or logged.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ChooseQtPlatformTest,
    testing::Values(
        TPlatformCase{"DataControlWithXWayland",
                      {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
                      TDataControl::Wlr,
                      "wayland;xcb",
                      "zwlr_data_control_manager_v1"},
        TPlatformCase{"ExtDataControlWithoutXWayland",
                      {{"WAYLAND_DISPLAY", "/run/user/1000/wayland-1"}},
                      TDataControl::Ext,
                      "wayland;xcb",
                      "ext_data_control_manager_v1"},
        TPlatformCase{"NoDataControlGoesToXWayland",
                      {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
                      TDataControl::None,
                      "xcb",
                      "XWayland"},
        TPlatformCase{"NoDataControlNoXWayland",
                      {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}},
                      TDataControl::None,
                      nullptr,
                      "cannot be monitored"},
        TPlatformCase{"PlainX11", {{"DISPLAY", ":0"}}, TDataControl::Wlr, nullptr, nullptr},
        TPlatformCase{
            "UserChoiceKept",
            {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "xcb"}},
            TDataControl::Wlr,
            "xcb",
            nullptr}),
    [](const testing::TestParamInfo<TPlatformCase>& Info) { return std::string(Info.param.Name); });

TEST(ProgramIconTest, HasTheDrawnIconWhenTheThemeLacksOne) {
    const QIcon icon = Snipcase::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    // Checks that the icon renders at 48×48, not only that it exists.
    EXPECT_FALSE(icon.pixmap(48, 48).isNull());
}

} // namespace
