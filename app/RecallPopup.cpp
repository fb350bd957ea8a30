/*
 * Implements the recall popup's search and its list. Restart begins a new search generation: it
 * clears the model, builds the filter and, for "All categories", starts a file search on another
 * thread. That thread's results are queued back to this thread and dropped when the generation has
 * moved on or the popup is gone. The pad is scanned on this thread in slices, each bounded by time
 * and by text, and chained by a zero-interval single-shot timer. Each side stops at a wanted count
 * until the view's fetchMore raises it by a page. Pad rows always stay ahead of file rows.
 */
#include "RecallPopup.h"

#include "QtText.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.PadText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace Snipcase {

namespace {

// How long one slice of the pad's search may hold the event loop, and how much text it looks
// at between two looks at the clock.
constexpr qint64 SliceMs = 6;
// At most 256K UTF-16 units are examined per scan call, so the clock is checked at least that
// often.
constexpr std::size_t SliceUnits = 256 * 1024;
// Characters shown before a match that lies beyond the width of the list.
constexpr int LeadBeforeMatch = 12;

// "xcb" is the name of Qt's X11 platform plugin. Any other platform, Wayland included, takes the
// non-X11 paths below.
bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Draws a line cut to the width with an ellipsis, its match marked; a match beyond the width
// is brought into view by cutting the line's start instead.
class TRecallDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the row's background and selection, then paints the category tag at the
    // right and the line with its match marked in the space left over.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is cleared so that the style draws only the background. The text itself is
        // painted below, where it can be cut and marked.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        QRect area = opt.rect.adjusted(4, 0, -4, 0);
        const QFontMetrics metrics(opt.font);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        const QString category = index.data(TRecallModel::CategoryRole).toString();
        painter->save();
        if (!category.isEmpty()) {
            // The tag may take at most a third of the row. The line gets the rest, less an 8-pixel
            // gap.
            const QString tag = metrics.elidedText(category, Qt::ElideRight, area.width() / 3);
            const int tagWidth = metrics.horizontalAdvance(tag);
            painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText
                                                              : QPalette::PlaceholderText));
            painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, tag);
            area.setRight(area.right() - tagWidth - 8);
        }
        int start = index.data(TRecallModel::MatchStartRole).toInt();
        const int length = index.data(TRecallModel::MatchLengthRole).toInt();
        QString shown = text;
        // The start is cut only when the match would not fit and the cut saves something. Example:
        // match at 40 with length 5 does not fit, so cut = 28, shown = "…" + text from 28, and
        // start = 40 - 28 + 1 = 13, where the 1 is the ellipsis character.
        if (length > 0 && metrics.horizontalAdvance(text.left(start + length)) > area.width() &&
            start > LeadBeforeMatch) {
            const int cut = start - LeadBeforeMatch;
            shown = QChar(0x2026) + text.mid(cut);
            start = start - cut + 1;
        }
        shown = metrics.elidedText(shown, Qt::ElideRight, area.width());
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // After eliding, the match may lie past the visible part, and then nothing is marked.
        // Otherwise the mark's end is clamped to the shown string.
        if (length > 0 && start < shown.size()) {
            const int end = std::min<int>(start + length, static_cast<int>(shown.size()));
            const int left = metrics.horizontalAdvance(shown.left(start));
            const int width = metrics.horizontalAdvance(shown.mid(start, end - start));
            QColor mark = opt.palette.color(group, selected ? QPalette::HighlightedText
                                                            : QPalette::Highlight);
            // The mark is translucent, so the text drawn over it stays readable.
            mark.setAlpha(selected ? 70 : 90);
            painter->fillRect(QRect(area.left() + left, area.top() + 2, width, area.height() - 4),
                              mark);
        }
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
        painter->restore();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TRecallModel::TRecallModel(QObject* Parent) : QAbstractListModel(Parent) {}

int TRecallModel::rowCount(const QModelIndex& Parent) const {
    // The list is flat, so no row has children.
    return Parent.isValid() ? 0 : static_cast<int>(FHits.size());
}

