// The window as the desktop draws it: at twice the scale, the monitor button's caption fits
// inside the button, with room to spare on both sides.
#include "support_Snipcase.h"

#include <QImage>

#include <algorithm>
#include <optional>

using namespace E2E;

namespace {

// The left panel's colour, RGB 211,213,218, round the buttons.
bool IsPanel(QRgb pixel) {
    return qRed(pixel) == 211 && qGreen(pixel) == 213 && qBlue(pixel) == 218;
}

struct RBox {
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
    int Width() const { return Right - Left + 1; }
    void Add(int x, int y) {
        if (Right < Left) {
            *this = {x, y, x, y};
            return;
        }
        Left = std::min(Left, x);
        Right = std::max(Right, x);
        Top = std::min(Top, y);
        Bottom = std::max(Bottom, y);
    }
};

struct RButton {
    RBox Button;  // its frame
    RBox Caption; // the dark pixels of its text
    int CaptionPixels = 0;
};

// The first button from the top of the left panel (the monitor button) and its caption.
std::optional<RButton> FindMonitorButton(const QImage& shot) {
    RBox panel;
    int panelPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width() / 2; ++x)
            if (IsPanel(shot.pixel(x, y))) {
                panel.Add(x, y);
                ++panelPixels;
            }
    if (panelPixels < 1000)
        return {};
    RButton found;
    RBox& button = found.Button;
    // The button's top: the first row of the panel with something on it.
    for (int y = panel.Top; y <= panel.Bottom && button.Right < button.Left; ++y)
        for (int x = panel.Left + 2; x <= panel.Right - 2; ++x)
            if (!IsPanel(shot.pixel(x, y)))
                button.Add(x, y);
    if (button.Right < button.Left)
        return {};
    // Its sides, a few rows down (below the rounded corners), and its bottom: the first row
    // that is panel again.
    const int probe = button.Top + 4;
    for (int x = panel.Left; x <= panel.Right; ++x)
        if (!IsPanel(shot.pixel(x, probe)))
            button.Add(x, probe);
    int y = probe;
    while (y <= panel.Bottom && !IsPanel(shot.pixel((button.Left + button.Right) / 2, y)))
        ++y;
    button.Bottom = y - 1;
    for (int cy = button.Top + 3; cy <= button.Bottom - 3; ++cy)
        for (int cx = button.Left + 3; cx <= button.Right - 3; ++cx)
            if (qGray(shot.pixel(cx, cy)) < 110) {
                found.Caption.Add(cx, cy);
                ++found.CaptionPixels;
            }
    return found;
}

using Look = TSnipcaseTest;

TEST_F(Look, AtDoubleScaleTheMonitorButtonsCaptionFitsInsideIt) {
    if (!InPath("import"))
        GTEST_SKIP() << "ImageMagick's import is not installed";
    // The Main tab in front; monitoring starts by itself, so the caption is "Stop monitoring".
    WriteIni("[MainForm]\r\nPageControl=0\r\n");
    ProgramEnvironment = {"QT_SCALE_FACTOR=2"};
    StartProgram([&] { return FileExists(CategoryFile("Main category")); });

    const std::string picture = std::string(SNIPCASE_E2E_OUTPUT_DIR) + "/snipcase-scale-2.png";
    std::optional<RButton> found;
    // The window may be mapped before it is painted.
    WaitUntil([&] {
        // The whole screen: at this scale the window is larger than the screen, and a window
        // that reaches past the screen's edge cannot be read on its own.
        Client({"import", "-window", "root", picture});
        const QImage shot(QString::fromStdString(picture));
        found = shot.isNull() ? std::nullopt : FindMonitorButton(shot);
        return found && found->CaptionPixels > 50;
    });
    ASSERT_TRUE(found && found->CaptionPixels > 50) << "no monitor button in " << picture;
    const RBox& button = found->Button;
    const RBox& caption = found->Caption;
    // 8 pixels at this scale are 4 of the window's own.
    EXPECT_GE(caption.Left - button.Left, 8) << picture;
    EXPECT_GE(button.Right - caption.Right, 8) << picture;
    QuitProgram(TQuit::TermSignal);
}

} // namespace
