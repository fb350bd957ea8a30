// The recall popup: a small frameless window with a search field over a list of the pad's lines,
// newest first, that puts the chosen line back on the clipboard. It opens on its own global key
// (or --recall), so a line copied long ago is back in two keystrokes and a few letters.
//
// The list starts with the lines of the selected category, taken from the pad (so edits not yet
// saved are there). Tab, or "All categories", widens it to every category, each line showing
// its category's name. Typing filters as the find bar does without "Match case". The search
// runs from the newest lines backwards and fills the list as lines are found: the pad a slice
// at a time on this thread (it may change under a capture), the other categories' files on a
// thread of their own, read a block at a time and not kept. A page of lines is found at first,
// and more as the list is scrolled to its end.
//
// Enter puts the line on the clipboard as the program's own copy (not captured again, no beep;
// the backup still gets it) and closes; Escape closes. On X11 the popup takes the keyboard
// without taking the focus from the window that has it, so the focus is where it was once it
// closes.
#pragma once

#include "WrenVcl.Common.RecallSearch.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;

namespace WrenCore {
class TPadText;
}

namespace Snipcase {

// What the popup needs of the program.
class IRecallHost {
public:
    struct RCategory {
        std::u16string Name;
        std::u16string FileName;
    };
    virtual ~IRecallHost() = default;
    // The pad: the selected category's lines, edits not yet saved included.
    virtual const WrenCore::TPadText& RecallPad() const = 0;
    // The selected category's name (empty when none is selected).
    virtual std::u16string RecallPadCategory() const = 0;
    // The categories besides the selected one, in the order of the list.
    virtual std::vector<RCategory> RecallOtherCategories() const = 0;
    // The separator that follows the captures.
    virtual std::u16string RecallSeparator() const = 0;
    // Puts Text on the clipboard as the program's own copy; false when the clipboard is busy.
    virtual bool RecallCopy(const std::u16string& Text) = 0;
};

// The lines found, the selected category's first.
class TRecallModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum TRole { MatchStartRole = Qt::UserRole, MatchLengthRole, CategoryRole };
    explicit TRecallModel(QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool canFetchMore(const QModelIndex& Parent) const override;
    void fetchMore(const QModelIndex& Parent) override;

    void Clear();
    void SetCategoryNames(std::vector<QString> Names, bool Shown);
    void AddPadHits(std::vector<WrenVcl::RRecallHit>&& Hits);
    void AddFileHits(std::vector<WrenVcl::RRecallHit>&& Hits);
    const WrenVcl::RRecallHit& Hit(int Row) const;
    int PadHitCount() const { return FPadHits; }
    // Whether the search has lines it has not looked at yet (the list can grow when scrolled).
    void SetMoreToFind(bool More) { FMoreToFind = More; }
    std::function<void()> OnFetchMore;

private:
    std::vector<WrenVcl::RRecallHit> FHits;
    int FPadHits = 0;
    std::vector<QString> FCategoryNames;
    bool FCategoryShown = false;
    bool FMoreToFind = false;
};

class TRecallPopup : public QFrame {
    Q_OBJECT

public:
    // How many lines a search finds before it waits for the list to be scrolled.
    static constexpr int PageLines = 200;

    explicit TRecallPopup(std::unique_ptr<IRecallHost> Host, QWidget* Parent = nullptr);
    ~TRecallPopup() override;

    // Opens the popup with the selected category's newest lines, the search field empty; at the
    // pointer on X11, where it stays on the screen. A popup already open starts afresh.
    // ActivationToken: the desktop's permission to take the focus (Wayland), when it gave one.
    void Open(const std::string& ActivationToken = {});
    // The pad changed while the popup is open: its lines are searched again.
    void PadChanged();

    // Whether every category is searched.
    bool AllCategories() const;
    void SetAllCategories(bool All);
    // True while lines are still being looked for.
    bool Searching() const;
    TRecallModel& Model() { return *FModel; }
    // Copies the line of Row and closes; false (the popup stays) when the clipboard is busy.
    bool Accept(int Row);

    QLineEdit* edtRecall;
    QCheckBox* chkRecallAll;
    QListView* lstRecall;
    QLabel* lblRecallStatus;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void Restart();
    void ScanPadSlice();
    void FetchMore();
    void FileHitsArrived(unsigned Generation, std::vector<WrenVcl::RRecallHit> Hits);
    void FileSearchDone(unsigned Generation);
    void UpdateStatus();
    void MoveCurrent(int Key);
    void PlaceAtPointer();

    std::unique_ptr<IRecallHost> FHostOwner;
    IRecallHost& FHost;
    TRecallModel* FModel;
    QTimer FPadSlice;
    std::optional<WrenVcl::TRecallFilter> FFilter;
    std::unique_ptr<WrenVcl::TRecallFileSearch> FFileSearch;
    unsigned FGeneration = 0;
    std::size_t FPadBefore = 0;
    int FPadWanted = 0;
    // Lines the other categories' search has brought, and how many it may bring before it waits.
    int FFileHits = 0;
    int FFileWanted = 0;
    bool FPadDone = true;
    bool FFilesDone = true;
};

} // namespace Snipcase
