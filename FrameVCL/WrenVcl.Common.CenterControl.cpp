#include "WrenVcl.Common.CenterControl.h"

#include "WrenCore.Errors.h"
#include "WrenVcl.Common.AppFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace WrenVcl {

using WrenCore::EArgumentException;

namespace {

[[noreturn]] void Overflow(const char16_t* routine) {
    throw WrenCore::Exception(std::u16string(routine) + u": Arithmetic overflow");
}

int Subtract(int a, int b, const char16_t* routine) {
    int result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        Overflow(routine);
    return result;
}

int Add(int a, int b, const char16_t* routine) {
    int result = 0;
    if (__builtin_add_overflow(a, b, &result))
        Overflow(routine);
    return result;
}

// lo when v < lo, otherwise the smaller of v and hi: the lower bound is tested first, so a
// range with hi < lo gives lo.
int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : std::min(v, hi);
}

} // namespace

void CorrectFormPositionDesktop(QWidget* Form) {
    if (!Form)
        throw EArgumentException(u"CorrectFormPositionDesktop: Form parameter cannot be nil");
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    CorrectCtrlPosition(Form, desktop.width(), desktop.height());
}

namespace {

// The frame's width on each side of the client area: the window manager's once the window has
// been shown with it, else an estimate of a title bar.
QMargins FrameMargins(const QWidget* Form) {
    const QRect frame = Form->frameGeometry();
    const QRect client = Form->geometry();
    if (frame != client)
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    return QMargins(0, Form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Form), 0, 0);
}

} // namespace

void FitFormToScreen(QWidget* Form) {
    if (!Form)
        throw EArgumentException(u"FitFormToScreen: Form parameter cannot be nil");
    const QScreen* screen = QGuiApplication::screenAt(Form->frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || Form->isMaximized() || Form->isFullScreen())
        return;
    const QMargins frame = FrameMargins(Form);
    const QRect area = screen->availableGeometry();
    const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                     std::max(1, area.height() - frame.top() - frame.bottom()));
    const QSize minimum = Form->minimumSize().boundedTo(room);
    if (minimum != Form->minimumSize())
        Form->setMinimumSize(minimum);
    const QSize size = Form->size().boundedTo(room);
    if (size != Form->size())
        Form->resize(size);
    // A window's position is its frame's; its size is the client area's.
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    const QPoint at(Clamp(Form->x(), area.left(), area.left() + area.width() - outerWidth),
                    Clamp(Form->y(), area.top(), area.top() + area.height() - outerHeight));
    if (at != Form->pos())
        Form->move(at);
}

void CorrectCtrlPosition(QWidget* Ctrl, int Width, int Height) {
    if (!Ctrl)
        throw EArgumentException(u"CorrectCtrlPosition: Ctrl parameter cannot be nil");
    constexpr const char16_t* routine = u"CorrectCtrlPosition";
    const int width = std::min(Ctrl->width(), Width);
    const int height = std::min(Ctrl->height(), Height);
    const int left = Clamp(Ctrl->x(), 0, Subtract(Width, width, routine));
    const int top = Clamp(Ctrl->y(), 0, Subtract(Height, height, routine));
    // Qt drops a window's maximised state when its geometry is set: the correction is meant for
    // the bounds it returns to, so the state comes back afterwards.
    const Qt::WindowStates state = Ctrl->windowState();
    if (Ctrl->size() != QSize(width, height))
        Ctrl->resize(width, height);
    if (Ctrl->pos() != QPoint(left, top))
        Ctrl->move(left, top);
    if (Ctrl->windowState() != state)
        Ctrl->setWindowState(state);
}

void CenterFormOnMainFormMonitor(QWidget* Form) {
    if (!Form)
        throw EArgumentException(u"CenterFormOnMainFormMonitor: Form parameter cannot be nil");
    const QWidget* mainForm = ApplicationMainForm();
    const QScreen* screen = mainForm ? mainForm->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr const char16_t* routine = u"CenterFormOnMainFormMonitor";
    const QRect area = screen->availableGeometry();
    Form->move(Add(area.left(), Subtract(area.width(), Form->width(), routine) / 2, routine),
               Add(area.top(), Subtract(area.height(), Form->height(), routine) / 2, routine));
}

void CenterChild(QWidget* Ctrl, QWidget* Parent) {
    if (!Ctrl)
        throw EArgumentException(u"CenterChild: Ctrl parameter cannot be nil");
    if (!Parent)
        throw EArgumentException(u"CenterChild: Parent parameter cannot be nil");
    constexpr const char16_t* routine = u"CenterChild";
    const QRect client = Parent->contentsRect();
    Ctrl->move(std::max(0, Subtract(client.width(), Ctrl->width(), routine) / 2),
               std::max(0, Subtract(client.height(), Ctrl->height(), routine) / 2));
}

} // namespace WrenVcl
