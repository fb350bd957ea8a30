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

// The model text as the document holds it: CR LF as a paragraph separator, a lone CR or LF as a
// line separator, the characters that would break a paragraph as U+FFFD. One document character
// per model character, except a CR LF.
QString Shown(std::u16string_view text) {
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* o = out.data();
    qsizetype n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == CR && i + 1 < text.size() && text[i + 1] == LF) {
            o[n++] = QChar::ParagraphSeparator;
            ++i;
        } else if (c == CR || c == LF) {
            o[n++] = QChar::LineSeparator;
        } else if (BreaksParagraph(c)) {
            o[n++] = QChar::ReplacementCharacter;
        } else {
            o[n++] = QChar(c);
        }
    }
    out.truncate(n);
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

std::u16string_view ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Model characters in the first Count shown characters of Shown (a paragraph separator is two).
std::size_t ModelLength(QStringView shown) {
    return static_cast<std::size_t>(shown.size() + shown.count(QChar::ParagraphSeparator));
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
        // The model changed in a way the document shows alike (a lone CR became a lone LF):
        // the change event still tells of it.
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
}

// ---------------------------------------------------------------------------------------------
// Following the user's edits

int TTesselMemo::DocLength() const {
    return document()->characterCount() - 1;
}

void TTesselMemo::OnContentsChange(int position, int removed, int added) {
    if (FSyncing)
        return;
    const QTextDocument* doc = document();
    const int oldLength = static_cast<int>(FModel.Length()) - (FModel.RowCount() - 1);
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
    const std::u16string& model = FModel.Text();
    const std::size_t start =
        FModel.RowStart(row) + static_cast<std::size_t>(position - block.position());
    std::size_t end = start;
    for (int unit = 0; unit < removed && end < model.size(); ++unit)
        end += (model[end] == CR && end + 1 < model.size() && model[end + 1] == LF) ? 2 : 1;
    const QString oldShown = Shown(std::u16string_view(model).substr(start, end - start));
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    const QString newShown = cursor.selectedText();
    const RCommonEnds ends = CommonEnds(oldShown, newShown);
    const QStringView oldView(oldShown);
    const std::size_t keptBefore = ModelLength(oldView.first(ends.Prefix));
    const std::size_t keptAfter = ModelLength(oldView.last(ends.Suffix));
    FOwnEdits = true;
    FModel.Replace(start + keptBefore, end - keptAfter,
                   FromShown(QStringView(newShown).sliced(
                       ends.Prefix, newShown.size() - ends.Prefix - ends.Suffix)));
    if (FModel.RowCount() != doc->blockCount()) {
        // A deletion brought a lone CR next to a lone LF: the model has a new break that the
        // document shows as two line separators. The document is fixed once this edit is over.
        FDocumentFixPending = true;
        QMetaObject::invokeMethod(
            this, [this] { EnsureSynced(); }, Qt::QueuedConnection);
    }
}

void TTesselMemo::SyncModelFromDocument() {
    const QString docText = document()->toRawText();
    const QString shown = Shown(FModel.Text());
    const RCommonEnds ends = CommonEnds(shown, docText);
    const QStringView shownView(shown);
    const std::size_t start = ModelLength(shownView.first(ends.Prefix));
    const std::size_t end = FModel.Length() - ModelLength(shownView.last(ends.Suffix));
    FOwnEdits = true;
    FModel.Replace(start, end,
                   FromShown(QStringView(docText).sliced(ends.Prefix, docText.size() - ends.Prefix -
                                                                          ends.Suffix)));
    if (FModel.RowCount() != document()->blockCount()) {
        FDocumentFixPending = true;
        QMetaObject::invokeMethod(
            this, [this] { EnsureSynced(); }, Qt::QueuedConnection);
    }
}

void TTesselMemo::SyncDocumentFromModel() {
    FDocumentFixPending = false;
    ApplyToDocument(0, document()->toRawText(), Shown(FModel.Text()));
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
    return document()->findBlockByNumber(row).position() + static_cast<int>(column);
}

std::size_t TTesselMemo::ModelPosOf(int docPos) const {
    EnsureSynced();
    docPos = std::clamp(docPos, 0, DocLength());
    const QTextBlock block = document()->findBlock(docPos);
    const int row = std::clamp(block.blockNumber(), 0, FModel.RowCount() - 1);
    const std::size_t pos =
        FModel.RowStart(row) + static_cast<std::size_t>(docPos - block.position());
    return std::min(pos, FModel.RowEnd(row));
}

int TTesselMemo::SelStart() const {
    return static_cast<int>(ModelPosOf(textCursor().selectionStart()));
}

int TTesselMemo::SelLength() const {
    const QTextCursor cursor = textCursor();
    return static_cast<int>(ModelPosOf(cursor.selectionEnd()) -
                            ModelPosOf(cursor.selectionStart()));
}

std::u16string TTesselMemo::SelText() const {
    return FModel.Text().substr(static_cast<std::size_t>(SelStart()),
                                static_cast<std::size_t>(SelLength()));
}

int TTesselMemo::CaretPos() const {
    return static_cast<int>(ModelPosOf(textCursor().position()));
}

void TTesselMemo::Select(int start, int length) {
    const int size = static_cast<int>(FModel.Length());
    start = std::clamp(start, 0, size);
    const long long endPos = std::clamp<long long>(static_cast<long long>(start) + length, 0, size);
    QTextCursor cursor = textCursor();
    cursor.setPosition(DocPosOf(static_cast<std::size_t>(start)));
    cursor.setPosition(DocPosOf(static_cast<std::size_t>(endPos)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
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
