// TFont: a font as forms and the INI file describe it: family, size in points, style bits,
// colour and character set. Qt keeps the colour in the palette and has no character sets, so the
// colour comes from and goes to a widget's text colour, and the character set is only carried
// along for the file.
#pragma once

#include "WrenVcl.Common.Colors.h"

#include <QFont>

namespace WrenVcl {

inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int MaxFontSize = 1000;

struct TFont {
    QFont Font;
    TColor Color = clBlack;
    int CharSet = DEFAULT_CHARSET;

    // The widget's font and its text colour.
    static TFont Of(const QWidget* Widget);
    // Gives the widget this font and text colour.
    void AssignTo(QWidget* Widget) const;

    // Size in whole points; a font set in pixels is converted at 96 pixels per inch.
    int Size() const;
    // Points when positive; a negative size is a height in pixels; 0 and sizes beyond
    // MaxFontSize leave the size alone.
    void SetSize(int Value);
    // Bit mask: 1 bold, 2 italic, 4 underline, 8 strikeout.
    int StyleMask() const;
    void SetStyleMask(int Value);
};

} // namespace WrenVcl
