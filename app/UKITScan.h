// The LED scanner: a row of small LEDs inside an optional bevel, one of which runs along the row
// while Scanning is true. The main window shows the monitoring state with it, and its Scanning
// property is that state: nothing else keeps a copy of it.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>

class QTimer;

namespace Snipcase {

enum TScanColor : std::uint8_t { scBlue, scGreen, scRed, scYellow };
enum TScanMode : std::uint8_t { smLeftToRight, smRightToLeft, smBoth };
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

// How the control sits in its parent. alTop, alBottom and alClient let the parent impose the
// width; alNone, alLeft and alRight let the control fit its width to the LED row. In a parent
// without a layout the control docks itself to the named edge; in a layout, the layout places it
// and the alignment only chooses the size policy.
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TKITScanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxLeds = 100;

    explicit TKITScanner(QWidget* parent = nullptr);
    ~TKITScanner() override;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    std::uint8_t BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(std::uint8_t value);
    // The ground inside the bevels.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& value);
    // Clamped to 1..MaxLeds.
    int HowManyLeds() const { return FHowManyLeds; }
    void SetHowManyLeds(int value);
    TScanColor ScanColor() const { return FScanColor; }
    void SetScanColor(TScanColor value);
    TScanMode ScanMode() const { return FScanMode; }
    void SetScanMode(TScanMode value);
    bool Scanning() const { return FScanning; }
    void SetScanning(bool value);
    // Milliseconds between two steps. A value of 0 or below stops the steps (the timer exists
    // while scanning but does not fire).
    int ScanSpeed() const { return FScanSpeed; }
    void SetScanSpeed(int value);

    // The layout of the last full paint.
    int Border() const { return FBorder; }
    int LedH() const { return FLedH; }
    int LedW() const { return FLedW; }
    // Left edge of LED i, 1 <= i <= HowManyLeds.
    int LedX(int i) const;
    QRect LedRect(int i) const;
    QColor OutColor() const { return FOutColor; }
    QColor OnColor() const { return FOnColor; }
    // The lit position (1..HowManyLeds is drawn; 0 and HowManyLeds + 1 are the dark ends).
    int LedPos() const { return FLedPos; }
    bool LedWay() const { return FLedWay; }

    // One step of the scan, as the timer runs it: the row goes dark, the position moves on and
    // the LED at the new position lights up, drawn at once.
    void ScanTimerTick();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The whole paint: the layout is brought up to date and shown at once.
    void Redraw();
    void ComputeBorder();
    // Fits the size to the LED row where the control owns its size and places the LEDs.
    void Layout();
    int RowWidth() const;
    bool OwnsWidth() const;
    void Dock();
    void UpdateSizePolicy();
    void StepLed();
    void PaintBevels(class QPainter& painter, QRect r) const;
    void PaintLeds(class QPainter& painter, int litLed) const;

    TAlign FAlign = alNone;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    std::uint8_t FBevelWidth = 1;
    int FHowManyLeds = 7;
    QColor FColor;
    QColor FOutColor;
    QColor FOnColor;
    TScanColor FScanColor = scRed;
    int FScanSpeed = 100;
    bool FScanning = false;
    TScanMode FScanMode = smBoth;
    int FLedPos = 1;
    bool FLedWay = true;
    int FBorder = 0;
    int FLedH = 0;
    int FLedW = 0;
    std::array<int, MaxLeds + 1> FLedX{};
    QTimer* FScanTimer = nullptr;
    // The LED a tick is drawing (0: none); a paint that is not a tick shows every LED unlit.
    int FTickLed = 0;
    bool FInLayout = false;
    QPointer<QWidget> FDockParent;
};

} // namespace Snipcase
