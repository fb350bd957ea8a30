#include "WrenVcl.Visual.PageControl.h"

namespace WrenVcl {

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    // A click on the highlighted tab changes nothing, so it is watched besides the page changes.
    connect(this, &QTabWidget::tabBarClicked, this, [this](int) { ShowCurrentPage(); });
    connect(this, &QTabWidget::currentChanged, this, [this](int) { ShowCurrentPage(); });
}

int TPageControl::ActivePageIndex() const {
    return FNoActivePage ? -1 : currentIndex();
}

void TPageControl::SetActivePageIndex(int Index) {
    if (Index >= 0 && Index < count()) {
        setCurrentIndex(Index);
        ShowCurrentPage();
        return;
    }
    FNoActivePage = true;
    if (QWidget* page = currentWidget())
        page->hide();
}

void TPageControl::ShowCurrentPage() {
    if (!FNoActivePage)
        return;
    FNoActivePage = false;
    if (QWidget* page = currentWidget())
        page->show();
}

} // namespace WrenVcl
