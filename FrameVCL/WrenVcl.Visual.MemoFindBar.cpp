#include "WrenVcl.Visual.MemoFindBar.h"

#include "WrenVcl.Common.TextFind.h"
#include "WrenVcl.Common.TextProperties.h"
#include "WrenVcl.Visual.Memo.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace WrenVcl {

namespace {

// More matches than fit a screen are no help to the eye; past this the rest stay unmarked.
constexpr std::size_t MaxHighlights = 2000;
// A selection longer than this is not what the user wants to look for.
constexpr int MaxSelectionTaken = 500;

std::u16string_view ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

template <class T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QToolButton* ArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow,
                         const QString& hint) {
    auto* button = Named(new QToolButton(parent), name);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    SetHint(button, hint);
    return button;
}

} // namespace

TMemoFindBar::TMemoFindBar(TTesselMemo* Memo, QWidget* Parent)
    : QFrame(Parent), FMemo(Memo), FViewport(Memo->viewport()), FHighlightTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("pnlFind"));
    // The bar may stand in a group box with a bold title; its own texts take only the family and
    // size from around it.
    QFont normal;
    normal.setWeight(QFont::Normal);
    normal.setItalic(false);
    setFont(normal);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    lblFind = Named(new QLabel(QStringLiteral("Find:"), this), "lblFind");
    FField = new QLineEdit(this);
    FField->setClearButtonEnabled(true);
    FField->setMinimumWidth(FField->fontMetrics().averageCharWidth() * 16);
    lblFind->setBuddy(FField);
    chkMatchCase = Named(new QCheckBox(QStringLiteral("Match case"), this), "chkMatchCase");
    btnFindPrevious = ArrowButton(this, "btnFindPrevious", Qt::UpArrow,
                                  QStringLiteral("Find the previous match (Shift+F3)"));
    btnFindNext =
        ArrowButton(this, "btnFindNext", Qt::DownArrow, QStringLiteral("Find the next match (F3)"));
    lblFindStatus = Named(new QLabel(this), "lblFindStatus");
    btnFindClose = Named(new QToolButton(this), "btnFindClose");
    btnFindClose->setText(QStringLiteral("\u2715"));
    btnFindClose->setAutoRaise(true);
    SetHint(btnFindClose, QStringLiteral("Close the find bar (Esc)"));
    layout->addWidget(lblFind);
    layout->addWidget(FField, 1);
    layout->addWidget(btnFindPrevious);
    layout->addWidget(btnFindNext);
    layout->addWidget(chkMatchCase);
    layout->addWidget(lblFindStatus);
    layout->addWidget(btnFindClose);
    setFocusProxy(FField);

    connect(btnFindNext, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(btnFindPrevious, &QToolButton::clicked, this, [this] { FindPrevious(); });
    connect(btnFindClose, &QToolButton::clicked, this, &TMemoFindBar::Close);
    connect(FField, &QLineEdit::textChanged, this, [this] {
        SetStatus({});
        ScheduleHighlight();
    });
    connect(chkMatchCase, &QCheckBox::toggled, this, [this] {
        SetStatus({});
        ScheduleHighlight();
    });

    // What is visible changes with scrolling, resizing and every edit of the memo.
    FHighlightTimer->setSingleShot(true);
    FHighlightTimer->setInterval(0);
    connect(FHighlightTimer, &QTimer::timeout, this, &TMemoFindBar::HighlightVisible);
    connect(FMemo->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TMemoFindBar::ScheduleHighlight);
    connect(FMemo->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TMemoFindBar::ScheduleHighlight);
    connect(FMemo, &TMemoView::textChanged, this, &TMemoFindBar::ScheduleHighlight);
    FViewport->installEventFilter(this);
    // The bar outlives the memo when both go with their window.
    connect(FMemo, &QObject::destroyed, this, [this] {
        FHighlightTimer->stop();
        FHighlights.clear();
        FMemo = nullptr;
        FViewport = nullptr;
    });
    hide();
}

void TMemoFindBar::InstallShortcuts(QWidget* Window) {
    const auto add = [this, Window](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, Window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Open(); });
    add(QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    add(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindPrevious(); });
}

void TMemoFindBar::Open() {
    // A short selection of one line is what the user most likely wants to find.
    if (FMemo && (!isVisible() || !FField->hasFocus())) {
        const std::u16string selected = FMemo->SelText();
        if (!selected.empty() && selected.size() <= MaxSelectionTaken &&
            selected.find_first_of(u"\r\n") == std::u16string::npos)
            SetSearchText(QString::fromStdU16String(selected));
    }
    show();
    FField->setFocus(Qt::ShortcutFocusReason);
    FField->selectAll();
    ScheduleHighlight();
}

void TMemoFindBar::Close() {
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && FMemo)
        FMemo->setFocus(Qt::OtherFocusReason);
}

