#include "UKITScan.h"

#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Snipcase;

namespace {

struct GeometryCase {
    const char* name;
    TAlign align;
    int parentWidth; // 0: the width of the parent does not matter
    int width, height, leds;
    TBevelCut outer, inner;
    int bevelWidth;
    int border, ledH, ledW, finalWidth, finalHeight, firstLed, lastLed;
};

// The size rules: the control fits its width to the LED row unless the parent imposes the width,
// and grows when the LEDs would be less than a pixel.
TEST(KITScanner, GeometryFollowsTheSizeRules) {
    const GeometryCase cases[] = {
        // As the main window uses it: bottom of a 164-pixel panel.
        {"main window", alBottom, 164, 60, 12, 7, bvRaised, bvNone, 1, 1, 8, 22, 164, 12, 2, 140},
        {"new control", alNone, 0, 82, 12, 7, bvRaised, bvNone, 1, 1, 8, 10, 80, 12, 2, 68},
        {"free 100 wide", alNone, 0, 100, 12, 7, bvRaised, bvNone, 1, 1, 8, 12, 94, 12, 2, 80},
        {"too low", alNone, 0, 94, 4, 7, bvRaised, bvNone, 1, 1, 1, 12, 94, 5, 2, 80},
        {"too narrow", alNone, 0, 10, 12, 7, bvRaised, bvNone, 1, 1, 8, 1, 17, 12, 2, 14},
        {"no bevel", alNone, 0, 50, 10, 4, bvNone, bvNone, 3, 0, 8, 11, 49, 10, 1, 37},
        {"two wide bevels", alNone, 0, 60, 20, 5, bvLowered, bvRaised, 2, 4, 10, 9, 59, 20, 5, 45},
        {"imposed width keeps the rest as ground", alTop, 100, 10, 12, 7, bvRaised, bvNone, 1, 1, 8,
         12, 100, 12, 2, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A shown parent: a child that is on screen lays itself out as soon as it is resized.
        QWidget parent;
        parent.resize(c.parentWidth > 0 ? c.parentWidth : 400, 200);
        parent.show();
        auto* scanner = new TKITScanner(&parent);
        scanner->show();
        scanner->SetBevelOuter(c.outer);
        scanner->SetBevelInner(c.inner);
        scanner->SetBevelWidth(static_cast<std::uint8_t>(c.bevelWidth));
        scanner->SetHowManyLeds(c.leds);
        scanner->resize(c.width, c.height);
        scanner->SetAlign(c.align);

        EXPECT_EQ(scanner->Border(), c.border);
        EXPECT_EQ(scanner->LedH(), c.ledH);
        EXPECT_EQ(scanner->LedW(), c.ledW);
        EXPECT_EQ(scanner->width(), c.finalWidth);
        EXPECT_EQ(scanner->height(), c.finalHeight);
        EXPECT_EQ(scanner->LedX(1), c.firstLed);
        EXPECT_EQ(scanner->LedX(c.leds), c.lastLed);
        EXPECT_EQ(scanner->LedRect(1), QRect(c.firstLed, c.border + 1, c.ledW, c.ledH));
    }
}

TEST(KITScanner, MainWindowLayoutPlacesEveryLed) {
    QWidget panel;
    panel.resize(164, 300);
    panel.show();
    auto* scanner = new TKITScanner(&panel);
    scanner->show();
    scanner->SetAlign(alBottom);
    const int expected[] = {2, 25, 48, 71, 94, 117, 140};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(scanner->LedX(i), expected[i - 1]);
    EXPECT_EQ(scanner->geometry(), QRect(0, 288, 164, 12));
    // The row follows the panel.
    panel.resize(248, 300);
    EXPECT_EQ(scanner->geometry(), QRect(0, 288, 248, 12));
    EXPECT_EQ(scanner->LedW(), 34);
}

// In a parent with a layout the layout places the control; the alignment says whether the row
// takes the width it is given or keeps its own.
TEST(KITScanner, InALayoutTheAlignmentChoosesWhoSetsTheWidth) {
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* imposed = new TKITScanner;
    imposed->SetAlign(alBottom);
    auto* own = new TKITScanner;
    layout->addWidget(imposed);
    layout->addWidget(own);
    panel.resize(164, 100);
    panel.show();
    layout->activate();
    EXPECT_EQ(imposed->size(), QSize(164, 12));
    EXPECT_EQ(imposed->LedW(), 22);
    EXPECT_EQ(own->size(), QSize(80, 12));
}

TEST(KITScanner, LedCountIsClamped) {
    TKITScanner scanner;
    scanner.show();
    scanner.SetHowManyLeds(0);
    EXPECT_EQ(scanner.HowManyLeds(), 1);
    scanner.SetHowManyLeds(200);
    EXPECT_EQ(scanner.HowManyLeds(), 100);
    // One-pixel LEDs at least: the control widened to hold them.
    EXPECT_EQ(scanner.width(), 2 * 100 + 2 * 1 + 1);
    scanner.SetHowManyLeds(-5);
    EXPECT_EQ(scanner.HowManyLeds(), 1);
}

std::string Ticks(TKITScanner& scanner, int count) {
    std::string lit;
    for (int i = 0; i < count; ++i) {
        scanner.ScanTimerTick();
        const int pos = scanner.LedPos();
        lit += (pos >= 1 && pos <= scanner.HowManyLeds()) ? char('0' + pos) : '-';
    }
    return lit;
}

TEST(KITScanner, ScanModesStepThroughTheirSequences) {
    const struct {
        TScanMode mode;
        const char* sequence;
    } cases[] = {
        {smBoth, "23--321--123--3"},
        {smLeftToRight, "23--123--123--1"},
        {smRightToLeft, "--321--321--321"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence);
        TKITScanner scanner;
        scanner.SetHowManyLeds(3);
        scanner.SetScanMode(c.mode);
        EXPECT_EQ(Ticks(scanner, 15), c.sequence);
    }
}

TEST(KITScanner, ModeChangeContinuesFromTheCurrentPosition) {
    TKITScanner scanner;
    scanner.SetHowManyLeds(3);
    EXPECT_EQ(Ticks(scanner, 2), "23");
    scanner.SetScanMode(smRightToLeft);
    EXPECT_TRUE(scanner.LedWay());
    EXPECT_EQ(Ticks(scanner, 4), "21--");
    EXPECT_FALSE(scanner.LedWay());
    // Back to both ways: the light keeps the direction the last mode left.
    scanner.SetScanMode(smBoth);
    EXPECT_EQ(Ticks(scanner, 5), "321--");
}

TEST(KITScanner, TimerExistsOnlyWhileScanning) {
    TKITScanner scanner;
    EXPECT_TRUE(scanner.findChildren<QTimer*>().isEmpty());
    scanner.SetScanning(true);
    scanner.SetScanning(true);
    const auto timers = scanner.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->interval(), 100);
    EXPECT_TRUE(timers[0]->isActive());
    scanner.SetScanSpeed(250);
    EXPECT_EQ(timers[0]->interval(), 250);
    scanner.SetScanSpeed(0);
    EXPECT_FALSE(timers[0]->isActive());
    scanner.SetScanning(false);
    EXPECT_TRUE(scanner.findChildren<QTimer*>().isEmpty());
    EXPECT_FALSE(scanner.Scanning());
}

TEST(KITScanner, TimerMovesTheLightAndStopResumesWhereItWas) {
    TKITScanner scanner;
    scanner.SetScanSpeed(10);
    scanner.SetScanning(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scanner.LedPos() != 1; }, 10000));
    scanner.SetScanning(false);
    const int pos = scanner.LedPos();
    const bool way = scanner.LedWay();
    QTest::qWait(50);
    EXPECT_EQ(scanner.LedPos(), pos);
    scanner.SetScanning(true);
    scanner.SetScanning(false);
    EXPECT_EQ(scanner.LedPos(), pos);
    EXPECT_EQ(scanner.LedWay(), way);
}

