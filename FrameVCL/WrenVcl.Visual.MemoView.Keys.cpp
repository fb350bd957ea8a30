// The view's keys and input methods.
#include "WrenVcl.Visual.MemoView.h"

#include "WrenVcl.Visual.MemoView.Parts.h"

#include "WrenCore.Errors.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimerEvent>
#include <QtMath>

#include <limits>

namespace WrenVcl {

using namespace MemoViewParts;

// ---------------------------------------------------------------------------------------------
// Keys

namespace {

// The standard keys the view answers. Ctrl+Del (delete to the end of the word) is left out on
// purpose: the window has it.
constexpr QKeySequence::StandardKey EditorKeys[] = {
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToNextLine,
    QKeySequence::MoveToPreviousLine,
    QKeySequence::MoveToNextPage,
    QKeySequence::MoveToPreviousPage,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectNextLine,
    QKeySequence::SelectPreviousLine,
    QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
    QKeySequence::SelectAll,
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::Cut,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};

bool IsCommandChord(const QKeyEvent* event) {
    return event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
}

// Ctrl+A selects all with or without Shift.
bool IsSelectAllChord(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_A && (modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier;
}

bool TypesText(const QKeyEvent* event) {
    const QString text = event->text();
    return !text.isEmpty() && !IsCommandChord(event) &&
           (text.front().isPrint() || text.front().isSurrogate());
}

} // namespace

bool TMemoView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The view takes the keys it answers before the window's shortcuts do, and no others.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool mine = TypesText(key) ||
                          std::any_of(std::begin(EditorKeys), std::end(EditorKeys),
                                      [key](QKeySequence::StandardKey standard) {
                                          return key->matches(standard);
                                      }) ||
                          ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Insert) &&
                           key->modifiers() == Qt::NoModifier);
        if (mine) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TMemoView::HandleStandardKey(QKeyEvent* event) {
    using K = QKeySequence;
    const auto is = [event](K::StandardKey key) { return event->matches(key); };
    const std::size_t caret = FCaret;
    const int caretRow = FModel.RowOf(caret);
    const auto move = [&](K::StandardKey plain, K::StandardKey extend, auto target,
                          bool keepX = false) {
        if (is(plain)) {
            MoveCaret(target(), false, keepX);
            return true;
        }
        if (is(extend)) {
            MoveCaret(target(), true, keepX);
            return true;
        }
        return false;
    };
    if (is(K::MoveToNextChar)) {
        MoveCaret(HasSelection() ? SelectionEnd() : NextChar(caret), false);
        return true;
    }
    if (is(K::MoveToPreviousChar)) {
        MoveCaret(HasSelection() ? SelectionStart() : PreviousChar(caret), false);
        return true;
    }
    const int page = VisibleRowCount();
    if (is(K::SelectNextChar)) {
        MoveCaret(NextChar(caret), true);
        return true;
    }
    if (is(K::SelectPreviousChar)) {
        MoveCaret(PreviousChar(caret), true);
        return true;
    }
    if (move(K::MoveToNextWord, K::SelectNextWord, [&] { return NextWord(caret); }) ||
        move(K::MoveToPreviousWord, K::SelectPreviousWord, [&] { return PreviousWord(caret); }) ||
        move(K::MoveToStartOfLine, K::SelectStartOfLine,
             [&] { return FModel.RowStart(caretRow); }) ||
        move(K::MoveToEndOfLine, K::SelectEndOfLine, [&] { return FModel.RowEnd(caretRow); }) ||
        move(K::MoveToStartOfBlock, K::SelectStartOfBlock,
             [&] { return FModel.RowStart(caretRow); }) ||
        move(K::MoveToEndOfBlock, K::SelectEndOfBlock, [&] { return FModel.RowEnd(caretRow); }) ||
        move(K::MoveToStartOfDocument, K::SelectStartOfDocument, [] { return std::size_t(0); }) ||
        move(K::MoveToEndOfDocument, K::SelectEndOfDocument, [&] { return FModel.Length(); }) ||
        move(
            K::MoveToNextLine, K::SelectNextLine, [&] { return VerticalMove(caret, 1, true); },
            true) ||
        move(
            K::MoveToPreviousLine, K::SelectPreviousLine,
            [&] { return VerticalMove(caret, -1, true); }, true))
        return true;
    if (is(K::MoveToNextPage) || is(K::SelectNextPage) || is(K::MoveToPreviousPage) ||
        is(K::SelectPreviousPage)) {
        const bool down = is(K::MoveToNextPage) || is(K::SelectNextPage);
        const std::size_t target = VerticalMove(caret, down ? page : -page, false);
        // The view moves by the page too, so that the caret keeps its place on screen.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (down ? page : -page));
        MoveCaret(target, is(K::SelectNextPage) || is(K::SelectPreviousPage), true);
        return true;
    }
    if (is(K::SelectAll)) {
        SelectAllText();
        return true;
    }
    if (is(K::Undo)) {
        Undo();
        return true;
    }
    if (is(K::Redo)) {
        Redo();
        return true;
    }
    if (is(K::Cut)) {
        Cut();
        return true;
    }
    if (is(K::Copy)) {
        Copy();
        return true;
    }
    if (is(K::Paste)) {
        Paste();
        return true;
    }
    if (is(K::Delete)) {
        if (HasSelection())
            DeleteSelection();
        else
            EditByUser(caret, NextChar(caret), u"", TMergeKind::Deleting);
        return true;
    }
    if (is(K::DeleteStartOfWord)) {
        if (HasSelection())
            DeleteSelection();
        else
            EditByUser(PreviousWord(caret), caret, u"");
        return true;
    }
    if (is(K::InsertParagraphSeparator) || is(K::InsertLineSeparator)) {
        TypeText(u"\r\n");
        return true;
    }
    return false;
}

