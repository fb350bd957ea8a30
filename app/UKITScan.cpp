#include "UKITScan.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace Snipcase {

namespace {

struct RSchemeColors {
    QColor Unlit;
    QColor Lit;
};

RSchemeColors SchemeColors(TScanColor scheme) {
    switch (scheme) {
    case scBlue:
        return {QColor(0, 0, 128), QColor(0, 0, 255)};
    case scGreen:
        return {QColor(0, 128, 0), QColor(0, 255, 0)};
    case scYellow:
        return {QColor(128, 128, 0), QColor(255, 255, 0)};
    case scRed:
    default:
        return {QColor(128, 0, 0), QColor(255, 0, 0)};
    }
}

// A 3-D frame `width` rings thick along the edges of r: top and left edges in `top`, bottom and
// right edges in `bottom`, ring by ring from the outside in. Returns the rectangle inside it.
QRect Frame3D(QPainter& painter, QRect r, const QColor& top, const QColor& bottom, int width) {
    for (int ring = 0; ring < width && r.width() > 0 && r.height() > 0; ++ring) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), top);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), top);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottom);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottom);
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

} // namespace

TKITScanner::TKITScanner(QWidget* parent) : QWidget(parent) {
    FColor = palette().color(QPalette::Window);
    const RSchemeColors colors = SchemeColors(FScanColor);
    FOutColor = colors.Unlit;
    FOnColor = colors.Lit;
    // Every pixel is painted by the control itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateSizePolicy();
    // The parent given here arrives before this class can see its ParentChange event.
    FDockParent = parentWidget();
    if (FDockParent)
        FDockParent->installEventFilter(this);
    resize(82, 12);
    Layout();
}

TKITScanner::~TKITScanner() {
    SetScanning(false);
    if (FDockParent)
        FDockParent->removeEventFilter(this);
}

void TKITScanner::SetAlign(TAlign value) {
    if (value == FAlign)
        return;
    FAlign = value;
    UpdateSizePolicy();
    Layout();
    update();
}

void TKITScanner::SetBevelInner(TBevelCut value) {
    if (value == FBevelInner)
        return;
    FBevelInner = value;
    Redraw();
}

void TKITScanner::SetBevelOuter(TBevelCut value) {
    if (value == FBevelOuter)
        return;
    FBevelOuter = value;
    Redraw();
}

void TKITScanner::SetBevelWidth(std::uint8_t value) {
    if (value == FBevelWidth)
        return;
    FBevelWidth = value;
    Redraw();
}

void TKITScanner::SetColor(const QColor& value) {
    if (value == FColor)
        return;
    FColor = value;
    update();
}

void TKITScanner::SetHowManyLeds(int value) {
    value = std::clamp(value, 1, MaxLeds);
    if (value == FHowManyLeds)
        return;
    FHowManyLeds = value;
    Redraw();
}

void TKITScanner::SetScanColor(TScanColor value) {
    if (value == FScanColor)
        return;
    FScanColor = value;
    Redraw();
}

void TKITScanner::SetScanMode(TScanMode value) {
    // The next step follows the new mode from wherever the light is now.
    FScanMode = value;
}

void TKITScanner::SetScanning(bool value) {
    if (value == FScanning)
        return;
    FScanning = value;
    if (value) {
        FScanTimer = new QTimer(this);
        FScanTimer->setInterval(std::max(FScanSpeed, 0));
        connect(FScanTimer, &QTimer::timeout, this, &TKITScanner::ScanTimerTick);
        if (FScanSpeed > 0)
            FScanTimer->start();
    } else {
        // The lit LED stays lit until the next full paint.
        delete FScanTimer;
        FScanTimer = nullptr;
    }
}

void TKITScanner::SetScanSpeed(int value) {
    FScanSpeed = value;
    if (!FScanTimer)
        return;
    // An interval of 0 would make a Qt timer fire whenever the event loop is idle.
    if (value > 0) {
        FScanTimer->start(value);
    } else {
        FScanTimer->stop();
        FScanTimer->setInterval(0);
    }
}

int TKITScanner::LedX(int i) const {
    return (i >= 1 && i <= FHowManyLeds) ? FLedX[static_cast<size_t>(i)] : 0;
}

QRect TKITScanner::LedRect(int i) const {
    if (i < 1 || i > FHowManyLeds)
        return {};
    return QRect(FLedX[static_cast<size_t>(i)], FBorder + 1, FLedW, FLedH);
}

void TKITScanner::ScanTimerTick() {
    StepLed();
    FTickLed = (FLedPos >= 1 && FLedPos <= FHowManyLeds) ? FLedPos : 0;
    if (isVisible() && updatesEnabled())
        repaint(LedRect(1).united(LedRect(FHowManyLeds)));
    FTickLed = 0;
}

void TKITScanner::StepLed() {
    const int n = FHowManyLeds;
    switch (FScanMode) {
    case smLeftToRight:
        FLedWay = true;
        FLedPos = FLedPos > n ? 0 : FLedPos + 1;
        break;
    case smRightToLeft:
        FLedWay = false;
        FLedPos = FLedPos < 1 ? n + 1 : FLedPos - 1;
        break;
    case smBoth:
        if (FLedWay) {
            if (FLedPos > n)
                FLedWay = false;
            else
                ++FLedPos;
        } else {
            if (FLedPos < 1)
                FLedWay = true;
            else
                --FLedPos;
        }
        break;
    }
}

