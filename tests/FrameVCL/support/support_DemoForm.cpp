/*
 * A test form that holds one named control of each kind whose state is kept, built at fixed design
 * values. ChangeValues moves every control away from its design value, and Snapshot reads every
 * kept value back as text in a fixed order, so that two forms can be compared entry by entry.
 * Every control is a child of the widget that Form owns, so Qt deletes them all with it.
 * ChangeValues needs the path of an existing file, because the file dialog and the path edit are
 * pointed at it.
 */
#include "support_DemoForm.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QVBoxLayout>

namespace WrenTest {

namespace {

// Sets the object name, which is the key the control is stored under, and returns the same pointer
// so that creating and naming fit in one expression.
template <class T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

// Everything set here is a design value that ChangeValues and the INI tests compare against.
DemoForm::DemoForm(const QString& name) : Form(std::make_unique<QWidget>()) {
    QWidget* form = Form.get();
    form->setObjectName(name);
    form->setGeometry(120, 80, 640, 480);
    auto* menuBar = new QMenuBar(form);
    mnuFile = Named(menuBar->addMenu(QStringLiteral("&File")), "mnuFile");
    // The menu's own action is made checkable so that it has a state to keep.
    mnuFile->menuAction()->setCheckable(true);
    mnuSave = Named(mnuFile->addAction(QStringLiteral("&Save")), "mnuSave");
    mnuSave->setCheckable(true);
    // The action belongs to the form but to no menu.
    actToggle = Named(new QAction(QStringLiteral("Toggle"), form), "actToggle");
    actToggle->setCheckable(true);

    // An unnamed panel: its controls still belong to the form.
    auto* panel = new QGroupBox(form);
    // The tristate setting makes PartiallyChecked a valid value for this box and a stored 2 a
    // valid state.
    chkTri = Named(new QCheckBox(QStringLiteral("Tri"), panel), "chkTri");
    chkTri->setTristate(true);
    radA = Named(new QRadioButton(QStringLiteral("A"), panel), "radA");
    radB = Named(new QRadioButton(QStringLiteral("B"), panel), "radB");
    // radA and radB share the panel as their parent, so checking radB later unchecks radA through
    // Qt's auto-exclusivity.
    radA->setChecked(true);
    cmbKind = Named(new QComboBox(form), "cmbKind");
    cmbKind->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    numRate = Named(new QDoubleSpinBox(form), "numRate");
    // With this range, 12.5 fits and a stored 101 lies outside it.
    numRate->setRange(0, 100);
    hotMonitor = Named(new WrenVcl::THotKey(form), "hotMonitor");
    seqOther = Named(new QKeySequenceEdit(form), "seqOther");
    edtName = Named(new QLineEdit(form), "edtName");
    spnCount = Named(new QSpinBox(form), "spnCount");
    // The range is widened from the default 0 to 99 so that the changed value of 4000 fits.
    spnCount->setRange(0, 5000);

    PageControl = Named(new WrenVcl::TPageControl(form), "PageControl");
    for (const char* page : {"tabA", "tabB", "tabC"})
        PageControl->addTab(Named(new QWidget, page), QString::fromLatin1(page));
    // The box sits on the second page, index 1, which is the page ChangeValues activates.
    chkOnPage =
        Named(new QCheckBox(QStringLiteral("On page"), PageControl->widget(1)), "chkOnPage");
    tabsPlain = Named(new QTabWidget(form), "tabsPlain");
    tabsPlain->addTab(new QWidget, QStringLiteral("1"));
    tabsPlain->addTab(new QWidget, QStringLiteral("2"));

    // The buttons are added without ids, so Qt gives them negative ids starting at -2. The design
    // checkedId is therefore -2, and checking the third button gives -4.
    grpChoice = Named(new QButtonGroup(form), "grpChoice");
    auto* choices = new QWidget(form);
    for (int i = 0; i < 3; ++i)
        grpChoice->addButton(new QRadioButton(QString::number(i), choices));
    grpChoice->buttons().front()->setChecked(true);
    trkLevel = Named(new QSlider(Qt::Horizontal, form), "trkLevel");
    trkLevel->setRange(0, 10);
    scbPos = Named(new QScrollBar(Qt::Vertical, form), "scbPos");
    scbPos->setRange(0, 200);

    SplitterLeft = Named(new QSplitter(form), "SplitterLeft");
    SplitterLeft->addWidget(new QWidget);
    SplitterLeft->addWidget(new QWidget);
    // Neither pane may collapse to zero.
    SplitterLeft->setChildrenCollapsible(false);
    // The splitter is resized before the sizes are set, so that 150 + 250 fill its 400 pixels.
    SplitterLeft->resize(400, 100);
    SplitterLeft->setSizes({150, 250});

    dlgColor = Named(new QColorDialog(form), "dlgColor");
    dlgFont = Named(new QFontDialog(form), "dlgFont");
    dlgOpen = Named(new QFileDialog(form), "dlgOpen");
    // Uses Qt's own dialog rather than the platform one, so that its directory and selection are
    // held by the widget.
    dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);

