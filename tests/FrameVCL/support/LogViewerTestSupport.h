// Shared set-up of the log viewer tests: a shown viewer of a given size on a log it does not own,
// lines with chosen stamps, and colour probes on the rendered control.
#pragma once

#include "WrenVcl.Common.LogGrid.h"
#include "WrenVcl.Common.LogViewer.h"

#include "Platform.ClipboardFake.h"
#include "Platform.ClockFake.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.LogRam.h"

#include <QDate>
#include <QImage>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace LogViewerTest {

// A log stamp from a local date and time.
inline WrenCore::TDateTime Stamp(QDate Date, QTime Time) {
    return QDate(1899, 12, 30).daysTo(Date) + Time.msecsSinceStartOfDay() / 86400000.0;
}

// Appends a line with a chosen stamp, as a log file would bring it, and tells the observer unless
// Notify is false.
inline void AddStamped(WrenCore::TRamLog& Log, std::u16string Msg, WrenCore::TLogVerbLvl Level,
                       WrenCore::TDateTime Time, bool Notify = true) {
    auto line = std::make_unique<WrenCore::RLogLine>();
    line->Msg = std::move(Msg);
    line->Level = Level;
    line->Time = Time;
    Log.Lines().Add(std::move(line));
    if (Notify)
        Log.NotifyLogObserver();
}

// A fake clipboard and clock in place of the system's, recording every text put on the clipboard.
struct TRecordingClipboard {
    TRecordingClipboard() {
        Clipboard.AddChangeHandler([this] { Texts.push_back(Clipboard.ReadText({})); });
    }
    WrenPlatform::TFakeClipboard Clipboard;
    WrenPlatform::TFakeClock Clock;
    WrenPlatform::TScopedService<WrenPlatform::IClipboard> ClipboardGuard{
        WrenPlatform::ClipboardService(), Clipboard};
    WrenPlatform::TScopedService<WrenPlatform::IClock> ClockGuard{WrenPlatform::ClockService(),
                                                                  Clock};
    std::vector<std::u16string> Texts;
};

class ViewerFixture : public ::testing::Test {
protected:
    // 100 pixels high: 3 data rows under the header. The viewer sits in a window, as in the
    // program, so that it is resized at once.
    void SetUp() override {
        Host.resize(420, 120);
        Viewer.setGeometry(0, 0, 400, 100);
        Host.show();
        Viewer.AssignExternalRamLog(&Log);
    }
    void TearDown() override { Log.UnregisterLogObserver(); }

    // The data rows' texts of one column, from the top.
    std::vector<QString> ShownColumn(int ACol = 0) {
        std::vector<QString> texts;
        for (int row = 1; row < Viewer.Grid().RowCount(); ++row)
            texts.push_back(Viewer.CellText(ACol, row));
        return texts;
    }

    void AddInfos(int Count, const std::u16string& Prefix = u"line ") {
        for (int i = 1; i <= Count; ++i)
            Log.AddInfo(Prefix + WrenCore::U16(std::to_string(i)));
    }

    WrenCore::TRamLog Log{false, nullptr, false};
    QWidget Host;
    WrenVcl::TLogViewer& Viewer = *new WrenVcl::TLogViewer(&Host);
    TRecordingClipboard Copied;
};

// The viewer as the user sees it.
inline QImage Render(QWidget& Widget) {
    QImage image(Widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    Widget.render(&image);
    return image;
}

// Whether some pixel of Area is (nearly) Colour: the cores of glyph stems carry the text colour.
inline bool AreaHasColour(const QImage& Image, const QRect& Area, const QColor& Colour) {
    const QRect clipped = Area.intersected(Image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor pixel = Image.pixelColor(x, y);
            if (std::abs(pixel.red() - Colour.red()) + std::abs(pixel.green() - Colour.green()) +
                    std::abs(pixel.blue() - Colour.blue()) <=
                12)
                return true;
        }
    return false;
}

} // namespace LogViewerTest
