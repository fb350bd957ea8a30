/*
 * Computes WCAG 2 luminance and contrast, and adapts a design background colour to dark palettes
 * by keeping its hue and saturation while taking the palette's lightness. Readable text comes from
 * blending the wanted colour towards black or white in 64 steps until it reaches
 * MinimumTextContrast. SetFixedBackground and SetFixedTextColour attach a TPaletteFollower to the
 * widget, which applies the colours at once and again after every application palette change.
 * SetHintColours sets QToolTip's palette once, and its caller repeats it when needed.
 */
#include "WrenVcl.Common.ThemeColours.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace WrenVcl {

namespace {

// Converts an sRGB channel in 0..1 to linear light; for example 0.5 becomes ((0.5 + 0.055) /
// 1.055)^2.4, which is about 0.214.
double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Runs Apply now and again after every change of the application's palette, for as long as the
// widget lives; a later call for the same widget and kind replaces the earlier one.
class TPaletteFollower : public QObject {
public:
    // Parented to the widget, so it is deleted with the widget and its event filter ends then; the
    // object name holds Kind so Follow can find it again.
    TPaletteFollower(QWidget* Widget, const char* Kind, std::function<void()> Apply)
        : QObject(Widget), FApply(std::move(Apply)) {
        setObjectName(QString::fromLatin1(Kind));
        // The application hears of a new palette; its widgets may only see their own change.
        qApp->installEventFilter(this);
        FApply();
    }

    static void Follow(QWidget* Widget, const char* Kind, std::function<void()> Apply) {
        const QString name = QString::fromLatin1(Kind);
        // Only followers of the same kind are removed, so a widget can keep one "FixedBackground"
        // and one "FixedText" follower side by side.
        for (QObject* child : Widget->children())
            if (child->objectName() == name && dynamic_cast<TPaletteFollower*>(child))
                delete child;
        new TPaletteFollower(Widget, Kind, std::move(Apply));
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == qApp && Event->type() == QEvent::ApplicationPaletteChange)
            FApply();
        // Returning false lets the palette change event continue to every other receiver.
        return false;
    }

private:
    std::function<void()> FApply;
};

} // namespace

double RelativeLuminance(const QColor& Color) {
    const QColor rgb = Color.toRgb();
    // Green weighs most; white gives 0.2126 + 0.7152 + 0.0722 = 1.
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& A, const QColor& B) {
    const double a = RelativeLuminance(A);
    const double b = RelativeLuminance(B);
    // The lighter colour is always divided by the darker one, so the order of A and B does not
    // matter; black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool IsDarkPalette(const QPalette& Colours) {
    // HSL lightness runs from 0 to 255, so any value below 128 counts as dark.
    return Colours.color(QPalette::Window).toHsl().lightness() < 128;
}

QColor FitBackground(const QColor& Design, const QPalette& Colours, QPalette::ColorRole Role) {
    if (!IsDarkPalette(Colours))
        return Design;
    const QColor design = Design.toHsl();
    const int lightness = Colours.color(Role).toHsl().lightness();
    // Example: on a dark palette whose Role colour has lightness 50, a pale green keeps its hue
    // and saturation at lightness 50.
    return QColor::fromHsl(design.hslHue(), design.hslSaturation(), lightness).toRgb();
}

QColor ReadableText(const QColor& Wanted, const QColor& Background) {
    if (ContrastRatio(Wanted, Background) >= MinimumTextContrast)
        return Wanted;
    // Black or white reads on every background (at least 4.58 to 1 for the one that contrasts
    // more), so the walk towards it always ends.
    const QColor end = ContrastRatio(Qt::black, Background) >= ContrastRatio(Qt::white, Background)
                           ? QColor(Qt::black)
                           : QColor(Qt::white);
    const QColor from = Wanted.toRgb();
    constexpr int Steps = 64;
    // Step t moves 1/64 of the way from Wanted to the end colour, and the first mix that reads is
    // returned, so the text changes as little as the 64 steps allow.
    for (int step = 1; step < Steps; ++step) {
        const double t = double(step) / Steps;
        const QColor mixed =
            QColor::fromRgbF(float(from.redF() + (end.redF() - from.redF()) * t),
                             float(from.greenF() + (end.greenF() - from.greenF()) * t),
                             float(from.blueF() + (end.blueF() - from.blueF()) * t));
        if (ContrastRatio(mixed, Background) >= MinimumTextContrast)
            return mixed;
    }
    return end;
}

void SetFixedBackground(QWidget* Widget, const QColor& Design, QPalette::ColorRole Background,
                        QPalette::ColorRole Text) {
    // Qt paints the Window role only for widgets that fill their background; a widget already
    // filling keeps doing so for any role.
    Widget->setAutoFillBackground(Background == QPalette::Window || Widget->autoFillBackground());
    TPaletteFollower::Follow(Widget, "FixedBackground", [Widget, Design, Background, Text] {
        const QPalette theme = QApplication::palette();
        const QColor ground = FitBackground(Design, theme, Background);
        QPalette colours = Widget->palette();
        colours.setColor(Background, ground);
        // The theme's own text colour is used whenever it reads on the fitted background.
        colours.setColor(Text, ReadableText(theme.color(Text), ground));
        Widget->setPalette(colours);
    });
}

void SetFixedTextColour(QWidget* Widget, const QColor& Design) {
    TPaletteFollower::Follow(Widget, "FixedText", [Widget, Design] {
        QPalette colours = Widget->palette();
        // The background is taken from the widget's current palette in its background role, so a
        // fixed background already set on it is included.
        colours.setColor(QPalette::WindowText,
                         ReadableText(Design, colours.color(Widget->backgroundRole())));
        Widget->setPalette(colours);
    });
}

void SetHintColours(const QColor& Design) {
    const QPalette theme = QApplication::palette();
    const QColor ground = FitBackground(Design, theme, QPalette::Window);
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, ground);
    // Black text is wanted, but it is moved towards white when the fitted background is too dark
    // for it.
    hints.setColor(QPalette::ToolTipText, ReadableText(Qt::black, ground));
    QToolTip::setPalette(hints);
}

} // namespace WrenVcl
