// The log window that pops up on a warning, on a real X server: it comes to the front, and the
// keyboard stays with the window the user is typing in.
#include "support_X11.h"

#include "WrenCore.LogRam.h"
#include "WrenVcl.Common.LogViewer.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

class X11LogPopUp : public X11Test::TX11Test {};

TEST_F(X11LogPopUp, AWarningShowsTheLogWithoutTakingTheKeyboard) {
    QWidget typing;
    typing.setWindowTitle(QStringLiteral("typing"));
    typing.resize(200, 100);
    typing.show();
    typing.activateWindow();
    ASSERT_TRUE(X11Test::WaitUntil([&] { return QApplication::activeWindow() == &typing; }));

    QWidget logWindow;
    logWindow.resize(300, 200);
    auto* viewer = new WrenVcl::TLogViewer(&logWindow);
    viewer->RamLog()->ShowOnError = true;
    viewer->RamLog()->AddWarn(u"while the user types");
    ASSERT_TRUE(X11Test::WaitUntil([&] {
        return logWindow.isVisible() && logWindow.windowHandle() &&
               logWindow.windowHandle()->isExposed();
    }));
    // Whatever focus change the pop-up asked for has arrived by now.
    X11Test::Settle(500);
    EXPECT_EQ(QApplication::activeWindow(), &typing);
}

} // namespace
