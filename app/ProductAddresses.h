// The product's web addresses, settings of the build (CMake cache variables
// SNIPCASE_HOME_PAGE_URL and SNIPCASE_ABOUT_HOME_PAGE_URL).
#pragma once

#include <string_view>

#if !defined(SNIPCASE_HOME_PAGE_URL) || !defined(SNIPCASE_ABOUT_HOME_PAGE_URL)
#error "The build defines the product addresses (app/CMakeLists.txt)."
#endif

namespace Snipcase {

#define SNIPCASE_U16(text) u"" text
// Opened by the three items of the Help menu.
inline constexpr std::u16string_view ProductHomePage = SNIPCASE_U16(SNIPCASE_HOME_PAGE_URL);
// The link "Home page" of the About tab.
inline constexpr std::u16string_view ProductAboutHomePage =
    SNIPCASE_U16(SNIPCASE_ABOUT_HOME_PAGE_URL);
#undef SNIPCASE_U16

} // namespace Snipcase
