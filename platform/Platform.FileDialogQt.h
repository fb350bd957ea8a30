// File dialogs on QFileDialog.
#pragma once

#include "Platform.FileDialog.h"

#include <QStringList>

#include <string_view>

namespace WrenPlatform {

class TQtFileDialogService : public IFileDialogService {
public:
    std::optional<std::u16string> Run(const RFileDialogRequest& request) override;
};

// The name filters of QFileDialog for a filter of description and mask pairs. Masks match without
// regard to case, as the program's filters were written for, and "*.*" matches every name, also
// one without a dot. A description without masks is dropped.
QStringList QtNameFilters(std::u16string_view filter);

} // namespace WrenPlatform
