/*
 * Maps each log level to a text colour, with one variant for bright backgrounds and one for dark
 * ones, and decides which variant applies from a palette's base colour. Verbosity2Color rejects
 * levels beyond lvErrors. LogLineColor clamps such levels to lvErrors before the lookup.
 * IsDarkBackground rests on IsBrightColor's weighted luminance test.
 */
#include "WrenVcl.Common.LogColors.h"

#include "WrenCore.Errors.h"

#include <QPalette>

#include <array>

namespace WrenVcl {

namespace {

struct RLevelColours {
    QRgb Bright;
    QRgb Dark;
};

// Indexed directly by the level's value, so the rows must stay in the order of the levels' values.
constexpr std::array<RLevelColours, 7> LevelColours{{
    {qRgb(144, 144, 144), qRgb(144, 144, 144)}, // lvDebug
    {qRgb(128, 128, 128), qRgb(176, 176, 176)}, // lvVerbose
    {qRgb(112, 112, 112), qRgb(192, 192, 192)}, // lvHints
    {qRgb(0, 0, 0), qRgb(255, 255, 255)},       // lvInfos
    {qRgb(204, 153, 0), qRgb(255, 204, 153)},   // lvImportant
    {qRgb(255, 120, 0), qRgb(255, 120, 0)},     // lvWarnings
    {qRgb(255, 0, 0), qRgb(255, 0, 0)},         // lvErrors
}};

} // namespace

QColor Verbosity2Color(WrenCore::TLogVerbLvl Level, bool DarkBackground) {
    if (Level > WrenCore::lvErrors)
        throw WrenCore::Exception(u"Verbosity2Color: Invalid log verbosity level");
    const RLevelColours& colours = LevelColours[Level];
    return QColor(DarkBackground ? colours.Dark : colours.Bright);
}

QColor LogLineColor(WrenCore::TLogVerbLvl Level, bool DarkBackground) {
    return Verbosity2Color(Level > WrenCore::lvErrors ? WrenCore::lvErrors : Level, DarkBackground);
}

bool IsBrightColor(const QColor& Color) {
    const QColor rgb = Color.toRgb();
    // The weights sum to 1000, so the threshold is half of full scale. Grey 128 gives 128000 and
    // counts as bright; grey 127 gives 127000 and does not.
    return 299 * rgb.red() + 587 * rgb.green() + 114 * rgb.blue() >= 128 * 1000;
}

bool IsDarkBackground(const QPalette& Colours) {
    return !IsBrightColor(Colours.color(QPalette::Base));
}

} // namespace WrenVcl
