/*
 * Converts between TFont and a widget's font and text colour, keeping the theme's colour as the
 * symbolic clWindowText rather than a fixed number. Of reads a widget and AssignTo writes one
 * back. Both rely on ThemeTextColor, and a widget's colour counts as its own only when its palette
 * sets the active text brush to a value that differs from the theme's. Size, SetSize and the style
 * mask translate between the file's numbers and QFont.
 */
#include "WrenVcl.Common.Font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace WrenVcl {

bool FontFamilyInstalled(const QString& Family) {
    return !Family.isEmpty() && QFontDatabase::families().contains(Family, Qt::CaseInsensitive);
}

namespace {

// The text colour the theme gives the widget.
QColor ThemeTextColor(const QWidget* Widget) {
    return QApplication::palette(Widget).color(QPalette::WindowText);
}

bool OwnTextColor(const QWidget* Widget) {
    // A palette that was set to exactly the theme's colour still reads as clWindowText.
    return Widget->palette().isBrushSet(QPalette::Active, QPalette::WindowText) &&
           Widget->palette().color(QPalette::WindowText) != ThemeTextColor(Widget);
}

} // namespace

TFont TFont::Of(const QWidget* Widget) {
    TFont font;
    font.Font = Widget->font();
    font.Color = OwnTextColor(Widget) ? QColorToColor(Widget->palette().color(QPalette::WindowText))
                                      : clWindowText;
    return font;
}

void TFont::AssignTo(QWidget* Widget) const {
    if (FontFamilyInstalled(Font.family()))
        Widget->setFont(Font);
    // The theme's own colour stays the theme's, to follow it when it changes.
    if (Color == clWindowText || ColorToQColor(Color) == ThemeTextColor(Widget))
        return;
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(Color));
    Widget->setPalette(palette);
}

int TFont::Size() const {
    if (Font.pointSizeF() > 0)
        return static_cast<int>(std::lround(Font.pointSizeF()));
    // A font set in pixels reports a point size of -1. Then 16 pixels gives 16 * 72 / 96 = 12
    // points.
    return static_cast<int>(std::lround(Font.pixelSize() * 72.0 / 96.0));
}

void TFont::SetSize(int Value) {
    // Sizes beyond any screen font come only from damaged files; they would stall text layout.
    if (Value > 0 && Value <= MaxFontSize)
        Font.setPointSize(Value);
    else if (Value < 0 && Value >= -MaxFontSize)
        Font.setPixelSize(-Value);
}

int TFont::StyleMask() const {
    // Bold and italic together give 1 | 2 = 3.
    return (Font.bold() ? 1 : 0) | (Font.italic() ? 2 : 0) | (Font.underline() ? 4 : 0) |
           (Font.strikeOut() ? 8 : 0);
}

void TFont::SetStyleMask(int Value) {
    // Bits above 8 are ignored.
    Font.setBold(Value & 1);
    Font.setItalic(Value & 2);
    Font.setUnderline(Value & 4);
    Font.setStrikeOut(Value & 8);
}

} // namespace WrenVcl
