#include "WrenVcl.Common.Font.h"

#include <QPalette>
#include <QWidget>

#include <cmath>

namespace WrenVcl {

TFont TFont::Of(const QWidget* Widget) {
    TFont font;
    font.Font = Widget->font();
    font.Color = QColorToColor(Widget->palette().color(QPalette::WindowText));
    return font;
}

void TFont::AssignTo(QWidget* Widget) const {
    Widget->setFont(Font);
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(Color));
    Widget->setPalette(palette);
}

int TFont::Size() const {
    if (Font.pointSizeF() > 0)
        return static_cast<int>(std::lround(Font.pointSizeF()));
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
    return (Font.bold() ? 1 : 0) | (Font.italic() ? 2 : 0) | (Font.underline() ? 4 : 0) |
           (Font.strikeOut() ? 8 : 0);
}

void TFont::SetStyleMask(int Value) {
    Font.setBold(Value & 1);
    Font.setItalic(Value & 2);
    Font.setUnderline(Value & 4);
    Font.setStrikeOut(Value & 8);
}

} // namespace WrenVcl
