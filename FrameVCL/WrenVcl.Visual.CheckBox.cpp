/*
 * Only the constructors: each passes its arguments to the auto-width base, with AutoSize starting
 * off.
 */
#include "WrenVcl.Visual.CheckBox.h"

namespace WrenVcl {

TTesselCheckBox::TTesselCheckBox(QWidget* parent) : TAutoWidthButton(parent) {}

TTesselCheckBox::TTesselCheckBox(const QString& caption, QWidget* parent)
    : TAutoWidthButton(caption, parent) {}

} // namespace WrenVcl
