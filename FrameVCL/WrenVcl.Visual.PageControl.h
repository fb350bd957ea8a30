// TPageControl: a tab widget that can also show no page at all, as the stored page index of a form
// may ask for (-1, or an index beyond the last page). In that state the tab bar stays, the page
// area is empty, and ActivePageIndex is -1; choosing a tab (by a click or by code) shows its
// page again.
#pragma once

#include <QTabWidget>

namespace WrenVcl {

class TPageControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TPageControl(QWidget* parent = nullptr);

    // The index of the shown page; -1 when no page is shown.
    int ActivePageIndex() const;
    // Shows the page of Index; any index outside the pages leaves no page shown. Emits
    // currentChanged when the current tab changes.
    void SetActivePageIndex(int Index);

private:
    void ShowCurrentPage();

    bool FNoActivePage = false;
};

} // namespace WrenVcl
