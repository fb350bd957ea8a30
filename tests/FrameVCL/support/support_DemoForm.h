// A small form holding one named control of every class the control-state INI keeps, with a
// value snapshot for comparing two forms.
#pragma once

#include "WrenVcl.Common.LogViewer.h"
#include "WrenVcl.Visual.Frame.h"
#include "WrenVcl.Visual.HotKey.h"
#include "WrenVcl.Visual.PageControl.h"
#include "WrenVcl.Visual.PathEdit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace WrenTest {

struct DemoForm {
    explicit DemoForm(const QString& name = QStringLiteral("DemoForm"));

    // Values that differ from the design values in every control.
    void ChangeValues(const QString& existingFile);
    // Every kept value as text, control by control.
    QStringList Snapshot() const;

    std::unique_ptr<QWidget> Form;
    QCheckBox* chkTri;
    QRadioButton* radA;
    QRadioButton* radB;
    QComboBox* cmbKind;
    QDoubleSpinBox* numRate;
    WrenVcl::THotKey* hotMonitor;
    QKeySequenceEdit* seqOther;
    QLineEdit* edtName;
    QSpinBox* spnCount;
    WrenVcl::TPageControl* PageControl;
    QCheckBox* chkOnPage;
    QTabWidget* tabsPlain;
    QButtonGroup* grpChoice;
    QSlider* trkLevel;
    QScrollBar* scbPos;
    QSplitter* SplitterLeft;
    QColorDialog* dlgColor;
    QFontDialog* dlgFont;
    QFileDialog* dlgOpen;
    QMenu* mnuFile;
    QAction* mnuSave;
    QAction* actToggle;
    WrenVcl::TFrame* frmOptions;
    QCheckBox* chkInFrame;
    WrenVcl::TTesselPathEdit* PathBackup;
    WrenVcl::TLogViewer* Log;
};

} // namespace WrenTest
