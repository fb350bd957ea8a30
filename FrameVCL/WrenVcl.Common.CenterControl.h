// Placing forms and controls: keeping a restored form on the desktop, centring a form on the
// main form's monitor, centring a control in its parent.
//
// Left and Top are a widget's position (for a window: with its frame), Width and Height its size.
// The arithmetic is checked: a result that does not fit an int raises WrenCore::Exception.
#pragma once

class QWidget;

namespace WrenVcl {

// Keeps Form inside the virtual desktop (the rectangle from (0, 0) spanning every screen).
// Raises EArgumentException "CorrectFormPositionDesktop: Form parameter cannot be nil".
void CorrectFormPositionDesktop(QWidget* Form);
// Fits a window, its frame included, into the available area (without panels and docks) of the
// screen that holds its centre (the primary screen when none does): a window larger than the
// area is made smaller, its minimum size lowered where needed, and then moved into it. Before
// the window is shown its frame is not known: a title bar of the style's height is assumed.
void FitFormToScreen(QWidget* Form);
// Shrinks Ctrl to at most Width x Height, then moves it into the rectangle from (0, 0) to
// (Width, Height). Raises EArgumentException "CorrectCtrlPosition: Ctrl parameter cannot be nil".
void CorrectCtrlPosition(QWidget* Ctrl, int Width, int Height);
// Centres Form in the work area of the screen that shows the main form (the primary screen when
// there is no main form).
void CenterFormOnMainFormMonitor(QWidget* Form);
// Centres Ctrl in Parent's client area, never above or left of its origin.
void CenterChild(QWidget* Ctrl, QWidget* Parent);

} // namespace WrenVcl
