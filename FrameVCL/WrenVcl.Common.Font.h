// TFont: a font as forms and the INI file describe it: family, size in points, style bits,
// colour and character set. Qt keeps the colour in the palette and has no character sets, so the
// colour comes from and goes to a widget's text colour, and the character set is only carried
// along for the file.
//
// The desktop's look wins where the font says nothing of its own: a family that is not installed
// is not set (the widget keeps its family and size: a stand-in chosen by fontconfig would be a
// font nobody asked for), and the theme's text colour, or clWindowText, is not frozen into the
// widget's palette, so that text stays readable when the desktop switches between light and
// dark themes.
#pragma once

#include "WrenVcl.Common.Colors.h"

#include <QFont>

namespace WrenVcl {

inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int MaxFontSize = 1000;
// The theme's window text colour, as the platform numbers its system colours.
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);

// Whether the desktop has a font of this family (Qt's families, case ignored).
bool FontFamilyInstalled(const QString& Family);

struct TFont {
    QFont Font;
    TColor Color = clBlack;
    int CharSet = DEFAULT_CHARSET;

    // The widget's font and its text colour: clWindowText while the widget shows the theme's.
    static TFont Of(const QWidget* Widget);
    // Gives the widget this font (unless its family is not installed) and text colour (the
    // theme's for clWindowText or a colour equal to the theme's).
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
