// The memo's text model and the document that shows it, kept in step both ways; selection,
// keys, paste and the text as a whole. The line operations are in WrenVcl.Visual.Memo.Lines.cpp.
#include "WrenVcl.Visual.Memo.h"

#include "WrenCore.Errors.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace WrenVcl {

using WrenCore::ConvertLineBreaks;

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

// Characters a QTextDocument turns into paragraph breaks when they are inserted.
bool BreaksParagraph(char16_t c) {
    return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// One character of the model as the document holds it: a lone CR or LF as a line separator, the
// characters that would break a paragraph as U+FFFD.
QChar ShownChar(char16_t c) {
    if (c == CR || c == LF)
        return QChar::LineSeparator;
    if (BreaksParagraph(c))
        return QChar::ReplacementCharacter;
    return QChar(c);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// The code units of a row the document shows: a row longer than ShownRowLimit is shown cut, since
// laying out and painting a line of megabytes takes seconds, at every repaint; the model (and
// the file) keep it whole. The cut never splits a surrogate pair.
std::size_t VisibleLength(std::u16string_view row) {
    if (row.size() <= TTesselMemo::ShownRowLimit)
        return row.size();
    std::size_t visible = TTesselMemo::ShownRowLimit;
    if (IsHighSurrogate(row[visible - 1]))
        --visible;
    return visible;
}

// What a cut row shows after its visible part.
QString CutNote(std::size_t hidden) {
    return QStringLiteral(" \u2026 (%1 more characters not shown)").arg(hidden);
}

// The length of a row as the document shows it.
std::size_t ShownRowLength(std::u16string_view row) {
    const std::size_t visible = VisibleLength(row);
    if (visible == row.size())
        return visible;
    return visible + static_cast<std::size_t>(CutNote(row.size() - visible).size());
}

// Whole rows of model text (from a row's start to a row's end) as the document holds them: CR LF
// as a paragraph separator, each row as ShownChar shows its characters, cut as VisibleLength
// says. One document character per model character, except a CR LF and the cut rows.
QString Shown(std::u16string_view text) {
    QString out;
    out.reserve(static_cast<qsizetype>(std::min<std::size_t>(text.size(), 0x7FFFFFFF)));
    std::size_t rowStart = 0;
    while (true) {
        std::size_t rowEnd = rowStart;
        while (rowEnd < text.size() &&
               !(text[rowEnd] == CR && rowEnd + 1 < text.size() && text[rowEnd + 1] == LF))
            ++rowEnd;
        const std::u16string_view row = text.substr(rowStart, rowEnd - rowStart);
        const std::size_t visible = VisibleLength(row);
        const qsizetype at = out.size();
        out.resize(at + static_cast<qsizetype>(visible));
        QChar* o = out.data() + at;
        for (std::size_t i = 0; i < visible; ++i)
            o[i] = ShownChar(row[i]);
        if (visible < row.size())
            out.append(CutNote(row.size() - visible));
        if (rowEnd >= text.size())
            break;
        out.append(QChar::ParagraphSeparator);
        rowStart = rowEnd + 2;
    }
    return out;
}

// Document text the user put in, as model text. A line separator can only come from the user
// re-inserting one the memo showed (undo), which stood for an LF far more often than for anything
// else.
std::u16string FromShown(QStringView shown) {
    std::u16string out;
    out.reserve(static_cast<std::size_t>(shown.size()));
    for (QChar c : shown) {
        if (c == QChar::ParagraphSeparator)
            out.append(u"\r\n");
        else if (c == QChar::LineSeparator)
            out.push_back(LF);
        else
            out.push_back(c.unicode());
    }
    return out;
}

bool IsModifierKey(int key) {
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R;
}

std::u16string_view ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

struct RCommonEnds {
    qsizetype Prefix = 0;
    qsizetype Suffix = 0;
};

RCommonEnds CommonEnds(QStringView a, QStringView b) {
    RCommonEnds ends;
    const qsizetype limit = std::min(a.size(), b.size());
    while (ends.Prefix < limit && a[ends.Prefix] == b[ends.Prefix])
        ++ends.Prefix;
    while (ends.Suffix < limit - ends.Prefix &&
           a[a.size() - 1 - ends.Suffix] == b[b.size() - 1 - ends.Suffix])
        ++ends.Suffix;
    return ends;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TTesselMemo::TTesselMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // The platform memo's defaults as this program sets them up.
    // Unwrapped lines are laid out without a width (see resizeEvent): the layout takes the
    // viewport's width as the wrap mode changes, and the viewport is not shown yet.
    const QSize viewportSize = viewport()->size();
    viewport()->resize(0, viewportSize.height());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    viewport()->resize(viewportSize);
    // Qt keeps the selection visible without focus already (HideSelection false).
    connect(document(), &QTextDocument::contentsChange, this, &TTesselMemo::OnContentsChange);
}

TTesselMemo::~TTesselMemo() = default;

void TTesselMemo::SetTypeMode(TTypeMode mode) {
    FTypeMode = mode;
    // Qt's own overwrite mode only draws the wide caret here: the rule itself is in keyPressEvent,
    // and with the next character selected Qt replaces the selection instead.
    setOverwriteMode(mode == tmOverwrite);
}

// ---------------------------------------------------------------------------------------------
// The text

const std::u16string& TTesselMemo::Text() const {
    return FModel.Text();
}

void TTesselMemo::SetText(std::u16string_view text) {
    SetText(ConvertLineBreaks(text));
}

void TTesselMemo::SetText(std::u16string&& text) {
    std::u16string converted = WrenCore::ConvertLineBreaksOf(std::move(text));
    if (converted == FModel.Text())
        return;
    ReplaceAll(std::move(converted));
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TTesselMemo::Clear() {
    SetText(u"");
}

int TTesselMemo::LineCount() const {
    return FModel.LineCount();
}

std::u16string_view TTesselMemo::Line(int index) const {
    if (index < 0 || index >= FModel.LineCount())
        return {};
    return FModel.Row(index);
}

void TTesselMemo::CheckCapacity(std::size_t newLength) const {
    if (newLength > MaxTextLength)
        throw WrenCore::Exception(u"Text exceeds memo capacity");
}

void TTesselMemo::ReplaceAll(std::u16string text) {
    CheckCapacity(text.size());
    if (text == FModel.Text())
        return;
    EnsureSynced();
    const QString oldShown = Shown(FModel.Text());
    FOwnEdits = true;
    FExactSelection.reset();
    FModel.SetText(std::move(text));
    ApplyToDocument(0, oldShown, Shown(FModel.Text()));
}

void TTesselMemo::ReplaceRange(std::size_t start, std::size_t end, std::u16string_view text) {
    CheckCapacity(FModel.Length() - (end - start) + text.size());
    if (std::u16string_view(FModel.Text()).substr(start, end - start) == text)
        return;
    EnsureSynced();
    const WrenCore::TPadText::RRowSpan span = FModel.RowsAround(start, end);
    const std::u16string_view model = FModel.Text();
    const QString oldShown = Shown(model.substr(span.Start, span.End - span.Start));
    FOwnEdits = true;
    ForgetExactSelectionFrom(start);
    FModel.Replace(start, end, text);
    const std::size_t newEnd = span.End - (end - start) + text.size();
    const QString newShown =
        Shown(std::u16string_view(FModel.Text()).substr(span.Start, newEnd - span.Start));
    ApplyToDocument(span.FirstRow, oldShown, newShown);
}

void TTesselMemo::AddLine(std::u16string_view line) {
    const std::size_t end = FModel.Length();
    const bool caretAtEnd = !textCursor().hasSelection() && CaretPos() == static_cast<int>(end);
    // Lines added at the end are not edits of the text that was there.
    const bool ownEdits = FOwnEdits;
    ReplaceRange(end, end, FModel.LineAddition(line));
    FOwnEdits = ownEdits;
    // A caret at the end follows what is added, so the newest lines stay in view; a caret or
    // selection elsewhere is left where the user put it.
    if (caretAtEnd)
        ensureCursorVisible();
}

// Shows a change of the rows from FirstRow on: the document's text OldShown there becomes
// NewShown. Only the part between their common beginning and end is touched, so carets and
// selections elsewhere stay where they are.
void TTesselMemo::ApplyToDocument(int firstRow, const QString& oldShown, const QString& newShown) {
    const RCommonEnds ends = CommonEnds(oldShown, newShown);
    if (ends.Prefix + ends.Suffix == oldShown.size() && oldShown.size() == newShown.size()) {
        // The model changed in a way the document shows alike (a lone CR became a lone LF, or a
        // cut row the user edited is shown as it already is): the change event still tells of
        // it, and the user's history ends here all the same. An undo step kept from before
        // would bring back an old shown text, a cut row's note included, and be taken as typed.
        document()->clearUndoRedoStacks();
        emit textChanged();
        return;
    }
    QTextDocument* doc = document();
    const int rowPos = doc->findBlockByNumber(firstRow).position();
    const int from = rowPos + static_cast<int>(ends.Prefix);
    const int to = rowPos + static_cast<int>(oldShown.size() - ends.Suffix);
    QScopedValueRollback<bool> syncing(FSyncing, true);
    // Programmatic changes are not undoable; the user's history ends here.
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(newShown.mid(ends.Prefix, newShown.size() - ends.Prefix - ends.Suffix));
    doc->setUndoRedoEnabled(true);
    FShownLength = DocLength();
}

// ---------------------------------------------------------------------------------------------
// Following the user's edits

int TTesselMemo::DocLength() const {
    return document()->characterCount() - 1;
}

// A point of the document as the model's rows give it: a row and a column of its shown text.
TTesselMemo::RDocPoint TTesselMemo::Advance(RDocPoint from, std::size_t units) const {
    while (true) {
        const std::size_t rowLength = ShownRowLength(FModel.Row(from.Row));
        if (units <= rowLength - from.Column || from.Row + 1 >= FModel.RowCount()) {
            from.Column = std::min(rowLength, from.Column + units);
            return from;
        }
        // The rest of the row and its paragraph separator.
        units -= rowLength - from.Column + 1;
        ++from.Row;
        from.Column = 0;
    }
}

std::optional<std::size_t> TTesselMemo::ModelPosAt(RDocPoint point) const {
    const std::u16string_view row = FModel.Row(point.Row);
    const std::size_t visible = VisibleLength(row);
    std::size_t column = point.Column;
    if (column > visible) {
        // Inside the note of a cut row: no place of the model.
        if (column < ShownRowLength(row))
            return std::nullopt;
        column = row.size();
    }
    return FModel.RowStart(point.Row) + column;
}

QString TTesselMemo::ShownFrom(RDocPoint from, std::size_t units) const {
    const RDocPoint to = Advance(from, units);
    const QString rows = Shown(
        std::u16string_view(FModel.Text())
            .substr(FModel.RowStart(from.Row), FModel.RowEnd(to.Row) - FModel.RowStart(from.Row)));
    return rows.mid(static_cast<qsizetype>(from.Column), static_cast<qsizetype>(units));
}

void TTesselMemo::OnContentsChange(int position, int removed, int added) {
    if (FSyncing || FRefusedEdit)
        return;
    const QTextDocument* doc = document();
    const int oldLength = FShownLength;
    const int newLength = DocLength();
    // Qt may report a range that reaches over the final paragraph separator or covers text that
    // did not change; the lengths tell whether the report can be followed at all.
    position = std::clamp(position, 0, std::min(oldLength, newLength));
    removed = std::clamp(removed, 0, oldLength - position);
    added = std::clamp(added, 0, newLength - position);
    const QTextBlock block = doc->findBlock(position);
    const int row = block.blockNumber();
    if (oldLength - removed + added != newLength || row < 0 || row >= FModel.RowCount()) {
        SyncModelFromDocument();
        return;
    }
    // Nothing before Position changed, so the block holding it is the model row of that number.
    const RDocPoint start{row, static_cast<std::size_t>(position - block.position())};
    const QString oldShown = ShownFrom(start, static_cast<std::size_t>(removed));
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    const QString newShown = cursor.selectedText();
    const RCommonEnds ends = CommonEnds(oldShown, newShown);
    FollowEdit(
        Advance(start, static_cast<std::size_t>(ends.Prefix)),
        Advance(start, static_cast<std::size_t>(oldShown.size() - ends.Suffix)),
        QStringView(newShown).sliced(ends.Prefix, newShown.size() - ends.Prefix - ends.Suffix));
}

void TTesselMemo::FollowEdit(RDocPoint from, RDocPoint to, QStringView inserted) {
    const std::optional<std::size_t> start = ModelPosAt(from);
    const std::optional<std::size_t> end = ModelPosAt(to);
    const bool touchesCutRow = VisibleLength(FModel.Row(from.Row)) < FModel.Row(from.Row).size() ||
                               VisibleLength(FModel.Row(to.Row)) < FModel.Row(to.Row).size();
    if (!start || !end) {
        // An edit of the note that stands for a cut row's hidden text cannot be told to the
        // model; the model keeps its text and the document shows it again.
        FRefusedEdit = true;
        QueueDocumentFix();
        return;
    }
    const std::u16string text = FromShown(inserted);
    FOwnEdits = true;
    ForgetExactSelectionFrom(*start);
    FModel.Replace(*start, *end, text);
    FShownLength = DocLength();
    const int lastRow = FModel.RowOf(*start + text.size());
    bool longRow = touchesCutRow;
    for (int r = from.Row; r <= lastRow && !longRow; ++r)
        longRow = FModel.Row(r).size() > ShownRowLimit;
    // A deletion brought a lone CR next to a lone LF (the model has a new break that the document
    // shows as two line separators), or a long row is to be shown cut (again): the document is
    // fixed once this edit is over.
    if (FModel.RowCount() != document()->blockCount())
        QueueDocumentFix();
    else if (longRow)
        QueueDocumentFix(from.Row, lastRow);
}

void TTesselMemo::QueueDocumentFix(int firstRow, int lastRow) {
    // Rows named by an earlier request may have moved since: then everything is shown again.
    if (firstRow < 0 || FDocumentFixPending) {
        FFixFirstRow = -1;
        FFixLastRow = -1;
    } else {
        FFixFirstRow = firstRow;
        FFixLastRow = lastRow;
    }
    if (FDocumentFixPending)
        return;
    FDocumentFixPending = true;
    QMetaObject::invokeMethod(
        this, [this] { EnsureSynced(); }, Qt::QueuedConnection);
}

void TTesselMemo::SyncModelFromDocument() {
    const QString docText = document()->toRawText();
    const QString shown = Shown(FModel.Text());
    const RCommonEnds ends = CommonEnds(shown, docText);
    const RDocPoint origin{0, 0};
    FollowEdit(
        Advance(origin, static_cast<std::size_t>(ends.Prefix)),
        Advance(origin, static_cast<std::size_t>(shown.size() - ends.Suffix)),
        QStringView(docText).sliced(ends.Prefix, docText.size() - ends.Prefix - ends.Suffix));
}

void TTesselMemo::SyncDocumentFromModel() {
    const int first = FFixFirstRow;
    const int last = std::min(FFixLastRow, FModel.RowCount() - 1);
    FDocumentFixPending = false;
    FRefusedEdit = false;
    FFixFirstRow = -1;
    FFixLastRow = -1;
    QTextDocument* doc = document();
    if (first < 0 || first > last || FModel.RowCount() != doc->blockCount()) {
        ApplyToDocument(0, doc->toRawText(), Shown(FModel.Text()));
        return;
    }
    // Only the rows named are shown again: a keystroke in a long row of a big pad stays cheap.
    const QTextBlock lastBlock = doc->findBlockByNumber(last);
    QTextCursor rows(doc);
    rows.setPosition(doc->findBlockByNumber(first).position());
    rows.setPosition(lastBlock.position() + lastBlock.length() - 1, QTextCursor::KeepAnchor);
    const std::size_t start = FModel.RowStart(first);
    ApplyToDocument(
        first, rows.selectedText(),
        Shown(std::u16string_view(FModel.Text()).substr(start, FModel.RowEnd(last) - start)));
}

void TTesselMemo::EnsureSynced() const {
    if (FDocumentFixPending)
        const_cast<TTesselMemo*>(this)->SyncDocumentFromModel();
}

// ---------------------------------------------------------------------------------------------
// Positions

int TTesselMemo::DocPosOf(std::size_t modelPos) const {
    EnsureSynced();
    modelPos = std::min(modelPos, FModel.Length());
    const int row = FModel.RowOf(modelPos);
    const std::size_t column = std::min(modelPos, FModel.RowEnd(row)) - FModel.RowStart(row);
    // A place in the hidden part of a cut row is shown at the end of its note.
    const std::u16string_view rowText = FModel.Row(row);
    const std::size_t shownColumn =
        column <= VisibleLength(rowText) ? column : ShownRowLength(rowText);
    return document()->findBlockByNumber(row).position() + static_cast<int>(shownColumn);
}

std::size_t TTesselMemo::ModelPosOf(int docPos) const {
    EnsureSynced();
    docPos = std::clamp(docPos, 0, DocLength());
    const QTextBlock block = document()->findBlock(docPos);
    const int row = std::clamp(block.blockNumber(), 0, FModel.RowCount() - 1);
    const std::u16string_view rowText = FModel.Row(row);
    const auto column = static_cast<std::size_t>(docPos - block.position());
    // The note of a cut row stands for its hidden part: a place in it is the row's end.
    if (column > VisibleLength(rowText))
        return FModel.RowEnd(row);
    return std::min(FModel.RowStart(row) + column, FModel.RowEnd(row));
}

std::pair<std::size_t, std::size_t> TTesselMemo::ModelSelection() const {
    EnsureSynced();
    const QTextCursor cursor = textCursor();
    if (FExactSelection && cursor.anchor() == FExactSelection->DocAnchor &&
        cursor.position() == FExactSelection->DocPosition)
        return {FExactSelection->Anchor, FExactSelection->Position};
    return {ModelPosOf(cursor.anchor()), ModelPosOf(cursor.position())};
}

void TTesselMemo::ForgetExactSelectionFrom(std::size_t start) {
    if (FExactSelection && start < std::max(FExactSelection->Anchor, FExactSelection->Position))
        FExactSelection.reset();
}

int TTesselMemo::SelStart() const {
    const auto [anchor, position] = ModelSelection();
    return static_cast<int>(std::min(anchor, position));
}

int TTesselMemo::SelLength() const {
    const auto [anchor, position] = ModelSelection();
    return static_cast<int>(std::max(anchor, position) - std::min(anchor, position));
}

std::u16string TTesselMemo::SelText() const {
    return FModel.Text().substr(static_cast<std::size_t>(SelStart()),
                                static_cast<std::size_t>(SelLength()));
}

int TTesselMemo::CaretPos() const {
    return static_cast<int>(ModelSelection().second);
}

void TTesselMemo::Select(int start, int length) {
    const int size = static_cast<int>(FModel.Length());
    start = std::clamp(start, 0, size);
    const long long endPos = std::clamp<long long>(static_cast<long long>(start) + length, 0, size);
    QTextCursor cursor = textCursor();
    cursor.setPosition(DocPosOf(static_cast<std::size_t>(start)));
    cursor.setPosition(DocPosOf(static_cast<std::size_t>(endPos)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // A match the find bar selected in the hidden part of a cut row is shown as an empty
    // selection at the end of the note; the next search goes on from where the match really is.
    const auto inHiddenPart = [this](std::size_t pos) {
        const int row = FModel.RowOf(pos);
        const std::u16string_view rowText = FModel.Row(row);
        const std::size_t column = std::min(pos, FModel.RowEnd(row)) - FModel.RowStart(row);
        return column > VisibleLength(rowText) && column < rowText.size();
    };
    FExactSelection.reset();
    const QTextCursor shown = textCursor();
    const auto anchor = static_cast<std::size_t>(start);
    const auto position = static_cast<std::size_t>(endPos);
    if (inHiddenPart(anchor) || inHiddenPart(position))
        FExactSelection =
            RExactSelection{inHiddenPart(anchor) ? anchor : ModelPosOf(shown.anchor()),
                            inHiddenPart(position) ? position : ModelPosOf(shown.position()),
                            shown.anchor(), shown.position()};
}

QTextCursor TTesselMemo::CursorOf(int start, int length) const {
    const int size = static_cast<int>(FModel.Length());
    start = std::clamp(start, 0, size);
    const long long endPos = std::clamp<long long>(static_cast<long long>(start) + length, 0, size);
    QTextCursor cursor(document());
    cursor.setPosition(DocPosOf(static_cast<std::size_t>(start)));
    cursor.setPosition(DocPosOf(static_cast<std::size_t>(endPos)), QTextCursor::KeepAnchor);
    return cursor;
}

void TTesselMemo::SelectAll() {
    Select(0, static_cast<int>(FModel.Length()));
}

// ---------------------------------------------------------------------------------------------
// Layout

void TTesselMemo::resizeEvent(QResizeEvent* event) {
    if (lineWrapMode() != QPlainTextEdit::NoWrap) {
        QPlainTextEdit::resizeEvent(event);
        return;
    }
    // Unwrapped lines do not depend on the view's width, yet a width change makes the plain text
    // layout give every block of the document a text layout of its own, which it keeps: about
    // 300 bytes a line and a pass over every line at each step of a resize. The layout keeps the
    // width of none it was given at the start (lines take the width they need, and the
    // horizontal scroll bar follows the widest line laid out); the width change is not passed on.
    QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
    QPlainTextEdit::resizeEvent(&sameWidth);
}

// ---------------------------------------------------------------------------------------------
// Keys and paste

void TTesselMemo::BeforeUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // A modifier pressed on its way to a chord (Shift of Shift+F3) moves nothing.
        if (IsModifierKey(static_cast<const QKeyEvent*>(event)->key())) {
            EnsureSynced();
            break;
        }
        [[fallthrough]];
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        // The user moves the caret or edits from what is shown now.
        FExactSelection.reset();
        [[fallthrough]];
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::DragMove:
        EnsureSynced();
        break;
    default:
        break;
    }
}

bool TTesselMemo::event(QEvent* event) {
    BeforeUserInput(event);
    return QPlainTextEdit::event(event);
}

bool TTesselMemo::viewportEvent(QEvent* event) {
    BeforeUserInput(event);
    return QPlainTextEdit::viewportEvent(event);
}

void TTesselMemo::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_A && (modifiers & Qt::ControlModifier)) {
        SelectAll();
        event->accept();
        return;
    }
    if (FTypeMode == tmOverwrite && !textCursor().hasSelection()) {
        const int key = event->key();
        const bool commandChord =
            modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool typesCharacter = key == Qt::Key_Backspace || key == Qt::Key_Return ||
                                    key == Qt::Key_Enter || key == Qt::Key_Tab ||
                                    (!event->text().isEmpty() && event->text().front().isPrint());
        QTextCursor cursor = textCursor();
        // The character after the caret is selected so that the typed one replaces it; a line
        // break is not a character to type over, so at the end of a line the key inserts.
        if (typesCharacter && !commandChord && !cursor.atBlockEnd()) {
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            setTextCursor(cursor);
        }
    }
    QPlainTextEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier)
        SetTypeMode(FTypeMode == tmInsert ? tmOverwrite : tmInsert);
}

QMimeData* TTesselMemo::createMimeDataFromSelection() const {
    // The text the selection covers, from the model: a cut row gives all of its text, not what
    // the document shows of it. Line breaks as Qt gives them in plain text.
    std::u16string text = SelText();
    std::u16string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == CR && i + 1 < text.size() && text[i + 1] == LF)
            ++i;
        plain.push_back(text[i]);
    }
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdU16String(plain));
    return mime;
}

bool TTesselMemo::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void TTesselMemo::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText())
        return;
    const QString text = source->text();
    CheckCapacity(FModel.Length() + static_cast<std::size_t>(text.size()) * 2);
    // The clipboard's breaks, whatever they are, become CR LF: paragraph breaks of the document.
    QString shown = QString::fromStdU16String(ConvertLineBreaks(ViewOf(text)));
    shown.replace(QStringLiteral("\r\n"), QString(QChar::ParagraphSeparator));
    QTextCursor cursor = textCursor();
    cursor.insertText(shown);
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace WrenVcl
