// Message boxes on QMessageBox, owned by the application's active window.
#pragma once

#include "Platform.MessageBox.h"

namespace WrenPlatform {

class TQtMessageBoxService : public IMessageBoxService {
public:
    int Show(const RMessageBoxRequest& request) override;
};

} // namespace WrenPlatform
