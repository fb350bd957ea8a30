// TFrame: a reusable group of controls with a name of its own. The control-state INI keeps the
// controls inside a frame under the frame's name (its own section) instead of the form's, so the
// same frame can sit on several forms, or twice on one, without their keys meeting.
#pragma once

#include <QFrame>

namespace WrenVcl {

class TFrame : public QFrame {
    Q_OBJECT

public:
    explicit TFrame(QWidget* parent = nullptr);
};

} // namespace WrenVcl