QVariant TRecallModel::data(const QModelIndex& Index, int Role) const {
    // A row at or past the count yields an empty value, not a throw from Hit.
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const WrenVcl::RRecallHit& hit = Hit(Index.row());
    // Source indexes FCategoryNames. Index 0 is the pad's category, and each other category's file
    // gets its name's index in Restart. Names appear only when all categories are searched, and an
    // index outside the names gives no name.
    const QString category =
        FCategoryShown && hit.Source >= 0 && hit.Source < static_cast<int>(FCategoryNames.size())
            ? FCategoryNames[static_cast<std::size_t>(hit.Source)]
            : QString();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return Q(hit.Text);
    case Qt::AccessibleTextRole:
        return category.isEmpty() ? Q(hit.Text) : Q(hit.Text) + QStringLiteral(", ") + category;
    case MatchStartRole:
        return static_cast<int>(hit.MatchStart);
    case MatchLengthRole:
        return static_cast<int>(hit.MatchLength);
    case CategoryRole:
        return category;
    default:
        return {};
    }
}

// The view calls this when scrolled to the end. It says yes only while UpdateStatus reports that
// the search has more to look at.
bool TRecallModel::canFetchMore(const QModelIndex& Parent) const {
    return !Parent.isValid() && FMoreToFind;
}

void TRecallModel::fetchMore(const QModelIndex& Parent) {
    if (!Parent.isValid() && FMoreToFind && OnFetchMore)
        OnFetchMore();
}

void TRecallModel::Clear() {
    beginResetModel();
    FHits.clear();
    FPadHits = 0;
    FMoreToFind = false;
    endResetModel();
}

void TRecallModel::SetCategoryNames(std::vector<QString> Names, bool Shown) {
    FCategoryNames = std::move(Names);
    FCategoryShown = Shown;
}

// Pad hits are inserted after the earlier pad hits and before any file hits. Example: with 3 pad
// rows and 5 file rows, 2 new pad hits become rows 3 and 4, and the file rows move to 5 through 9.
void TRecallModel::AddPadHits(std::vector<WrenVcl::RRecallHit>&& Hits) {
    if (Hits.empty())
        return;
    const int first = FPadHits;
    beginInsertRows({}, first, first + static_cast<int>(Hits.size()) - 1);
    FHits.insert(FHits.begin() + first, std::make_move_iterator(Hits.begin()),
                 std::make_move_iterator(Hits.end()));
    FPadHits += static_cast<int>(Hits.size());
    endInsertRows();
}

void TRecallModel::AddFileHits(std::vector<WrenVcl::RRecallHit>&& Hits) {
    if (Hits.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(Hits.size()) - 1);
    FHits.insert(FHits.end(), std::make_move_iterator(Hits.begin()),
                 std::make_move_iterator(Hits.end()));
    endInsertRows();
}

const WrenVcl::RRecallHit& TRecallModel::Hit(int Row) const {
    // at() throws for a row out of range. Accept checks the range before calling this.
    return FHits.at(static_cast<std::size_t>(Row));
}

// ---------------------------------------------------------------------------------------------

