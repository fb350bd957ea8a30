// The view under the mouse: clicks, selecting by dragging, dragging text in and out, drops,
// middle-click paste and the context menu.
#include "WrenVcl.Visual.MemoView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>

namespace WrenVcl {

// A left press does one of three things: within the double-click interval and near the last double
// click it selects a whole row, inside the selection without Shift it waits to see whether a drag
// starts, and anywhere else it moves the caret and starts a mouse selection. A middle press
// pastes, and the other buttons are ignored so that they pass on.
void TMemoView::mousePressEvent(QMouseEvent* event) {
    // A click ends what an input method composes: it is committed where it was shown.
    CommitPreedit();
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        // Middle click pastes the primary selection where it lands, as X11 programs do.
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Without a primary selection the press does nothing, but it is still accepted.
        if (clipboard->supportsSelection()) {
            const QMimeData* mime = clipboard->mimeData(QClipboard::Selection);
            // The text goes where the pointer is, not at the caret: InsertFromMimeData first
            // collapses the selection to that offset, so the selection is left in the text, not
            // replaced.
            if (mime && mime->hasText())
                InsertFromMimeData(mime, OffsetAt(point));
        }
        event->accept();
        return;
    }
    // The right button is left alone here, because the context menu comes through
    // contextMenuEvent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const std::size_t at = OffsetAt(point);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    // The timer runs from the last double click for one double-click interval. For example, if the
    // drag distance is 10, a press 3 pixels right and 1 down from the double click (Manhattan
    // length 4) counts as a third click, while one 12 pixels away starts a plain click.
    if (FTripleClickTimer.isActive() &&
        (point - FTripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A third click selects the row with its break.
        FTripleClickTimer.stop();
        const int row = FModel.RowOf(at);
        FSelectingRows = true;
        FSelectingWords = false;
        FSelectionOrigin = FModel.RowStart(row);
        // The end is the next row's start, so the selection takes the row's break, whatever its
        // length; the last row has no break after it, so there it ends at RowEnd.
        FSelectionOriginEnd =
            row + 1 < FModel.RowCount() ? FModel.RowStart(row + 1) : FModel.RowEnd(row);
        SetSelection(FSelectionOrigin, FSelectionOriginEnd);
        // With this set, moves extend by whole rows and the release publishes the selection again.
        FMouseSelecting = true;
        PublishSelection();
        return;
    }
    // A plain click leaves word or row mode, so a later drag extends by characters.
    FSelectingRows = false;
    FSelectingWords = false;
    // At SelectionEnd itself the click is outside the selection and moves the caret. Inside it,
    // nothing moves yet, so the selection survives for a drag; the release puts the caret here if
    // no drag starts.
    if (!extend && HasSelection() && at >= SelectionStart() && at < SelectionEnd()) {
        FMayDrag = true;
        FPressPoint = point;
        return;
    }
    FMouseSelecting = true;
    MoveCaret(at, extend);
}

// Double clicks of other buttons go through mousePressEvent, so a fast second middle click still
// pastes.
void TMemoView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const std::size_t at = OffsetAt(point);
    FSelectionOrigin = WordStart(at);
    FSelectionOriginEnd = WordEnd(at);
    // Where no word lies under the point, the double click takes the one character after it; at
    // the row's end NextChar would cross the break, so the selection stays empty at that offset.
    if (FSelectionOrigin == FSelectionOriginEnd)
        FSelectionOriginEnd = NextChar(at) <= FModel.RowEnd(FModel.RowOf(at)) ? NextChar(at) : at;
    SetSelection(FSelectionOrigin, FSelectionOriginEnd);
    FSelectingWords = true;
    FSelectingRows = false;
    FMouseSelecting = true;
    // The first press of the double click may have landed in an old selection and set FMayDrag;
    // left set, the release would collapse the word just selected.
    FMayDrag = false;
    FTripleClickPoint = point;
    // The view itself receives the timeout: timerEvent stops the timer, and mousePressEvent reads
    // isActive to tell a third click.
    FTripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    PublishSelection();
}

