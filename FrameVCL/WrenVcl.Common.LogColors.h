// The text colours of log lines, by level, for bright and for dark backgrounds.
#pragma once

#include "WrenCore.LogTypes.h"

#include <QColor>

class QPalette;

namespace WrenVcl {

// The text colour of a line of Level; fails with "Verbosity2Color: Invalid log verbosity level"
// for a level beyond lvErrors.
QColor Verbosity2Color(WrenCore::TLogVerbLvl Level, bool DarkBackground);

// Verbosity2Color, except that a level only a damaged log file can bring is shown in the colour
// of errors: such a line is drawn and exported rather than failing the paint or the export.
QColor LogLineColor(WrenCore::TLogVerbLvl Level, bool DarkBackground);

// Whether a colour reads as bright (perceived luminance of at least one half).
bool IsBrightColor(const QColor& Color);

// Whether log text is drawn on a dark background under Colours: the colour of the grid's cells
// (the palette's base colour, where lists and edits show their text) is not bright.
bool IsDarkBackground(const QPalette& Colours);

} // namespace WrenVcl