    frmOptions = Named(new WrenVcl::TFrame(form), "frmOptions");
    chkInFrame = Named(new QCheckBox(QStringLiteral("In frame"), frmOptions), "chkInFrame");
    PathBackup = Named(new WrenVcl::TTesselPathEdit(form), "PathBackup");
    PathBackup->SetInputType(WrenVcl::itFile);
    Log = Named(new WrenVcl::TLogViewer(form), "Log");
}

// Each value differs from the one set in the constructor. The INI round-trip test checks this
// entry by entry.
void DemoForm::ChangeValues(const QString& existingFile) {
    mnuFile->menuAction()->setChecked(true);
    mnuSave->setChecked(true);
    actToggle->setChecked(true);
    chkTri->setCheckState(Qt::PartiallyChecked);
    radB->setChecked(true);
    cmbKind->setCurrentIndex(2);
    numRate->setValue(12.5);
    // This hot key is stored as 16504 in decimal.
    hotMonitor->SetHotKey(0x4078);
    seqOther->setKeySequence(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_K));
    // The text holds a non-ASCII letter and an equals sign, the separator of an INI line.
    edtName->setText(QStringLiteral("Zoë = x"));
    spnCount->setValue(4000);
    PageControl->SetActivePageIndex(1);
    chkOnPage->setChecked(true);
    tabsPlain->setCurrentIndex(1);
    grpChoice->buttons().at(2)->setChecked(true);
    trkLevel->setValue(7);
    scbPos->setValue(123);
    // 166 + 234 keeps the splitter's total width of 400.
    SplitterLeft->setSizes({166, 234});
    dlgColor->setCurrentColor(QColor(10, 20, 30));
    QFont font = dlgFont->currentFont();
    font.setPointSize(17);
    font.setItalic(true);
    dlgFont->setCurrentFont(font);
    // The directory is set before the file is selected in it.
    dlgOpen->setDirectory(QFileInfo(existingFile).absolutePath());
    dlgOpen->selectFile(existingFile);
    chkInFrame->setChecked(true);
    PathBackup->SetPath(existingFile.toStdU16String());
    Log->SetVerbosity(WrenCore::lvWarnings);
}

// The order of the entries is what test messages call "value i". Each bool shows as 0 or 1, and
// the whole font is one entry of size, family and italic flag.
QStringList DemoForm::Snapshot() const {
    const QFont font = dlgFont->currentFont();
    return {
        QString::number(mnuFile->menuAction()->isChecked()),
        QString::number(mnuSave->isChecked()),
        QString::number(actToggle->isChecked()),
        QString::number(chkTri->checkState()),
        QString::number(radA->isChecked()),
        QString::number(radB->isChecked()),
        QString::number(cmbKind->currentIndex()),
        QString::number(numRate->value()),
        QString::number(hotMonitor->HotKey()),
        seqOther->keySequence().toString(),
        edtName->text(),
        QString::number(spnCount->value()),
        QString::number(PageControl->ActivePageIndex()),
        QString::number(chkOnPage->isChecked()),
        QString::number(tabsPlain->currentIndex()),
        QString::number(grpChoice->checkedId()),
        QString::number(trkLevel->value()),
        QString::number(scbPos->value()),
        QString::number(SplitterLeft->sizes().front()),
        dlgColor->currentColor().name(),
        QString::number(font.pointSize()) + font.family() + QString::number(font.italic()),
        QFileInfo(dlgOpen->directory().absolutePath()).canonicalFilePath(),
        QString::number(chkInFrame->isChecked()),
        QString::fromStdU16String(PathBackup->Path()),
        QString::number(Log->Verbosity()),
    };
}

} // namespace WrenTest
