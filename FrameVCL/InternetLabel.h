// TInternetLabel: a label that opens its link with the desktop's default program when clicked.
// It is blue until visited and purple after, red and underlined while the mouse is over it.
// Main thread only.
#pragma once

#include "WrenVcl.Common.Events.h"

#include <QColor>
#include <QLabel>

#include <functional>
#include <string>
#include <string_view>

namespace WrenVcl {

class TInternetLabel : public QLabel {
    Q_OBJECT

public:
    // The handler may set CanActivate to false to keep the link from opening.
    using TLinkActivatingEvent = std::function<void(QObject* Sender, bool& CanActivate)>;

    static constexpr QColor DefaultVisitedColor{128, 0, 128}; // purple
    static constexpr QColor DefaultNotVisitedColor{0, 0, 255};
    static constexpr QColor DefaultOverColor{255, 0, 0};

    explicit TInternetLabel(QWidget* parent = nullptr);
    TInternetLabel(const QString& caption, QWidget* parent = nullptr);

    const std::u16string& Link() const { return FLink; }
    // Stores the link; with LinkHint on, the hint (tool tip) becomes the link.
    void SetLink(std::u16string_view Value);
    bool LinkHint() const { return FAutoHint; }
    void SetLinkHint(bool Value) { FAutoHint = Value; }
    bool Visited() const { return FVisited; }
    // Stores the state and shows its colour, also while the mouse is over the label.
    void SetVisited(bool Value);
    QColor VisitedColor() const { return FVisitedCl; }
    void SetVisitedColor(QColor Value);
    QColor NotVisitedColor() const { return FNVisitedCl; }
    void SetNotVisitedColor(QColor Value);
    QColor OverColor() const { return FOverCl; }
    void SetOverColor(QColor Value);

    // Opens the link when CanActivateLink allows; Visited tells whether the desktop took it.
    void Visit();

    TNotifyEvent OnClick; // a click, before the link opens
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TLinkActivatingEvent OnLinkActivating;

protected:
    // True for a non-empty link, unless OnLinkActivating says otherwise.
    virtual bool CanActivateLink();

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetFontColor(QColor color);
    void SetUnderline(bool underline);

    bool FMouseOver = false;
    bool FPressed = false; // the left button went down on the label
    std::u16string FLink;
    bool FAutoHint = false;
    bool FVisited = false;
    QColor FVisitedCl = DefaultVisitedColor;
    QColor FNVisitedCl = DefaultNotVisitedColor;
    QColor FOverCl = DefaultOverColor;
};

} // namespace WrenVcl
