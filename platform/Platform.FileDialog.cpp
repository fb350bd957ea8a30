/*
 * Holds the program's one file dialog slot, whose factory makes a TQtFileDialogService; the static
 * is made on first call.
 */
#include "Platform.FileDialog.h"

#include "Platform.FileDialogQt.h"

namespace WrenPlatform {

TServiceSlot<IFileDialogService>& FileDialogService() {
    static TServiceSlot<IFileDialogService> slot([]() -> std::unique_ptr<IFileDialogService> {
        return std::make_unique<TQtFileDialogService>();
    });
    return slot;
}

} // namespace WrenPlatform