TEST(KITScanner, DestroyingAScanningControlStopsItsTimer) {
    auto scanner = std::make_unique<TKITScanner>();
    scanner->SetScanSpeed(1);
    scanner->SetScanning(true);
    QPointer<QTimer> timer = scanner->findChildren<QTimer*>().value(0);
    ASSERT_TRUE(timer);
    scanner.reset();
    EXPECT_TRUE(timer.isNull());
    QTest::qWait(20); // no tick reaches a destroyed control
}

QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFFu;
}
QRgb Rgb(const QColor& color) {
    return color.rgb() & 0xFFFFFFu;
}

// What a full paint shows: bevel, ground and every LED unlit.
TEST(KITScanner, FullPaintShowsGroundBevelAndUnlitLeds) {
    TKITScanner scanner;
    scanner.SetColor(QColor(0, 64, 0));
    scanner.SetScanColor(scGreen);
    scanner.resize(164, 12);
    scanner.ScanTimerTick(); // a tick that is not on screen leaves nothing lit behind
    QImage image(scanner.size(), QImage::Format_RGB32);
    scanner.render(&image);

    const QColor bright = scanner.palette().color(QPalette::Light);
    const QColor shadow = scanner.palette().color(QPalette::Dark);
    EXPECT_EQ(At(image, 0, 0), Rgb(bright));    // raised: bright top-left
    EXPECT_EQ(At(image, 163, 11), Rgb(shadow)); // and dark bottom-right
    EXPECT_EQ(At(image, 1, 1), 0x004000u);      // ground around the row
    EXPECT_EQ(At(image, 24, 5), 0x004000u);     // ground between two LEDs
    for (int i = 1; i <= 7; ++i) {
        const QRect led = scanner.LedRect(i);
        EXPECT_EQ(At(image, led.left(), led.top()), 0x008000u) << i;
        EXPECT_EQ(At(image, led.right(), led.bottom()), 0x008000u) << i;
    }
}

