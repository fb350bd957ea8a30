// The view's keys and input methods.
#include "WrenVcl.Visual.MemoView.h"

#include "WrenVcl.Visual.MemoView.Parts.h"

#include "WrenCore.Errors.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethod>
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

using K = QKeySequence;

// Where a key moves the caret.
enum class TMove {
    NextChar,
    PreviousChar,
    NextWord,
    PreviousWord,
    RowStart,
    RowEnd,
    TextStart,
    TextEnd,
    NextRow,
    PreviousRow,
    NextPage,
    PreviousPage,
};

struct RMoveKey {
    K::StandardKey Key;
    TMove Move;
    bool Extends;
};

// The keys that move the caret, with or without extending the selection.
constexpr RMoveKey MoveKeys[] = {
    {K::MoveToNextChar, TMove::NextChar, false},
    {K::MoveToPreviousChar, TMove::PreviousChar, false},
    {K::MoveToNextWord, TMove::NextWord, false},
    {K::MoveToPreviousWord, TMove::PreviousWord, false},
    {K::MoveToStartOfLine, TMove::RowStart, false},
    {K::MoveToEndOfLine, TMove::RowEnd, false},
    {K::MoveToStartOfBlock, TMove::RowStart, false},
    {K::MoveToEndOfBlock, TMove::RowEnd, false},
    {K::MoveToStartOfDocument, TMove::TextStart, false},
    {K::MoveToEndOfDocument, TMove::TextEnd, false},
    {K::MoveToNextLine, TMove::NextRow, false},
    {K::MoveToPreviousLine, TMove::PreviousRow, false},
    {K::MoveToNextPage, TMove::NextPage, false},
    {K::MoveToPreviousPage, TMove::PreviousPage, false},
    {K::SelectNextChar, TMove::NextChar, true},
    {K::SelectPreviousChar, TMove::PreviousChar, true},
    {K::SelectNextWord, TMove::NextWord, true},
    {K::SelectPreviousWord, TMove::PreviousWord, true},
    {K::SelectStartOfLine, TMove::RowStart, true},
    {K::SelectEndOfLine, TMove::RowEnd, true},
    {K::SelectStartOfBlock, TMove::RowStart, true},
    {K::SelectEndOfBlock, TMove::RowEnd, true},
    {K::SelectStartOfDocument, TMove::TextStart, true},
    {K::SelectEndOfDocument, TMove::TextEnd, true},
    {K::SelectNextLine, TMove::NextRow, true},
    {K::SelectPreviousLine, TMove::PreviousRow, true},
    {K::SelectNextPage, TMove::NextPage, true},
    {K::SelectPreviousPage, TMove::PreviousPage, true},
};

enum class TCommand { SelectAll, Undo, Redo, Cut, Copy, Paste, Delete, DeleteWordBefore, NewLine };

struct RCommandKey {
    K::StandardKey Key;
    TCommand Command;
};

// The keys that edit. Ctrl+Del (delete to the end of the word) is left out on purpose: the
// window has it.
constexpr RCommandKey CommandKeys[] = {
    {K::SelectAll, TCommand::SelectAll},
    {K::Undo, TCommand::Undo},
    {K::Redo, TCommand::Redo},
    {K::Cut, TCommand::Cut},
    {K::Copy, TCommand::Copy},
    {K::Paste, TCommand::Paste},
    {K::Delete, TCommand::Delete},
    {K::DeleteStartOfWord, TCommand::DeleteWordBefore},
    {K::InsertParagraphSeparator, TCommand::NewLine},
    {K::InsertLineSeparator, TCommand::NewLine},
};

// Keys that a desktop's key scheme gives to a standard key but that are the window's here: the
// X11 scheme, which KDE's and GNOME's include, binds Ctrl+D to Delete as well, and Ctrl+D is
// the window's Clear text.
const QKeyCombination WindowKeys[] = {
    QKeyCombination(Qt::ControlModifier, Qt::Key_D),
};

bool IsWindowKey(const QKeyEvent* event) {
    const QKeyCombination pressed = event->keyCombination();
    const QKeyCombination plain(pressed.keyboardModifiers() & ~Qt::KeypadModifier, pressed.key());
    return std::find(std::begin(WindowKeys), std::end(WindowKeys), plain) != std::end(WindowKeys);
}

bool Matches(const QKeyEvent* event, K::StandardKey key) {
    return event->matches(key) && !IsWindowKey(event);
}

const RMoveKey* MoveKeyOf(const QKeyEvent* event) {
    for (const RMoveKey& key : MoveKeys)
        if (Matches(event, key.Key))
            return &key;
    return nullptr;
}

const RCommandKey* CommandKeyOf(const QKeyEvent* event) {
    for (const RCommandKey& key : CommandKeys)
        if (Matches(event, key.Key))
            return &key;
    return nullptr;
}

Qt::KeyboardModifiers ModifiersOf(const QKeyEvent* event) {
    return event->modifiers() & ~Qt::KeypadModifier;
}

// Ctrl+A selects all with or without Shift.
bool IsSelectAllChord(const QKeyEvent* event) {
    return event->key() == Qt::Key_A &&
           (ModifiersOf(event) & ~Qt::ShiftModifier) == Qt::ControlModifier;
}

bool IsPlainBackspace(const QKeyEvent* event) {
    return event->key() == Qt::Key_Backspace && !(ModifiersOf(event) & ~Qt::ShiftModifier);
}

bool IsPlainKey(const QKeyEvent* event, Qt::Key key) {
    return event->key() == key && ModifiersOf(event) == Qt::NoModifier;
}