QSize TKITScanner::sizeHint() const {
    return QSize(OwnsWidth() ? RowWidth() : width(), std::max(height(), 2 * FBorder + 3));
}

QSize TKITScanner::minimumSizeHint() const {
    return QSize(2 * FHowManyLeds + 2 * FBorder + 1, 2 * FBorder + 3);
}

void TKITScanner::Redraw() {
    Layout();
    if (isVisible() && updatesEnabled())
        repaint();
}

void TKITScanner::ComputeBorder() {
    FBorder = 0;
    if (FBevelInner != bvNone)
        FBorder += FBevelWidth;
    if (FBevelOuter != bvNone)
        FBorder += FBevelWidth;
}

int TKITScanner::RowWidth() const {
    return 2 * FBorder + 1 + FHowManyLeds * (FLedW + 1);
}

bool TKITScanner::OwnsWidth() const {
    return FAlign == alNone || FAlign == alLeft || FAlign == alRight;
}

void TKITScanner::UpdateSizePolicy() {
    const bool ownsHeight = FAlign == alNone || FAlign == alTop || FAlign == alBottom;
    setSizePolicy(OwnsWidth() ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                  ownsHeight ? QSizePolicy::Fixed : QSizePolicy::Preferred);
}

void TKITScanner::Dock() {
    QWidget* parent = parentWidget();
    if (FAlign == alNone || !parent || parent->layout() || isWindow())
        return;
    const QRect area = parent->rect();
    const int w = width();
    const int h = height();
    switch (FAlign) {
    case alTop:
        setGeometry(area.left(), area.top(), area.width(), h);
        break;
    case alBottom:
        setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
        break;
    case alLeft:
        setGeometry(area.left(), area.top(), w, area.height());
        break;
    case alRight:
        setGeometry(area.right() + 1 - w, area.top(), w, area.height());
        break;
    case alClient:
        setGeometry(area);
        break;
    case alNone:
        break;
    }
}

void TKITScanner::Layout() {
    if (FInLayout)
        return;
    FInLayout = true;
    const QSize oldHint = sizeHint();
    const int n = FHowManyLeds;
    // A size that cannot be had (imposed by the parent or by size limits) ends the fitting after
    // a few rounds; the LEDs are then laid out in what there is.
    for (int round = 0; round < 4; ++round) {
        Dock();
        ComputeBorder();
        const int b = FBorder;
        FLedH = height() - 2 * b - 2;
        if (FLedH < 1) {
            resize(width(), 2 * b + 3);
            continue;
        }
        FLedW = (width() - 2 * b - 1 - n) / n;
        if (FLedW < 1) {
            resize(2 * n + 2 * b + 1, height());
            continue;
        }
        if (OwnsWidth() && width() != RowWidth()) {
            resize(RowWidth(), height());
            continue;
        }
        break;
    }
    Dock();
    FLedH = std::max(FLedH, 1);
    FLedW = std::max(FLedW, 1);
    const RSchemeColors colors = SchemeColors(FScanColor);
    FOutColor = colors.Unlit;
    FOnColor = colors.Lit;
    FLedX[1] = FBorder + 1;
    for (int i = 2; i <= n; ++i)
        FLedX[static_cast<size_t>(i)] = FLedX[static_cast<size_t>(i - 1)] + FLedW + 1;
    FInLayout = false;
    if (sizeHint() != oldHint)
        updateGeometry();
}

void TKITScanner::PaintBevels(QPainter& painter, QRect r) const {
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor bright = palette().color(QPalette::Light);
    for (TBevelCut bevel : {FBevelOuter, FBevelInner}) {
        if (bevel == bvNone)
            continue;
        const bool lowered = bevel == bvLowered;
        r = Frame3D(painter, r, lowered ? shadow : bright, lowered ? bright : shadow, FBevelWidth);
    }
}

void TKITScanner::PaintLeds(QPainter& painter, int litLed) const {
    for (int i = 1; i <= FHowManyLeds; ++i)
        painter.fillRect(LedRect(i), i == litLed ? FOnColor : FOutColor);
}

void TKITScanner::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect row = LedRect(1).united(LedRect(FHowManyLeds));
    // A tick only redraws the row; anything else that needs painting gets the whole picture.
    if (FTickLed == 0 || !row.contains(event->rect())) {
        PaintBevels(painter, rect());
        painter.fillRect(rect().adjusted(FBorder, FBorder, -FBorder, -FBorder), FColor);
    }
    PaintLeds(painter, FTickLed);
}

void TKITScanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

bool TKITScanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FDockParent && event->type() == QEvent::Resize)
        Layout();
    return QWidget::eventFilter(watched, event);
}

bool TKITScanner::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        if (FDockParent)
            FDockParent->removeEventFilter(this);
        FDockParent = parentWidget();
        if (FDockParent)
            FDockParent->installEventFilter(this);
        Layout();
    }
    return QWidget::event(event);
}

} // namespace Snipcase
