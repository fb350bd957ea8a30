// Modal message boxes described by the flag words the program's callers use: a button set, an
// icon and a default button, answered with the identifier of the pressed button.
#pragma once

#include "Platform.ServiceSlot.h"

#include <string>
#include <vector>

namespace WrenPlatform {

// Button sets (low four bits of the flags).
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_CANCELTRYCONTINUE = 0x6;
// Icons.
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
// Which button Enter presses.
inline constexpr int MB_DEFBUTTON1 = 0x000;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;

// Identifiers of the pressed button.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

enum class TMsgBoxIcon { None, Error, Question, Warning, Information };

struct RMessageBoxRequest {
    std::u16string Caption;
    std::u16string Text;
    int Flags = MB_OK;
};

// How the flags read: the icon, the buttons from left to right (by identifier), the button that
// Enter presses, and the answer when the box is closed without a button (0 when it cannot be).
TMsgBoxIcon MessageBoxIcon(int flags);
std::vector<int> MessageBoxButtons(int flags);
int MessageBoxDefaultButton(int flags);
int MessageBoxEscapeAnswer(int flags);

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // Shows the box modally on the user-interface thread; returns the pressed button's identifier.
    virtual int Show(const RMessageBoxRequest& request) = 0;
};

// The message boxes in use: Qt's unless a test installed another.
TServiceSlot<IMessageBoxService>& MessageBoxService();

} // namespace WrenPlatform