// This is called from mouseMoveEvent and from the auto-scroll tick, each time with the pointer's
// last viewport point.
void TMemoView::ExtendMouseSelection(QPoint point) {
    const std::size_t at = OffsetAt(point);
    if (FSelectingRows || FSelectingWords) {
        // By whole rows or words from the ones the double or triple click took.
        std::size_t start = FSelectionOrigin;
        std::size_t end = FSelectionOriginEnd;
        // Dragging back puts the anchor at the far end of the unit first taken, so that unit stays
        // selected. For example, with "cd" at 3..5 in "ab cd ef", dragging onto "ab" selects from
        // 5 back to WordStart(0), with the caret at the start.
        if (at < FSelectionOrigin) {
            const int row = FModel.RowOf(at);
            start = FSelectingRows ? FModel.RowStart(row) : WordStart(at);
            SetSelection(end, start);
        } else if (at > FSelectionOriginEnd) {
            const int row = FModel.RowOf(at);
            end = FSelectingRows ? (row + 1 < FModel.RowCount() ? FModel.RowStart(row + 1)
                                                                : FModel.RowEnd(row))
                                 : WordEnd(at);
            SetSelection(start, end);
        } else {
            // Between the unit's ends the selection goes back to the unit alone.
            SetSelection(start, end);
        }
    } else {
        // A plain drag keeps the anchor from the press and moves the caret to the pointer.
        SetSelection(FAnchor, at);
    }
    EnsureCaretVisible();
}

void TMemoView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Moves only count while the left button is held, so moving over the view without it changes
    // nothing.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Below the drag distance the selection is kept as it is, since the press did not move the
    // caret.
    if (FMayDrag) {
        if ((point - FPressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            FMayDrag = false;
            StartDrag();
        }
        return;
    }
    if (!FMouseSelecting)
        return;
    ExtendMouseSelection(point);
    // Past the edge, the view scrolls on its own while the button is held.
    FAutoScrollPoint = point;
    // Once the pointer leaves the viewport, a 50 ms timer steps the scroll bars (see timerEvent)
    // and extends the selection to the pointer on each step; coming back inside stops it.
    if (viewport()->rect().contains(point))
        FAutoScrollTimer.stop();
    else if (!FAutoScrollTimer.isActive())
        FAutoScrollTimer.start(50, this);
}

void TMemoView::mouseReleaseEvent(QMouseEvent* event) {
    // Auto-scrolling stops on the release of any button.
    FAutoScrollTimer.stop();
    if (event->button() != Qt::LeftButton)
        return;
    if (FMayDrag) {
        // A click in the selection without a drag puts the caret there.
        FMayDrag = false;
        MoveCaret(OffsetAt(event->position().toPoint()), false);
    }
    // The selection is published only once, at the end of a drag, not on each move.
    if (FMouseSelecting) {
        FMouseSelecting = false;
        PublishSelection();
    }
}

void TMemoView::StartDrag() {
    // The range dragged is a place of the view: a capture that arrives while the drag runs
    // leaves it as it is (see Places).
    FDragStart = SelectionStart();
    FDragEnd = SelectionEnd();
    const std::u16string dragged = SelectedText();
    auto* drag = new QDrag(this);
    drag->setMimeData(MimeDataOfSelection());
    // exec returns only once the drag is over, and a drop on this view runs dropEvent before it
    // returns. The default action is Move.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved to another program or control: the text leaves the pad, if it is still there as it
    // was.
    const QObject* target = drag->target();
    // A drop inside the view sets the range to zero length, so the size test fails here and the
    // text is not deleted a second time. If the text changed while the drag ran, it is left where
    // it is.
    if (action == Qt::MoveAction && target != viewport() && target != this &&
        FDragEnd - FDragStart == dragged.size() && CopyOf(FDragStart, FDragEnd) == dragged)
        EditByUser(FDragStart, FDragEnd, u"");
    // A zero range makes dropEvent's ownMove test fail for any later drag from another source.
    FDragStart = FDragEnd = 0;
}

// The text is passed through ConvertLineBreaks before it goes in, then inserted at the given
// offset as a user edit.
void TMemoView::InsertFromMimeData(const QMimeData* mime, std::size_t at) {
    const std::u16string text = WrenCore::ConvertLineBreaks(
        std::u16string_view(reinterpret_cast<const char16_t*>(mime->text().utf16()),
                            static_cast<std::size_t>(mime->text().size())));
    SetSelection(at, at);
    InsertByUser(text);
}

