// The program's few fixed colours (the left panel, the category box, the hints, the path box's
// found and missing colours, a grey note, a link) on any desktop palette. On a light palette a
// fixed background stays as designed; on a dark one it keeps its hue and saturation and takes the
// palette's lightness, so that a pale green stays green without glaring. Every fixed background
// is paired with a text colour that reads on it: at least the contrast WCAG 2 asks of body text
// (4.5 to 1), reached by moving the wanted text colour towards black or white.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace WrenVcl {

// The contrast every fixed pairing of text and background keeps.
inline constexpr double MinimumTextContrast = 4.5;

// WCAG 2 relative luminance: 0 for black, 1 for white.
double RelativeLuminance(const QColor& Color);
// WCAG 2 contrast ratio of two colours: from 1 (the same) to 21 (black and white).
double ContrastRatio(const QColor& A, const QColor& B);
// Whether Colours is a dark theme: its window colour is darker than middle grey.
bool IsDarkPalette(const QPalette& Colours);

// A fixed background of the design on Colours: Design itself on a light palette; on a dark one
// Design's hue and saturation at the lightness of the palette's Role colour.
QColor FitBackground(const QColor& Design, const QPalette& Colours,
                     QPalette::ColorRole Role = QPalette::Window);
// Wanted as text on Background where it reads there (MinimumTextContrast), else Wanted moved
// towards black or white, whichever contrasts more, just far enough to read.
QColor ReadableText(const QColor& Wanted, const QColor& Background);

// Gives Widget the fixed background Design (in its Background role, fitted to the application's
// palette) and a text colour that reads on it (in its Text role: the palette's own where it reads);
// done again whenever the application's palette changes.
void SetFixedBackground(QWidget* Widget, const QColor& Design,
                        QPalette::ColorRole Background = QPalette::Window,
                        QPalette::ColorRole Text = QPalette::WindowText);
// Gives Widget the fixed text colour Design where it reads on the widget's background, else the
// nearest that does; done again whenever the application's palette changes.
void SetFixedTextColour(QWidget* Widget, const QColor& Design);
// The pop-up hints' background: Design fitted to the application's palette, with black text or
// whatever reads on it; the application calls it again when its palette changes.
void SetHintColours(const QColor& Design);

} // namespace WrenVcl
