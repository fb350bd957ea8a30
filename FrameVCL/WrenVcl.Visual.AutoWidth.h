// The automatic width shared by the library's check box and radio button. While AutoSize is on,
// the width is the caption as shown (access-key markers removed) in the control's font, plus
// GlyphAllowance for the box or circle, plus 4; it follows caption and font changes, and layouts
// keep it. Off (the default), the width is whatever the owner or its layout gives it.
#pragma once

#include <QEvent>
#include <QFontMetrics>
#include <QString>
#include <QWidget>

namespace WrenVcl {

// The caption as a button shows it: "&x" is an underlined x, "&&" a single ampersand.
inline QString ShownCaption(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

template <class TButton, int GlyphAllowance> class TAutoWidthButton : public TButton {
public:
    using TButton::TButton;

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) {
        if (FAutoSize == Value)
            return;
        FAutoSize = Value;
        if (Value) {
            FitWidth();
        } else {
            const int width = this->width();
            this->setMinimumWidth(0);
            this->setMaximumWidth(QWIDGETSIZE_MAX);
            this->resize(width, this->height());
        }
    }

    // Sets the caption, and the width with it while AutoSize is on. (The derived classes declare
    // the text property again, so that a caption set by property name comes here too.)
    void setText(const QString& caption) {
        TButton::setText(caption);
        if (FAutoSize)
            FitWidth();
    }

    int AutoWidth() const {
        return QFontMetrics(this->font()).horizontalAdvance(ShownCaption(this->text())) +
               GlyphAllowance + 4;
    }

    QSize sizeHint() const override {
        QSize hint = TButton::sizeHint();
        if (FAutoSize)
            hint.setWidth(AutoWidth());
        return hint;
    }

protected:
    void changeEvent(QEvent* event) override {
        TButton::changeEvent(event);
        if (FAutoSize && event->type() == QEvent::FontChange)
            FitWidth();
    }

private:
    void FitWidth() { this->setFixedWidth(AutoWidth()); }

    bool FAutoSize = false;
};

} // namespace WrenVcl
