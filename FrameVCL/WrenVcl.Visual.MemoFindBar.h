// TMemoFindBar: the find bar of a memo, shown above it.
//
// Ctrl+F opens it (with a one-line selection of the memo as the searched text) and puts the
// caret in its field; F3 and Shift+F3, the arrow buttons, and Enter and Shift+Enter in the bar
// find the next and the previous match, going round the end of the text. Escape closes it.
// Enter and Escape end in the bar: they never reach the window around it, where Enter presses
// the window's default button.
//
// The match found is selected in the memo and scrolled into view; every other match in the
// visible part of the memo is highlighted while the bar is open. "Match case" compares
// characters as they are; without it, as Qt folds their case. What the search ends in shows in
// the bar itself ("Not found"), never in a dialog.
//
// The field has no object name: what the user searched for is not a setting and must not be
// written to the settings file. "Match case" is kept, as any check box of the window.
#pragma once

#include "WrenVcl.Visual.MemoView.h"

#include <QFrame>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace WrenVcl {

class TTesselMemo;

class TMemoFindBar : public QFrame {
    Q_OBJECT

public:
    TMemoFindBar(TTesselMemo* Memo, QWidget* Parent);

    // Ctrl+F, F3 and Shift+F3 anywhere in Window.
    void InstallShortcuts(QWidget* Window);

    // Shows the bar and puts the caret in its field, its text selected.
    void Open();
    // Hides the bar and its highlights; the memo gets the focus back.
    void Close();
    // Find the next or previous match; false when there is none (or nothing to search for).
    bool FindNext();
    bool FindPrevious();

    QString SearchText() const;
    void SetSearchText(const QString& Text);
    QLineEdit* Field() const { return FField; }
    // What the bar tells of the last search: empty, "Not found", or that it went round.
    QString StatusText() const;
    // The highlighted matches in the visible part of the memo, as ranges of its text.
    const std::vector<TMemoView::RMark>& Highlights() const { return FHighlights; }

    QLabel* lblFind;
    QCheckBox* chkMatchCase;
    QToolButton* btnFindPrevious;
    QToolButton* btnFindNext;
    QLabel* lblFindStatus;
    QToolButton* btnFindClose;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    bool Find(bool Forward);
    void SetStatus(const QString& Text);
    // Highlights once the current event is over, so that many changes cost one pass.
    void ScheduleHighlight();
    void HighlightVisible();
    void ClearHighlights();

    TTesselMemo* FMemo;
    // Watched for its size; compared only, as it may be watched while it is destroyed.
    QWidget* FViewport;
    QLineEdit* FField;
    QTimer* FHighlightTimer;
    std::vector<TMemoView::RMark> FHighlights;
};

} // namespace WrenVcl
