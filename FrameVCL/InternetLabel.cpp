/*
 * A clickable label that opens its link through the desktop shell service and recolours itself to
 * match its state. The colour follows two flags: while FMouseOver is set the over colour shows,
 * otherwise FVisited picks the visited or the not-visited colour. A colour setter repaints only
 * when its colour is the one on show. A left press sets FPressed, and the matching left release
 * inside the label fires OnClick and then Visit. Visit asks CanActivateLink first and stores
 * whether the open succeeded as the visited state.
 */
#include "InternetLabel.h"

#include "Platform.DesktopShell.h"

#include <QMouseEvent>

namespace WrenVcl {

TInternetLabel::TInternetLabel(QWidget* parent) : TInternetLabel(QString(), parent) {}

// Bold, italic, underline and strike-out are cleared so that the only underline is the one
// hovering adds. The start colour is the not-visited one because FVisited starts false.
TInternetLabel::TInternetLabel(const QString& caption, QWidget* parent) : QLabel(parent) {
    // A caption is shown as typed, never read as markup.
    setTextFormat(Qt::PlainText);
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    QFont plain = font();
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    setFont(plain);
    SetFontColor(FNVisitedCl);
}

void TInternetLabel::SetLink(std::u16string_view Value) {
    // The tool tip changes only while LinkHint is on. Turning LinkHint on later leaves the tool
    // tip as it was until the next SetLink.
    FLink = Value;
    if (FAutoHint)
        setToolTip(QString::fromStdU16String(FLink));
}

void TInternetLabel::SetVisited(bool Value) {
    FVisited = Value;
    SetFontColor(Value ? FVisitedCl : FNVisitedCl);
}

void TInternetLabel::SetVisitedColor(QColor Value) {
    // Repaints only when the visited colour is the one showing: the label is visited and not
    // hovered.
    FVisitedCl = Value;
    if (FVisited && !FMouseOver)
        SetFontColor(Value);
}

void TInternetLabel::SetNotVisitedColor(QColor Value) {
    FNVisitedCl = Value;
    if (!FVisited && !FMouseOver)
        SetFontColor(Value);
}

void TInternetLabel::SetOverColor(QColor Value) {
    FOverCl = Value;
    if (FMouseOver)
        SetFontColor(Value);
}

bool TInternetLabel::CanActivateLink() {
    // An empty link never activates, and OnLinkActivating is not asked. Otherwise the handler may
    // clear canActivate.
    bool canActivate = !FLink.empty();
    if (canActivate && OnLinkActivating)
        OnLinkActivating(this, canActivate);
    return canActivate;
}

void TInternetLabel::Visit() {
    if (!CanActivateLink())
        return;
    // OpenUrl's result becomes the visited state, so a failed open shows the label as not visited
    // even if it was visited before.
    SetVisited(WrenPlatform::DesktopShellService().Get().OpenUrl(FLink));
}

void TInternetLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    FMouseOver = true;
    SetFontColor(FOverCl);
    SetUnderline(true);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TInternetLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    FMouseOver = false;
    SetUnderline(false);
    // Returns to the state colour, which SetVisited may have changed while the mouse was over the
    // label.
    SetFontColor(FVisited ? FVisitedCl : FNVisitedCl);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TInternetLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        FPressed = true;
}

void TInternetLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A click is a press and a release of the left button both on the label.
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // FPressed is reset on every left release, inside the label or outside it. A later release
    // without a new press therefore counts as no click.
    if (event->button() == Qt::LeftButton)
        FPressed = false;
    if (!click)
        return;
    if (OnClick)
        OnClick(this);
    // OnClick runs before Visit, so its handler can still change Link or OnLinkActivating before
    // the link is checked.
    Visit();
}

void TInternetLabel::SetFontColor(QColor color) {
    QPalette palette = this->palette();
    // Only WindowText changes, the role QLabel draws its text with.
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void TInternetLabel::SetUnderline(bool underline) {
    QFont changed = font();
    changed.setUnderline(underline);
    setFont(changed);
}

} // namespace WrenVcl
