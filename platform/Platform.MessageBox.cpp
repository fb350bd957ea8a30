/*
 * Splits a message box's flag word into its icon, its button set, its default button and its
 * escape answer. Also keeps the slot through which the message box service is reached, with the Qt
 * service given as its factory.
 */
#include "Platform.MessageBox.h"

#include "Platform.MessageBoxQt.h"

namespace WrenPlatform {

TMsgBoxIcon MessageBoxIcon(int flags) {
    // Only bits 4 to 7 pick the icon: 0x34 gives Warning, and an unknown value gives no icon.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return TMsgBoxIcon::Error;
    case MB_ICONQUESTION:
        return TMsgBoxIcon::Question;
    case MB_ICONWARNING:
        return TMsgBoxIcon::Warning;
    case MB_ICONINFORMATION:
        return TMsgBoxIcon::Information;
    default:
        return TMsgBoxIcon::None;
    }
}

std::vector<int> MessageBoxButtons(int flags) {
    // Set values 7 to 15 fall back to a lone OK button.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int MessageBoxDefaultButton(int flags) {
    const std::vector<int> buttons = MessageBoxButtons(flags);
    // MB_YESNO | MB_DEFBUTTON2 gives index 1, so IDNO; an index past the set, as with
    // MB_DEFBUTTON3 and MB_YESNO, falls back to the first button.
    const std::size_t index = std::size_t((flags & 0xF00) >> 8);
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBoxEscapeAnswer(int flags) {
    const std::vector<int> buttons = MessageBoxButtons(flags);
    if (buttons.size() == 1)
        return buttons.front();
    for (int id : buttons)
        if (id == IDCANCEL)
            return IDCANCEL;
    // Reached for sets that have more than one button and no Cancel: MB_ABORTRETRYIGNORE and
    // MB_YESNO.
    return 0; // the user has to choose
}

TServiceSlot<IMessageBoxService>& MessageBoxService() {
    static TServiceSlot<IMessageBoxService> slot([]() -> std::unique_ptr<IMessageBoxService> {
        return std::make_unique<TQtMessageBoxService>();
    });
    return slot;
}

} // namespace WrenPlatform