// Only text is accepted. FDropCaret is the offset that paintEvent draws as a thin bar while the
// drag hovers.
void TMemoView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    FDropCaret = static_cast<std::ptrdiff_t>(OffsetAt(event->position().toPoint()));
    viewport()->update();
    event->acceptProposedAction();
}

void TMemoView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    FDropCaret = static_cast<std::ptrdiff_t>(OffsetAt(point));
    viewport()->update();
    // OffsetAt clamps the pointer to a row. A pointer just above the top gives the row before the
    // first visible one, so this scrolls up while the drag hovers there.
    EnsureVisible(static_cast<std::size_t>(FDropCaret));
    event->acceptProposedAction();
}

void TMemoView::dragLeaveEvent(QDragLeaveEvent*) {
    // -1 means no drop caret: paintEvent draws one only for values of 0 and above.
    FDropCaret = -1;
    viewport()->update();
}

void TMemoView::dropEvent(QDropEvent* event) {
    FDropCaret = -1;
    viewport()->update();
    const QMimeData* mime = event->mimeData();
    if (!mime->hasText()) {
        event->ignore();
        return;
    }
    const std::size_t at = OffsetAt(event->position().toPoint());
    // FDragEnd > FDragStart only while StartDrag's own drag runs, so a move from another view of
    // this type never counts.
    const bool ownMove =
        event->source() == this && event->dropAction() == Qt::MoveAction && FDragEnd > FDragStart;
    if (ownMove) {
        // Text moved within the view goes where it is dropped.
        const std::size_t start = FDragStart;
        const std::size_t end = FDragEnd;
        // A drop into its own range, both ends included, changes nothing. Reporting Copy makes
        // StartDrag's exec return Copy, so the text is not deleted.
        if (at >= start && at <= end) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
        MoveTextByUser(start, end, at);
        // The drag's source finds the move done.
        FDragStart = FDragEnd = 0;
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // A drop from elsewhere, or a copy, inserts at the drop point and leaves any source text as it
    // is.
    InsertFromMimeData(mime, at);
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------------------------
// The context menu

QMenu* TMemoView::CreateContextMenu() {
    // Each item's enabled state is read once, when the menu is built, and the menu lists each
    // item's standard key sequence beside its caption.
    auto* menu = new QMenu(this);
    const auto add = [this, menu](const QString& caption, const char* name, bool enabled,
                                  QKeySequence::StandardKey keys, auto action) {
        QAction* item = menu->addAction(caption);
        connect(item, &QAction::triggered, this, action);
        item->setObjectName(QString::fromLatin1(name));
        item->setEnabled(enabled);
        item->setShortcut(QKeySequence(keys));
        return item;
    };
    add(tr("&Undo"), "edit-undo", IsUndoAvailable(), QKeySequence::Undo, [this] { Undo(); });
    add(tr("&Redo"), "edit-redo", IsRedoAvailable(), QKeySequence::Redo, [this] { Redo(); });
    menu->addSeparator();
    add(tr("Cu&t"), "edit-cut", HasSelection(), QKeySequence::Cut, [this] { Cut(); });
    add(tr("&Copy"), "edit-copy", HasSelection(), QKeySequence::Copy, [this] { Copy(); });
    // Paste looks at the clipboard, not the primary selection, and it stays disabled when no data
    // or no text is there.
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    add(tr("&Paste"), "edit-paste", clipboard && clipboard->hasText(), QKeySequence::Paste,
        [this] { Paste(); });
    add(tr("Delete"), "edit-delete", HasSelection(), QKeySequence::Delete,
        [this] { DeleteSelection(); });
    menu->addSeparator();
    // Select All is disabled only when the text is empty.
    add(tr("Select All"), "select-all", FModel.Length() > 0, QKeySequence::SelectAll,
        [this] { SelectAllText(); });
    return menu;
}

void TMemoView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup returns at once, so the menu cannot be deleted here; WA_DeleteOnClose frees it when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace WrenVcl