TRecallPopup::TRecallPopup(std::unique_ptr<IRecallHost> Host, QWidget* Parent)
    : QFrame(Parent,
             OnX11() ? Qt::Popup : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FHostOwner(std::move(Host)), FHost(*FHostOwner), FModel(new TRecallModel(this)) {
    // Above, FHost binds to the object held by FHostOwner, which works because FHostOwner is
    // declared, and so initialized, first. On X11 a Qt::Popup grabs keyboard and mouse. Elsewhere
    // the popup is a frameless tool window that stays on top.
    setObjectName(QStringLiteral("RecallPopup"));
    setWindowTitle(QStringLiteral("Recall"));
    setAccessibleName(QStringLiteral("Recall a collected line"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAutoFillBackground(true);

    edtRecall = new QLineEdit(this);
    edtRecall->setObjectName(QStringLiteral("edtRecall"));
    edtRecall->setPlaceholderText(QStringLiteral("Type to search the collected lines"));
    edtRecall->setAccessibleName(QStringLiteral("Search"));
    edtRecall->setClearButtonEnabled(true);
    chkRecallAll = new QCheckBox(QStringLiteral("&All categories"), this);
    chkRecallAll->setObjectName(QStringLiteral("chkRecallAll"));
    chkRecallAll->setToolTip(QStringLiteral("Search every category (Tab)"));
    // Neither the check box nor the list takes focus, so keys always reach the search field and
    // its event filter.
    chkRecallAll->setFocusPolicy(Qt::NoFocus);
    lstRecall = new QListView(this);
    lstRecall->setObjectName(QStringLiteral("lstRecall"));
    lstRecall->setAccessibleName(QStringLiteral("Collected lines"));
    lstRecall->setModel(FModel);
    lstRecall->setItemDelegate(new TRecallDelegate(lstRecall));
    lstRecall->setUniformItemSizes(true);
    lstRecall->setFocusPolicy(Qt::NoFocus);
    lstRecall->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstRecall->setSelectionMode(QAbstractItemView::SingleSelection);
    lblRecallStatus = new QLabel(this);
    lblRecallStatus->setObjectName(QStringLiteral("lblRecallStatus"));
    lblRecallStatus->setForegroundRole(QPalette::PlaceholderText);

    auto* top = new QHBoxLayout;
    top->addWidget(edtRecall, 1);
    top->addWidget(chkRecallAll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(lstRecall, 1);
    layout->addWidget(lblRecallStatus);
    const QFontMetrics metrics(font());
    // The popup is sized to about 72 average characters wide and 20 text lines high.
    resize(metrics.averageCharWidth() * 72, metrics.height() * 20);

    FPadSlice.setSingleShot(true);
    // A zero interval runs the next slice once the event loop has handled pending input, so typing
    // stays responsive during a long scan.
    FPadSlice.setInterval(0);
    connect(&FPadSlice, &QTimer::timeout, this, &TRecallPopup::ScanPadSlice);
    // A typed character and a toggle of "All categories" each start a new search.
    connect(edtRecall, &QLineEdit::textChanged, this, &TRecallPopup::Restart);
    connect(chkRecallAll, &QCheckBox::toggled, this, &TRecallPopup::Restart);
    connect(lstRecall, &QListView::activated, this,
            [this](const QModelIndex& index) { Accept(index.row()); });
    FModel->OnFetchMore = [this] { FetchMore(); };
    // The filter takes the navigation keys away from the line edit before it handles them.
    edtRecall->installEventFilter(this);
}

TRecallPopup::~TRecallPopup() {
    // The file search's thread ends before what it reports to.
    FFileSearch.reset();
}

void TRecallPopup::Open(const std::string& ActivationToken) {
    // With signals blocked, clearing the field and unchecking the box trigger no Restart of their
    // own. The single explicit Restart below runs once the state is set.
    const QSignalBlocker blocker(edtRecall);
    edtRecall->clear();
    {
        const QSignalBlocker all(chkRecallAll);
        chkRecallAll->setChecked(false);
    }
    Restart();
    if (OnX11())
        PlaceAtPointer();
    // Qt's Wayland platform activates a window with the token it finds here, once.
    if (!OnX11() && !ActivationToken.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(ActivationToken));
    show();
    // On X11 the popup grabs the keyboard: activating it would take the X focus from the
    // user's window, which would not get it back once the popup is gone.
    if (!OnX11()) {
        raise();
        activateWindow();
    }
    edtRecall->setFocus(Qt::PopupFocusReason);
}

void TRecallPopup::PlaceAtPointer() {
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the area is the popup's own rectangle at the pointer, so it stays
    // where it is.
    QRect area = screen ? screen->availableGeometry() : QRect(pointer, size());
    QRect place(pointer, size());
    // Shrinks the popup to the screen first, then pulls it inside. Example: a 1920x1080 area, a
    // 600x400 popup and the pointer at (1800, 900) move the popup's right edge to 1919 and its
    // bottom to 1079, so its corner lands at (1320, 680).
    if (place.width() > area.width())
        place.setWidth(area.width());
    if (place.height() > area.height())
        place.setHeight(area.height());
    place.moveRight(std::min(place.right(), area.right()));
    place.moveBottom(std::min(place.bottom(), area.bottom()));
    place.moveLeft(std::max(place.left(), area.left()));
    place.moveTop(std::max(place.top(), area.top()));
    setGeometry(place);
}

void TRecallPopup::PadChanged() {
    // A hidden popup keeps no search, so there is nothing to restart.
    if (isVisible())
        Restart();
}

bool TRecallPopup::AllCategories() const {
    return chkRecallAll->isChecked();
}

void TRecallPopup::SetAllCategories(bool All) {
    chkRecallAll->setChecked(All);
}

bool TRecallPopup::Searching() const {
    // True only while a side is working below its wanted count. A side paused at its limit,
    // waiting for a scroll, does not count.
    return (!FPadDone && FModel->PadHitCount() < FPadWanted) ||
           (FFileSearch && FFileHits < FFileWanted);
}

void TRecallPopup::Restart() {
    // The new generation makes results still queued from the previous file search be ignored.
    // Resetting FFileSearch ends that search.
    ++FGeneration;
    FFileSearch.reset();
    FPadSlice.stop();
    FModel->Clear();
    const std::u16string needle = edtRecall->text().toStdU16String();
    const std::u16string separator = FHost.RecallSeparator();
    FFilter.emplace(needle, separator);
    const bool all = chkRecallAll->isChecked();
    // names[0] is the pad's category, and the files of the other categories follow in the host's
    // order.
    std::vector<QString> names{Q(FHost.RecallPadCategory())};
    std::vector<WrenVcl::TRecallFileSearch::RFile> files;
    if (all)
        for (const IRecallHost::RCategory& category : FHost.RecallOtherCategories()) {
            files.push_back({WrenCore::U8(category.FileName), static_cast<int>(names.size())});
            names.push_back(Q(category.Name));
        }
    FModel->SetCategoryNames(std::move(names), all);
    // The pad is scanned backwards from its end, newest lines first.
    FPadBefore = FHost.RecallPad().Length();
    FPadWanted = PageLines;
    FFileHits = 0;
    FFileWanted = PageLines;
    FPadDone = false;
    // With no other categories there is no file search, so that side is done from the start.
    FFilesDone = files.empty();
    if (!files.empty()) {
        const unsigned generation = FGeneration;
        // The callbacks run on the search's thread. invokeMethod queues each one to this popup's
        // thread, and QPointer lets a popup destroyed in the meantime be skipped.
        const QPointer<TRecallPopup> self(this);
        FFileSearch = std::make_unique<WrenVcl::TRecallFileSearch>(
            std::move(files), needle, separator, PageLines,
            [self, generation](std::vector<WrenVcl::RRecallHit> hits) {
                QMetaObject::invokeMethod(
                    self,
                    [self, generation, hits = std::move(hits)]() mutable {
                        if (self)
                            self->FileHitsArrived(generation, std::move(hits));
                    },
                    Qt::QueuedConnection);
            },
            [self, generation] {
                QMetaObject::invokeMethod(
                    self,
                    [self, generation] {
                        if (self)
                            self->FileSearchDone(generation);
                    },
                    Qt::QueuedConnection);
            });
    }
    // The first slice runs now, so that the list shows its first lines with the key or the
    // typed character that asked for them.
    ScanPadSlice();
}

void TRecallPopup::ScanPadSlice() {
    const WrenCore::TPadText& pad = FHost.RecallPad();
    const std::u16string_view text = pad.Text();
    QElapsedTimer clock;
    clock.start();
    std::vector<WrenVcl::RRecallHit> hits;
    const std::size_t needle = FFilter->NeedleLength();
    // Scans until the start of the pad, the wanted count or the time limit, whichever comes first.
    // Each call is limited to the lines still wanted and to SliceUnits of text. FPadBefore is the
    // position the backward scan has reached.
    while (FPadBefore > 0 && FModel->PadHitCount() + static_cast<int>(hits.size()) < FPadWanted &&
           clock.elapsed() < SliceMs)
        WrenVcl::ScanLinesBackward(text, FPadBefore, *FFilter,
                                   FPadWanted - FModel->PadHitCount() -
                                       static_cast<int>(hits.size()),
                                   SliceUnits, [&](std::u16string_view line, std::size_t at) {
                                       // Each found line keeps its position and takes the needle's
                                       // length as its match length.
                                       hits.push_back({std::u16string(line), at, needle, 0});
                                   });
    FModel->AddPadHits(std::move(hits));
    FPadDone = FPadBefore == 0;
    // Schedules another slice only while text remains and fewer lines were found than wanted. At
    // the limit it waits for FetchMore.
    if (!FPadDone && FModel->PadHitCount() < FPadWanted)
        FPadSlice.start();
    // Selects the first row once rows exist and nothing is selected, so Enter has something to
    // copy.
    if (lstRecall->currentIndex().row() < 0 && FModel->rowCount() > 0)
        lstRecall->setCurrentIndex(FModel->index(0));
    UpdateStatus();
}

void TRecallPopup::FetchMore() {
    // Raises only a side that has reached its limit. Example: with 200 of 200 pad lines found, the
    // wanted count becomes 400 and a new slice is scheduled. A side still below its limit keeps
    // going as it is.
    if (!FPadDone && FModel->PadHitCount() >= FPadWanted) {
        FPadWanted += PageLines;
        FPadSlice.start();
    }
    if (FFileSearch && FFileHits >= FFileWanted) {
        FFileWanted += PageLines;
        FFileSearch->RaiseLimit(PageLines);
    }
}

void TRecallPopup::FileHitsArrived(unsigned Generation, std::vector<WrenVcl::RRecallHit> Hits) {
    // Results from an earlier search or a closed popup carry an old generation and are dropped.
    if (Generation != FGeneration)
        return;
    FFileHits += static_cast<int>(Hits.size());
    FModel->AddFileHits(std::move(Hits));
    if (lstRecall->currentIndex().row() < 0 && FModel->rowCount() > 0)
        lstRecall->setCurrentIndex(FModel->index(0));
    UpdateStatus();
}

void TRecallPopup::FileSearchDone(unsigned Generation) {
    if (Generation != FGeneration)
        return;
    FFilesDone = true;
    // Resetting the finished search lets Searching and FetchMore see that the files side has no
    // search left.
    FFileSearch.reset();
    UpdateStatus();
}

void TRecallPopup::UpdateStatus() {
    // Tells the model whether scrolling can bring more. Example: 200 rows with the pad paused at
    // its limit and the files done shows "200 lines, more below".
    const bool more = !FPadDone || !FFilesDone;
    FModel->SetMoreToFind(more);
    const int rows = FModel->rowCount();
    QString status;
    if (rows == 0)
        status = more ? QStringLiteral("Searching...") : QStringLiteral("No line found");
    else if (more && Searching())
        status = QStringLiteral("%1 lines, searching...").arg(rows);
    else if (more)
        status = QStringLiteral("%1 lines, more below").arg(rows);
    else
        status = rows == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(rows);
    lblRecallStatus->setText(status + QStringLiteral("   Enter copies, Tab: all categories"));
}

bool TRecallPopup::Accept(int Row) {
    // A row of -1, as when Enter is pressed with nothing selected, is refused here.
    if (Row < 0 || Row >= FModel->rowCount())
        return false;
    const std::u16string text = FModel->Hit(Row).Text;
    if (!FHost.RecallCopy(text)) {
        // The popup stays open with the line still selected, so the user can press Enter again.
        lblRecallStatus->setText(QStringLiteral("The clipboard is busy: try again."));
        return false;
    }
    // Closing hides the popup, and hideEvent then drops the search and the rows.
    close();
    return true;
}

void TRecallPopup::MoveCurrent(int Key) {
    const int rows = FModel->rowCount();
    if (rows == 0)
        return;
    // A page is one row less than the visible rows. Example: a 400-pixel viewport with 20-pixel
    // rows pages by 19. With no row selected, movement starts from row 0.
    const int row = std::max(0, lstRecall->currentIndex().row());
    const int rowHeight = std::max(1, lstRecall->sizeHintForRow(0));
    const int page = std::max(1, lstRecall->viewport()->height() / rowHeight - 1);
    int next = row;
    switch (Key) {
    case Qt::Key_Up:
        next = row - 1;
        break;
    case Qt::Key_Down:
        next = row + 1;
        break;
    case Qt::Key_PageUp:
        next = row - page;
        break;
    default:
        next = row + page;
        break;
    }
    // Moving past the end asks for more lines. They arrive later, from the timer or the thread, so
    // the move stops at the last row for now.
    if (next >= rows && FModel->canFetchMore({}))
        FModel->fetchMore({});
    next = std::clamp(next, 0, FModel->rowCount() - 1);
    lstRecall->setCurrentIndex(FModel->index(next));
    lstRecall->scrollTo(FModel->index(next));
}

bool TRecallPopup::eventFilter(QObject* Watched, QEvent* Event) {
    // Only key presses on the search field are handled here. Every other key goes on to the field
    // for typing.
    if (Watched != edtRecall || Event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(Watched, Event);
    const auto* key = static_cast<QKeyEvent*>(Event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        MoveCurrent(key->key());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Accept(lstRecall->currentIndex().row());
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Returning true keeps Tab from moving the focus. The toggle restarts the search through
        // the check box's signal.
        chkRecallAll->toggle();
        return true;
    default:
        return QFrame::eventFilter(Watched, Event);
    }
}

void TRecallPopup::hideEvent(QHideEvent* Event) {
    // Nothing is searched for a closed popup, and nothing of it is kept.
    ++FGeneration;
    FFileSearch.reset();
    FPadSlice.stop();
    FModel->Clear();
    FFilter.reset();
    QFrame::hideEvent(Event);
}

} // namespace Snipcase
