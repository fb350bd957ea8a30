// The product's addresses: what the Help menu and the About tab's home-page link open. The build
// may name web addresses (CMake cache variables SNIPCASE_HOME_PAGE_URL and
// SNIPCASE_ABOUT_HOME_PAGE_URL); by default both open the user manual that the package ships,
// which works without a network.
#pragma once

#include <string>
#include <string_view>

namespace Snipcase {

// Where the shipped manual lies relative to the program's folder: share/snipcase/ beside bin/,
// as installed under any prefix, and as made in the build tree beside app/.
inline constexpr std::u16string_view ManualBesideProgram = u"/../share/snipcase/manual.html";
// Where the data folders of the desktop (XDG_DATA_HOME, XDG_DATA_DIRS) keep it.
inline constexpr std::u16string_view ManualInDataFolders = u"snipcase/manual.html";

// The manual's file: beside the program, else in the desktop's data folders; empty when it is
// in neither.
std::u16string ShippedManualFile();

// Opened by the three items of the Help menu: the build's address, else the shipped manual's
// file (empty when it is missing).
std::u16string ProductHomePage();

// The link "Home page" of the About tab: the build's address for it, else the Help menu's.
std::u16string ProductAboutHomePage();

} // namespace Snipcase
