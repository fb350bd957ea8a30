/*
 * Both constructors only hand their arguments to TAutoWidthButton, which does all the sizing.
 */
#include "WrenVcl.Visual.RadioButton.h"

namespace WrenVcl {

TTesselRadioButton::TTesselRadioButton(QWidget* parent) : TAutoWidthButton(parent) {}

TTesselRadioButton::TTesselRadioButton(const QString& caption, QWidget* parent)
    : TAutoWidthButton(caption, parent) {}

} // namespace WrenVcl
