// Which clipboard backend a Wayland session can have: the compositor's data-control protocol, in
// one of its two versions, or none (then the program goes through XWayland). Asked before the
// application object exists, to choose the window's platform; the backend itself is in wayland/.
#pragma once

namespace WrenPlatform {

// zwlr_data_control_manager_v1 (wlroots compositors, KDE Plasma) or its successor
// ext_data_control_manager_v1.
enum class TDataControl { None, Wlr, Ext };

// Which data-control manager the compositor named by displayName (nullptr: $WAYLAND_DISPLAY)
// offers; None when there is no compositor to ask or it offers neither.
TDataControl OfferedDataControl(const char* displayName = nullptr);

// The protocol's manager interface name ("zwlr_data_control_manager_v1"...); "" for None.
const char* DataControlName(TDataControl protocol);

} // namespace WrenPlatform
