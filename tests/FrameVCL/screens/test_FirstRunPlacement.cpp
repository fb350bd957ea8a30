// A form that has no stored position opens in the middle of the primary screen, wherever that
// screen lies on the desktop.
#include "WrenVcl.Visual.INIFile.h"
#include "support_FrameTest.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class FirstRunPlacementTest : public WrenTest::FrameTest {};

TEST_F(FirstRunPlacementTest, CentredOnThePrimaryScreenWhereverItLies) {
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(primary, QRect(1280, 120, 800, 600)) << "the screen layout of this suite";
    QWidget form;
    form.setObjectName(QStringLiteral("Fresh"));
    form.resize(300, 200);
    WrenVcl::TIniFileVCL ini(u"Fresh");
    ini.LoadForm(&form, WrenCore::asPosOnly);
    EXPECT_EQ(form.pos(), QPoint(1280 + (800 - 300) / 2, 120 + (600 - 200) / 2));
}

} // namespace