TEST(KITScanner, ColourSchemes) {
    const struct {
        TScanColor scheme;
        QRgb unlit, lit;
    } cases[] = {{scBlue, 0x000080, 0x0000FF},
                 {scGreen, 0x008000, 0x00FF00},
                 {scRed, 0x800000, 0xFF0000},
                 {scYellow, 0x808000, 0xFFFF00}};
    TKITScanner scanner;
    EXPECT_EQ(scanner.ScanColor(), scRed);
    for (const auto& c : cases) {
        scanner.SetScanColor(c.scheme);
        EXPECT_EQ(Rgb(scanner.OutColor()), c.unlit);
        EXPECT_EQ(Rgb(scanner.OnColor()), c.lit);
    }
}

// What the user sees on screen: a tick lights one LED; a colour change while scanning shows the
// row unlit in the new scheme at once, and the next tick lights the next LED in the new colour.
TEST(KITScanner, TickLightsOneLedOnScreen) {
    TKITScanner scanner;
    scanner.SetColor(QColor(0, 64, 0));
    scanner.SetScanColor(scGreen);
    scanner.resize(164, 12);
    scanner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scanner));
    const auto screen = [&] { return scanner.screen()->grabWindow(scanner.winId()).toImage(); };
    const auto ledColour = [&](const QImage& image, int i) {
        const QRect led = scanner.LedRect(i);
        return At(image, led.center().x(), led.center().y());
    };

    scanner.ScanTimerTick(); // position 2
    QImage image = screen();
    EXPECT_EQ(ledColour(image, 1), 0x008000u);
    EXPECT_EQ(ledColour(image, 2), 0x00FF00u);
    EXPECT_EQ(ledColour(image, 3), 0x008000u);
    EXPECT_EQ(At(image, 1, 1), 0x004000u);

    scanner.SetScanColor(scRed);
    image = screen();
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(ledColour(image, i), 0x800000u) << i;

    scanner.ScanTimerTick(); // position 3
    image = screen();
    EXPECT_EQ(ledColour(image, 2), 0x800000u);
    EXPECT_EQ(ledColour(image, 3), 0xFF0000u);
    EXPECT_EQ(At(image, 1, 1), 0x004000u);
}

} // namespace