void TMemoFindBar::showEvent(QShowEvent* Event) {
    QFrame::showEvent(Event);
    ScheduleHighlight();
}

// Also when the whole window goes (to the tray): the highlights return with it.
void TMemoFindBar::hideEvent(QHideEvent* Event) {
    QFrame::hideEvent(Event);
    FHighlightTimer->stop();
    ClearHighlights();
    SetStatus({});
}

bool TMemoFindBar::FindNext() {
    return Find(true);
}

bool TMemoFindBar::FindPrevious() {
    return Find(false);
}

QString TMemoFindBar::SearchText() const {
    return FField->text();
}

void TMemoFindBar::SetSearchText(const QString& Text) {
    FField->setText(Text);
}

QString TMemoFindBar::StatusText() const {
    return lblFindStatus->text();
}

void TMemoFindBar::SetStatus(const QString& Text) {
    lblFindStatus->setText(Text);
}

bool TMemoFindBar::Find(bool Forward) {
    if (!FMemo)
        return false;
    if (!isVisible())
        Open();
    const QString needle = FField->text();
    if (needle.isEmpty()) {
        SetStatus({});
        return false;
    }
    const TTextFinder finder(ViewOf(needle), chkMatchCase->isChecked());
    const std::u16string_view text = FMemo->Text();
    // From the end of the selection on, so that the match shown is passed; backwards from its
    // start.
    const int selStart = FMemo->SelStart();
    const RTextMatch match =
        Forward ? finder.Next(text, static_cast<std::size_t>(selStart + FMemo->SelLength()))
                : finder.Previous(text, static_cast<std::size_t>(selStart));
    if (!match.Found()) {
        SetStatus(QStringLiteral("Not found"));
        ScheduleHighlight();
        return false;
    }
    // A match far away comes to the middle of the view; one already in view stays where it is.
    const bool inView =
        FMemo->viewport()->rect().contains(FMemo->RectOfOffset(match.Start + finder.Length()));
    FMemo->Select(static_cast<int>(match.Start), static_cast<int>(finder.Length()));
    if (!inView)
        FMemo->CenterOn(FMemo->CaretOffset());
    FMemo->EnsureCaretVisible();
    SetStatus(!match.Wrapped ? QString()
              : Forward      ? QStringLiteral("Continued from the top")
                             : QStringLiteral("Continued from the bottom"));
    ScheduleHighlight();
    return true;
}

void TMemoFindBar::keyPressEvent(QKeyEvent* Event) {
    // The field and the buttons leave these keys to the bar; the window must not see them.
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Event->modifiers() & Qt::ShiftModifier)
            FindPrevious();
        else
            FindNext();
        Event->accept();
        return;
    case Qt::Key_Escape:
        Close();
        Event->accept();
        return;
    default:
        QFrame::keyPressEvent(Event);
    }
}

bool TMemoFindBar::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FViewport && Event->type() == QEvent::Resize)
        ScheduleHighlight();
    return QFrame::eventFilter(Watched, Event);
}

void TMemoFindBar::ScheduleHighlight() {
    if (isVisible() || !FHighlights.empty())
        FHighlightTimer->start();
}

void TMemoFindBar::ClearHighlights() {
    if (FHighlights.empty() || !FMemo)
        return;
    FHighlights.clear();
    FMemo->SetMarks({});
}

void TMemoFindBar::HighlightVisible() {
    if (!FMemo)
        return;
    const QString needle = FField->text();
    if (!isVisible() || needle.isEmpty() || FMemo->LineCount() == 0) {
        ClearHighlights();
        return;
    }
    const TTextFinder finder(ViewOf(needle), chkMatchCase->isChecked());
    const std::u16string_view text = FMemo->Text();
    // The rows from the top of the view to its bottom; a match may begin on the row above and
    // reach into the view.
    const int firstRow = std::max(0, FMemo->FirstVisibleLine() - 1);
    const QPoint bottom(0, FMemo->viewport()->height() - 1);
    const int lastRow = FMemo->Model().RowOf(FMemo->OffsetAt(bottom));
    const std::size_t from = static_cast<std::size_t>(std::max(0, FMemo->LineToCharNo(firstRow)));
    const int after = FMemo->LineToCharNo(lastRow + 1);
    const std::size_t before = after < 0 ? text.size() : static_cast<std::size_t>(after);

    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlpha(90);
    std::vector<TMemoView::RMark> marks;
    for (std::size_t at = finder.FindForward(text, from, before);
         at != RTextMatch::None && marks.size() < MaxHighlights;
         at = finder.FindForward(text, at + std::max<std::size_t>(finder.Length(), 1), before))
        marks.push_back({at, finder.Length(), colour});
    if (marks.empty() && FHighlights.empty())
        return;
    FHighlights = marks;
    FMemo->SetMarks(FHighlights);
}

} // namespace WrenVcl
