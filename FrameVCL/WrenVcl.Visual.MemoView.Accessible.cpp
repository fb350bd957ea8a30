// The view for screen readers and other assistive tools: its text, caret and selection in model
// offsets, and edits through the same path as the user's. A query copies only the range it asks
// for, so a big pad is never copied whole.
#include "WrenVcl.Visual.MemoView.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <limits>

namespace WrenVcl {

namespace {

class TMemoViewAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit TMemoViewAccessible(TMemoView* view)
        : QAccessibleWidget(view, QAccessible::EditableText), FView(view) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // --- Text ---
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        if (selectionIndex == 0 && FView->HasSelection()) {
            *startOffset = Int(FView->SelectionStart());
            *endOffset = Int(FView->SelectionEnd());
        }
    }
    int selectionCount() const override { return FView->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            FView->SetCaret(FView->CaretOffset());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            FView->SetSelection(Offset(startOffset), Offset(endOffset));
    }
    int cursorPosition() const override { return Int(FView->CaretOffset()); }
    void setCursorPosition(int position) override { FView->SetCaret(Offset(position)); }
    QString text(int startOffset, int endOffset) const override {
        const std::size_t start = Offset(startOffset);
        const std::size_t end = std::max(start, Offset(endOffset));
        return QString::fromStdU16String(FView->Model().Copy(start, end));
    }
    int characterCount() const override { return Int(FView->Model().Length()); }
    QRect characterRect(int offset) const override {
        const std::size_t at = Offset(offset);
        QRect rect = FView->RectOfOffset(at);
        const QRect next = FView->RectOfOffset(std::min(at + 1, FView->Model().Length()));
        if (next.top() == rect.top() && next.left() > rect.left())
            rect.setRight(next.left() - 1);
        return rect.translated(FView->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Int(FView->OffsetAt(FView->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override {
        FView->EnsureVisible(Offset(startIndex));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

    // --- Editable text ---
    void deleteText(int startOffset, int endOffset) override {
        FView->SetSelection(Offset(startOffset), Offset(endOffset));
        FView->DeleteSelection();
    }
    void insertText(int offset, const QString& text) override {
        FView->SetCaret(Offset(offset));
        Insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        FView->SetSelection(Offset(startOffset), Offset(endOffset));
        Insert(text);
    }

private:
    static int Int(std::size_t offset) {
        return static_cast<int>(std::min<std::size_t>(offset, std::numeric_limits<int>::max()));
    }
    std::size_t Offset(int offset) const {
        return std::min(static_cast<std::size_t>(std::max(0, offset)), FView->Model().Length());
    }
    void Insert(const QString& text) {
        FView->InsertByUser(WrenCore::ConvertLineBreaks(
            std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                static_cast<std::size_t>(text.size()))));
    }

    TMemoView* FView;
};

QAccessibleInterface* MemoViewAccessibleFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<TMemoView*>(object))
        return new TMemoViewAccessible(view);
    return nullptr;
}

} // namespace

void TMemoView::InstallAccessibleFactory() {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(MemoViewAccessibleFactory);
        return true;
    }();
}

} // namespace WrenVcl