// A key that types its text. Ctrl, Meta and Alt make a chord of the window's (Alt+letter opens
// a menu), except Ctrl and Alt together, which is how some systems send AltGr.
bool TypesText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty() || !(text.front().isPrint() || text.front().isSurrogate()))
        return false;
    const Qt::KeyboardModifiers chord =
        event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    return chord == Qt::NoModifier || chord == (Qt::ControlModifier | Qt::AltModifier);
}

// The keys the view answers; every other key is left to the window.
bool IsEditorKey(const QKeyEvent* event) {
    return MoveKeyOf(event) || CommandKeyOf(event) || TypesText(event) || IsSelectAllChord(event) ||
           IsPlainBackspace(event) || IsPlainKey(event, Qt::Key_Tab) ||
           IsPlainKey(event, Qt::Key_Insert);
}

} // namespace

bool TMemoView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The view takes the keys it answers before the window's shortcuts do, and no others.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEditorKey(key)) {
            key->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress &&
               IsPlainKey(static_cast<QKeyEvent*>(event), Qt::Key_Tab)) {
        // Tab types a tab; QWidget would move the focus before the key reached the view.
        // Shift+Tab still leaves the pad.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

std::size_t TMemoView::MoveTarget(int move) {
    const std::size_t caret = FCaret;
    const int caretRow = FModel.RowOf(caret);
    switch (static_cast<TMove>(move)) {
    case TMove::NextChar:
        return NextChar(caret);
    case TMove::PreviousChar:
        return PreviousChar(caret);
    case TMove::NextWord:
        return NextWord(caret);
    case TMove::PreviousWord:
        return PreviousWord(caret);
    case TMove::RowStart:
        return FModel.RowStart(caretRow);
    case TMove::RowEnd:
        return FModel.RowEnd(caretRow);
    case TMove::TextStart:
        return 0;
    case TMove::TextEnd:
        return FModel.Length();
    case TMove::NextRow:
        return VerticalMove(caret, 1, true);
    case TMove::PreviousRow:
        return VerticalMove(caret, -1, true);
    case TMove::NextPage:
    case TMove::PreviousPage: {
        const int page = VisibleRowCount() * (static_cast<TMove>(move) == TMove::NextPage ? 1 : -1);
        const std::size_t target = VerticalMove(caret, page, false);
        // The view moves by the page too, so that the caret keeps its place on screen.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
        return target;
    }
    }
    return caret;
}

bool TMemoView::HandleStandardKey(QKeyEvent* event) {
    if (const RMoveKey* key = MoveKeyOf(event)) {
        // A collapsing move left or right goes to the end of the selection it leaves.
        if (!key->Extends && HasSelection() && key->Move == TMove::NextChar)
            MoveCaret(SelectionEnd(), false);
        else if (!key->Extends && HasSelection() && key->Move == TMove::PreviousChar)
            MoveCaret(SelectionStart(), false);
        else
            MoveCaret(MoveTarget(static_cast<int>(key->Move)), key->Extends,
                      key->Move == TMove::NextRow || key->Move == TMove::PreviousRow ||
                          key->Move == TMove::NextPage || key->Move == TMove::PreviousPage);
        return true;
    }
    const RCommandKey* key = CommandKeyOf(event);
    if (!key)
        return false;
    switch (key->Command) {
    case TCommand::SelectAll:
        SelectAllText();
        break;
    case TCommand::Undo:
        Undo();
        break;
    case TCommand::Redo:
        Redo();
        break;
    case TCommand::Cut:
        Cut();
        break;
    case TCommand::Copy:
        Copy();
        break;
    case TCommand::Paste:
        Paste();
        break;
    case TCommand::Delete:
        if (HasSelection())
            DeleteSelection();
        else
            EditByUser(FCaret, NextChar(FCaret), u"", TMergeKind::Deleting);
        break;
    case TCommand::DeleteWordBefore:
        if (HasSelection())
            DeleteSelection();
        else
            EditByUser(PreviousWord(FCaret), FCaret, u"");
        break;
    case TCommand::NewLine:
        TypeText(u"\r\n");
        break;
    }
    return true;
}

void TMemoView::keyPressEvent(QKeyEvent* event) {
    if (HandleStandardKey(event)) {
        event->accept();
        return;
    }
    if (IsSelectAllChord(event)) {
        SelectAllText();
    } else if (IsPlainBackspace(event)) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (FOverwrite && FCaret < FModel.RowEnd(FModel.RowOf(FCaret))) {
            // In overwrite mode Backspace is typed like any character: it takes the one after
            // the caret.
            EditByUser(FCaret, NextChar(FCaret), u"", TMergeKind::Deleting);
        } else {
            // Backspace takes one code point, so that an accent typed last goes alone.
            EditByUser(PreviousCodePoint(FCaret), FCaret, u"", TMergeKind::Backspacing);
        }
    } else if (IsPlainKey(event, Qt::Key_Insert)) {
        SetOverwrite(!FOverwrite);
    } else if (IsPlainKey(event, Qt::Key_Tab)) {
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

void TMemoView::CommitPreedit() {
    if (FPreedit.isEmpty())
        return;
    // An input method commits what it composes when asked (its commit arrives here at once);
    // without one, or when it does not, the view commits the text it shows and the input method
    // starts afresh.
    QGuiApplication::inputMethod()->commit();
    if (FPreedit.isEmpty())
        return;
    const QString preedit = FPreedit;
    FLayouts.erase(FModel.RowOf(FCaret));
    FPreedit.clear();
    FPreeditCursor = 0;
    QGuiApplication::inputMethod()->reset();
    TypeText(ViewOf(preedit));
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