void TMemoView::keyPressEvent(QKeyEvent* event) {
    if (HandleStandardKey(event)) {
        event->accept();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (IsSelectAllChord(event)) {
        SelectAllText();
    } else if (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (FOverwrite && FCaret < FModel.RowEnd(FModel.RowOf(FCaret))) {
            // In overwrite mode Backspace is typed like any character: it takes the one after
            // the caret.
            EditByUser(FCaret, NextChar(FCaret), u"", TMergeKind::Deleting);
        } else {
            EditByUser(PreviousChar(FCaret), FCaret, u"", TMergeKind::Backspacing);
        }
    } else if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        SetOverwrite(!FOverwrite);
    } else if (key == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        TypeText(u"\t");
    } else if (TypesText(event)) {
        TypeText(ViewOf(event->text()));
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Input methods

void TMemoView::inputMethodEvent(QInputMethodEvent* event) {
    const int caretRow = FModel.RowOf(FCaret);
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            const long long from = static_cast<long long>(FCaret) + event->replacementStart();
            const auto start =
                static_cast<std::size_t>(std::clamp<long long>(from, 0, FModel.Length()));
            SetSelection(start, start + static_cast<std::size_t>(event->replacementLength()));
        }
        TypeText(ViewOf(event->commitString()));
    }
    FPreedit = event->preeditString();
    FPreeditCursor = FPreedit.size();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            FPreeditCursor = attribute.start;
    FLayouts.erase(caretRow);
    FLayouts.erase(FModel.RowOf(FCaret));
    viewport()->update();
    event->accept();
}

QVariant TMemoView::inputMethodQuery(Qt::InputMethodQuery query) const {
    const int row = FModel.RowOf(FCaret);
    const std::size_t rowStart = FModel.RowStart(row);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return RectOfOffset(FCaret).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(FCaret - rowStart);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(FAnchor, rowStart, FModel.RowEnd(row)) - rowStart);
    case Qt::ImSurroundingText:
        // The caret's row as far as it is shown: a row of megabytes is not copied for this.
        return QString::fromStdU16String(std::u16string(
            FModel.Row(row).substr(0, std::max(ShownLength(row), FCaret - rowStart))));
    case Qt::ImCurrentSelection:
        return QString::fromStdU16String(SelectedText());
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace WrenVcl
