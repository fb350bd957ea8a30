/*
 * Only the constructor, which hands the parent to QFrame.
 */
#include "WrenVcl.Visual.Frame.h"

namespace WrenVcl {

TFrame::TFrame(QWidget* parent) : QFrame(parent) {}

} // namespace WrenVcl
