// The desktop's own look: a font family the desktop lacks is not set, and the theme's text
// colour is never frozen into a widget's palette.
#include "WrenCore.IO.h"
#include "WrenVcl.Common.Font.h"
#include "WrenVcl.Visual.INIFile.h"
#include "support_FrameTest.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

using namespace WrenVcl;

namespace {

class DesktopFontTest : public WrenTest::FrameTest {
protected:
    void SetUp() override {
        WrenTest::FrameTest::SetUp();
        form.setObjectName(QStringLiteral("MainForm"));
        Frame.Main = &form;
    }
    void TearDown() override {
        Frame.Main = nullptr;
        WrenTest::FrameTest::TearDown();
    }
    // Reads the main form's font from a settings file holding these values.
    void ReadFont(const std::string& name, int size, TColor color) {
        WriteBytes(WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile()),
                   "[MainForm]\r\nMainFormFont=\r\nMainFormFontName=" + name +
                       "\r\nMainFormFontCharSet=1\r\nMainFormFontColor=" + std::to_string(color) +
                       "\r\nMainFormFontSize=" + std::to_string(size) +
                       "\r\nMainFormFontStyle=0\r\n");
        TIniFileVCL ini(u"MainForm");
        ini.LoadForm(&form, WrenCore::asPosOnly);
    }
    bool OwnTextColour() const {
        return form.palette().isBrushSet(QPalette::Active, QPalette::WindowText);
    }
    QWidget form;
};

TEST_F(DesktopFontTest, AFamilyTheDesktopLacksLeavesItsFontAndSize) {
    ASSERT_FALSE(FontFamilyInstalled(QStringLiteral("Segoe UI"))) << "a Windows font on this box";
    const QFont desktop = form.font();
    ReadFont("Segoe UI", desktop.pointSize() + 5, clBlack);
    EXPECT_EQ(form.font().family(), desktop.family());
    EXPECT_EQ(form.font().pointSize(), desktop.pointSize());

    // An installed family is the user's choice and is applied, with its size.
    const QString installed = QFontDatabase::families().front();
    ReadFont(installed.toStdString(), 17, clBlack);
    EXPECT_EQ(form.font().family(), installed);
    EXPECT_EQ(form.font().pointSize(), 17);
    EXPECT_TRUE(FontFamilyInstalled(installed.toUpper())) << "family names ignore case";
    EXPECT_FALSE(FontFamilyInstalled(QString()));
}

TEST_F(DesktopFontTest, TheThemesTextColourFollowsTheTheme) {
    const QColor theme = form.palette().color(QPalette::WindowText);
    for (const TColor saved : {QColorToColor(theme), clWindowText}) {
        ReadFont("Segoe UI", 10, saved);
        EXPECT_FALSE(OwnTextColour()) << saved;
        EXPECT_EQ(TFont::Of(&form).Color, clWindowText) << "written back as the theme's";
    }

    // A dark theme later: the text takes its colour.
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.palette().color(QPalette::WindowText), QColor(230, 230, 230));
    QApplication::setPalette(light);

    // A colour of the user's own is kept.
    const TColor own = theme == Qt::red ? clBlue : clRed;
    ReadFont("Segoe UI", 10, own);
    EXPECT_TRUE(OwnTextColour());
    EXPECT_EQ(QColorToColor(form.palette().color(QPalette::WindowText)), own);
    EXPECT_EQ(TFont::Of(&form).Color, own);
}

} // namespace
