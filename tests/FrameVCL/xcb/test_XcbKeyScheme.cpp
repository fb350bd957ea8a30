// The key tables of this suite meet the X11 key scheme, where Ctrl+D is Delete as well.
#include <QGuiApplication>
#include <QKeySequence>

#include <gtest/gtest.h>

namespace {

TEST(XcbKeyScheme, BindsCtrlDToDelete) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_TRUE(QKeySequence::keyBindings(QKeySequence::Delete)
                    .contains(QKeySequence(Qt::CTRL | Qt::Key_D)));
}

} // namespace
