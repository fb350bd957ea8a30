// TTesselCheckBox: the platform's check box with an optional automatic width (see
// TAutoWidthButton; the box takes 21 pixels).
#pragma once

#include "WrenVcl.Visual.AutoWidth.h"

#include <QCheckBox>

namespace WrenVcl {

class TTesselCheckBox : public TAutoWidthButton<QCheckBox, 21> {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

public:
    explicit TTesselCheckBox(QWidget* parent = nullptr);
    explicit TTesselCheckBox(const QString& caption, QWidget* parent = nullptr);
};

} // namespace WrenVcl
