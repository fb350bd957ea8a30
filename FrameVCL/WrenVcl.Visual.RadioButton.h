// TTesselRadioButton: the platform's radio button with an optional automatic width (see
// TAutoWidthButton; the circle takes 20 pixels).
#pragma once

#include "WrenVcl.Visual.AutoWidth.h"

#include <QRadioButton>

namespace WrenVcl {

class TTesselRadioButton : public TAutoWidthButton<QRadioButton, 20> {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

public:
    explicit TTesselRadioButton(QWidget* parent = nullptr);
    explicit TTesselRadioButton(const QString& caption, QWidget* parent = nullptr);
};

} // namespace WrenVcl
