// The main window's controls: layout, captions, defaults and hints, the menu and the actions.
#include "FormMain.h"
#include "ActionLinks.h"
#include "ButtonColumn.h"
#include "CategoryButton.h"
#include "CoolTrayIcon.h"
#include "HintSystem.h"
#include "InternetLabel.h"
#include "QtText.h"
#include "UKITScan.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.INIFile.h"
#include "WrenVcl.Common.Font.h"
#include "WrenVcl.Common.TextProperties.h"
#include "WrenVcl.Common.ThemeColours.h"
#include "WrenVcl.Visual.CheckBox.h"
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.MemoFindBar.h"
#include "WrenVcl.Visual.PathEdit.h"
#include "WrenVcl.Visual.RadioButton.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>

namespace Snipcase {

namespace {

// Builds the main window's controls: the actions, the menu bar, the main, categories, settings and
// about tabs, and the tray icon. Small factory helpers create each object under its parent, give
// it the object name through which it is found later, and set its caption and starting state. The
// actions must exist before CreateMenu and CreateMainTab run, since those link menu items and
// buttons to actions through the form's members. The Settings tab's hints are kept in a table
// keyed by object name. They are applied only after all six boxes are built, by looking each
// control up among the panel's descendants.
void SetHint(QWidget* control, std::u16string_view hint) {
    WrenVcl::SetHint(control, Q(hint));
}

// Returns the same pointer with its type kept, so a new expression can be wrapped in place. The
// name set here is what SettingsControl and the hint table look controls up by, so a control the
// table names must be made through this.
template <class T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The caption goes through Q for the conversion from UTF-16, and the checked state is set after
// construction, before any signal is connected.
WrenVcl::TTesselCheckBox* CheckBox(QWidget* parent, const char* name, const char16_t* caption,
                                   bool checked) {
    auto* box = Named(new WrenVcl::TTesselCheckBox(Q(caption), parent), name);
    box->setChecked(checked);
    return box;
}

WrenVcl::TTesselRadioButton* RadioButton(QWidget* parent, const char* name, const char16_t* caption,
                                         bool checked) {
    auto* button = Named(new WrenVcl::TTesselRadioButton(Q(caption), parent), name);
    button->setChecked(checked);
    return button;
}

// The range is set before the value so the value is clamped into the new range, not the default
// one. QSpinBox starts at 0 to 99, so setting 4000 first and raising the maximum afterwards would
// leave 99.
QSpinBox* SpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int step,
                   int value) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

// Auto-default makes the button the dialog-style default while it has focus; the empty caption
// default is for buttons whose text is set by other code.
QPushButton* Button(QWidget* parent, const char* name, const char16_t* caption = u"") {
    auto* button = Named(new QPushButton(Q(caption), parent), name);
    // Enter presses the focused button, as everywhere else on the desktop.
    button->setAutoDefault(true);
    return button;
}

// The category is stored as a dynamic property named "Category" for code that reads it back by
// that name. Adding the action to the window is what makes its shortcut work while the window is
// active, even for an action no menu shows. An empty hint is passed on as an empty string.
QAction* Action(QWidget* window, const char* name, const char* category, const char16_t* caption,
                const QKeySequence& shortcut, std::u16string_view hint = {}) {
    auto* action = Named(new QAction(Q(caption), window), name);
    action->setProperty("Category", QString::fromLatin1(category));
    action->setShortcut(shortcut);
    WrenVcl::SetHint(action, Q(hint));
    window->addAction(action);
    return action;
}

// The action is owned by the menu, so it is destroyed with it; a default key sequence means no
// shortcut.
QAction* MenuItem(QMenu* menu, const char* name, const char16_t* caption,
                  const QKeySequence& shortcut = {}) {
    auto* item = Named(new QAction(Q(caption), menu), name);
    item->setShortcut(shortcut);
    menu->addAction(item);
    return item;
}

QGroupBox* GroupBox(QWidget* parent, const char* name, const char16_t* caption) {
    return Named(new QGroupBox(Q(caption), parent), name);
}

// The hints of the Settings tab, by control name; the texts are those the translations know.
struct RControlHint {
    // Object name as given through Named; SettingsControl must find it on the Settings tab.
    const char* Control;
    // Shown as it stands, line breaks included; the hint code decides what the mixed \r and \r\n
    // pairs become.
    const char16_t* Hint;
};

// Walked once in CreateSettingsTab after every box exists. Adding a control here without a
// matching Named call in a Create*Box trips the assertion in SettingsControl.
constexpr RControlHint SettingsHints[] = {
    // Clipboard
    {"chkAutoMonitor", u"Automatically starts to monitor the clipboard when the program starts."},
    {"chkMonitorWarn",
     u"Makes a beep every time you use the clipboard (perform a COPY operation) but \rits "
     u"content is not captured by Snipcase (because Snipcase is disabled)."},
    {"chkTrim", u"Trim empty spaces at the ends of the collected text."},
    {"chkClearClpbrd",
     u"If checked, copy clipboard content to Pad and clear the clipboard.\rIf unchecked, copy "
     u"clipboard content to Pad and leave the text there so other applications can access it "
     u"also."},
    {"chkClearOnStart", u"Clear the clipboard when you press the MONITOR CLIPBOARD "
                        u"button.\r\r\r\nSo, any text already in clipboard will be lost."},
    {"edtIgnoreCopiesFrom",
     u"Texts copied by these programs are neither captured nor backed up.\r\nNames of "
     u"programs (the name of the program file, or its window class), separated by "
     u"';'.\r\nUpper and lower case do not matter.\r\nCopies of Wayland programs cannot be "
     u"traced to their program: the list does not act on them."},
    // Clipboard - duplicate text
    {"chkWeakDupe",
     u"Global duplicates\r\nIf checked, the program will look for the current clipboard "
     u"text\r\neverywhere in the whole captured text. \r\nUse it in conjunction with 'Trim "
     u"spaces' to increase the chance of finding duplicates.\r\n\r\nLine duplicates\r\nIf "
     u"unchecked, the program will declare the current piece of clipdoard text \r\nduplicate "
     u"only if it is identical with one of the captured lines.\r\n\r\nNotes:\r\n * The search "
     u"is case insensitive!\r\n * Searching for LINE duplicates (unckecked) does not work IF "
     u"the 'Add date' feature is enabled!\r\n\r\n"},
    {"chkNoDuplicate",
     u"Don't copy a text from clipboard if it exists already in 'Collected items'."},
    {"chkDuplicateBip", u"Make an error beep if duplicate text was found. "},
    // System
    {"btnDesktopShortcut", u"Create a shortcut to this program on desktop"},
    {"chkAutoStartUp", u"The program will start when you log in to your desktop"},
    {"chkTrayIcon", u"Minimize to systray instead of taskbar"},
    {"lblOpacity", u"Window's opacity/transparency"},
    // Separator
    {"grpSeparator", u"Separate two captured strings using this separator"},
    {"mmoSeparator", u"Separate the captured text using this separator"},
    // Help
    {"radHintsOff", u"Don't use the embeded help system. No pop-up will appear and no "
                    u"info will be displayed in status bar."},
    {"radHintsTooltips", u"Show a hint when you hold the mouse cursor over an item "
                         u"(button, checkbox, etc)"},
    {"radHintsStatBar", u"Show information about an item in status bar."},
    {"lblHintHide",
     u"The hints will automatically disappear after this interval.\r\n\r\nIf you don''t "
     u"have time to read the hints,\r\nplease increase this value with few seconds."},
    // Clipboard backup
    {"chkBackup",
     u"All text in clipboard will be constantly written to a temporary file, EVEN if the "
     u"'Monitor clipboard' function is disabled!\r\r\nIf you accidentally delete some text, "
     u"you can recover it from here.\n\r\nNote: the file may become large in time so it is "
     u"recommend it to delete it every 6-12 months."},
};

// The Settings tab's control of that name; a name the tab does not have is a programming error.
QWidget* SettingsControl(QWidget* panel, const char* name) {
    // findChild searches all descendants, not just direct children, so controls inside group boxes
    // are found. This includes spnHideHint, which is a child of a label.
    auto* control = panel->findChild<QWidget*>(QString::fromLatin1(name));
    WREN_ASSERT(control, "FormMain",
                u"No control " + WrenCore::Utf8ToUtf16(name) + u" on the Settings tab!");
    return control;
}

// The pad's font: the design's family where the desktop has it, else the desktop's fixed-width
// font, in which columns of copied text line up.
QFont PadFont() {
    // The pixel size is fixed at 11 for the design's family. If that family is missing, the
    // fallback replaces the whole font, size included, with the desktop's fixed-width font.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    if (!WrenVcl::FontFamilyInstalled(font.family()))
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Set after either choice, so a fallback font that comes bold or light is still drawn at
    // normal weight.
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// Runs before CreateMenu and CreateMainTab, which read these members when linking menu items and
// buttons.
void TMainForm::CreateActions() {
    actToggleMonitor =
        Action(this, "actToggleMonitor", "Clipboard", u"Monitor clipboard", Qt::Key_F9,
               u"Monitor the clipboard and capture the text placed there");
    // The modifiers and the key combine into one key, so the shortcut is Ctrl+Shift+S.
    actSaveAs = Action(this, "actSaveAs", "Pad", u"Save as...", Qt::SHIFT | Qt::CTRL | Qt::Key_S);
    actSave = Action(this, "actSave", "Pad", u"Save", Qt::CTRL | Qt::Key_S,
                     u"The program will automatically save the text when you \r\nswitch to a "
                     u"different category or you exit the program.\r\n");
    actClearText = Action(this, "actClearText", "Pad", u"Clear text", Qt::CTRL | Qt::Key_D,
                          u"Clear all collected text");
    // An empty key sequence leaves sorting without a shortcut; it is reached by its menu item and
    // button only.
    actSortLines = Action(this, "actSortLines", "Pad", u"Sort lines", {});
}

void TMainForm::CreateMenu() {
    QMenuBar* bar = menuBar();
    // The name lets the bar be found like every other control.
    bar->setObjectName(QStringLiteral("MainMenu"));

    // addMenu returns the new menu, which Named names and hands back unchanged; the ampersand
    // marks the Alt mnemonic.
    mnuFile = Named(bar->addMenu(QStringLiteral("&File")), "mnuFile");
    mnuExit2 = MenuItem(mnuFile, "mnuExit2", u"E&xit");

    mnuCollectedtext = Named(bar->addMenu(QStringLiteral("&Collected text")), "mnuCollectedtext");
    mnuSave = AddActionMenuItem(mnuCollectedtext, "mnuSave", actSave);
    mnuSaveAs = AddActionMenuItem(mnuCollectedtext, "mnuSaveAs", actSaveAs);
    // Separators are actions too, so they are named like the rest.
    Named(mnuCollectedtext->addSeparator(), "N2");
    mnuClrMemo = AddActionMenuItem(mnuCollectedtext, "mnuClrMemo", actClearText);
    mnuSortLines = AddActionMenuItem(mnuCollectedtext, "mnuSortLines", actSortLines);

    mnuOp = Named(bar->addMenu(QStringLiteral("C&lipboard")), "mnuOp");
    mnuMonitor = AddActionMenuItem(mnuOp, "mnuMonitor", actToggleMonitor);
    // Unlike the items above, this one is not tied to an action: its shortcut lives only on the
    // menu item.
    mnuClearClipboard =
        MenuItem(mnuOp, "mnuClearClipboard", u"Clear clipboard", Qt::CTRL | Qt::Key_Delete);

    mnuHelp = Named(bar->addMenu(QStringLiteral("&Help")), "mnuHelp");
    mnuProgramPage = MenuItem(mnuHelp, "mnuProgramPage", u"&Home page");
    mnuCompanyPage = MenuItem(mnuHelp, "mnuCompanyPage", u"&Download similar software");
    mnuManual = MenuItem(mnuHelp, "mnuManual", u"&User manual", Qt::Key_F1);
    Named(mnuHelp->addSeparator(), "N4");
    mnuShowLog = MenuItem(mnuHelp, "mnuShowLog", u"Show the &log");
    mnuKeptFiles = MenuItem(mnuHelp, "mnuKeptFiles", u"&Kept files...");
}

void TMainForm::CreateMainTab() {
    // Zero margins let the splitter fill the whole tab.
    auto* layout = new QHBoxLayout(tabMain);
    layout->setContentsMargins(0, 0, 0, 0);

    SplitterLeft = Named(new QSplitter(Qt::Horizontal, tabMain), "SplitterLeft");
    SplitterLeft->setHandleWidth(3);
    SplitterLeft->setOpaqueResize(true);
    // With collapsing off, dragging the handle stops at each side's minimum width, 130 for the
    // left panel, instead of hiding it.
    SplitterLeft->setChildrenCollapsible(false);
    layout->addWidget(SplitterLeft);

    pnlLeft = Named(new QFrame(SplitterLeft), "pnlLeft");
    WrenVcl::SetFixedBackground(pnlLeft, QColor(211, 213, 218));
    pnlLeft->setMinimumWidth(130);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);

    // The five buttons at their places; the scanner docks itself to the panel's bottom.
    Panel2 = Named(new QFrame(pnlLeft), "Panel2");
    Panel2->setFixedHeight(175);
    left->addWidget(Panel2);
    btnMonitor = Button(Panel2, "btnMonitor");
    // As the default button it is pressed by Enter when no other auto-default button has focus.
    btnMonitor->setDefault(true);
    ButtonCLEAR = Button(Panel2, "ButtonCLEAR");
    btnSave = Button(Panel2, "btnSave");
    btnSaveAs = Button(Panel2, "btnSaveAs");
    btnSort = Button(Panel2, "btnSort");
    LinkButtonToAction(btnMonitor, actToggleMonitor);
    LinkButtonToAction(ButtonCLEAR, actClearText);
    LinkButtonToAction(btnSave, actSave);
    LinkButtonToAction(btnSaveAs, actSaveAs);
    LinkButtonToAction(btnSort, actSortLines);
    // The monitor button has room for both its captions, so that it does not jump when it
    // changes; the others are as wide as the widest of them.
    new TButtonColumn(Panel2, {{btnMonitor, {u"Monitor clipboard", u"Stop monitoring"}}},
                      {ButtonCLEAR, btnSave, btnSaveAs, btnSort});

    // The category buttons; many of them scroll.
    scrlCategories = new QScrollArea(pnlLeft);
    scrlCategories->setFrameShape(QFrame::NoFrame);
    scrlCategories->setWidgetResizable(true);
    scrlCategories->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->addWidget(scrlCategories, 1);
    // Made without a parent: setWidget below reparents it into the scroll area's viewport. With
    // widgetResizable it takes the viewport's width, and the horizontal bar stays off, so many
    // buttons only scroll vertically.
    grpAuto = GroupBox(nullptr, "grpAuto", u"Save to category:");
    WrenVcl::SetFixedBackground(grpAuto, QColor(190, 214, 200));
    // The pointing hand shows over the whole box, buttons and gaps alike.
    grpAuto->setCursor(Qt::PointingHandCursor);
    SetHint(grpAuto, u"Every time the program captures text from clipboard it will\rautomatically "
                     u"save it to the selected category.\r\n\r\rPress a button to select a "
                     u"category.\r\r\nIn the 'Categories' tab you can to create up to 10000 "
                     u"categories.");
    scrlCategories->setWidget(grpAuto);
    // The form's own eventFilter receives this box's events.
    grpAuto->installEventFilter(this);

    // Hidden and never added to by this code; it only keeps its fixed 53 pixels if shown.
    mmoTestBT = Named(new WrenVcl::TTesselMemo(pnlLeft), "mmoTestBT");
    mmoTestBT->setFixedHeight(53);
    mmoTestBT->SetText(u"Test area [BT]");
    SetHint(mmoTestBT, u"Test area");
    mmoTestBT->setVisible(false);
    left->addWidget(mmoTestBT);

    grpPad = GroupBox(SplitterLeft, "grpPad", u"Collected text");
    // The title bold, in the desktop's family and size.
    QFont bold;
    bold.setBold(true);
    grpPad->setFont(bold);
    SetHint(grpPad, u"You can drag TXT files here");
    auto* pad = new QVBoxLayout(grpPad);
    mmoClipboard = Named(new WrenVcl::TTesselMemo(grpPad), "mmoClipboard");
    // The find bar is added to the layout first, so it sits above the pad it searches. Its
    // shortcuts are installed on the window, so they work with the focus anywhere in it.
    pnlFind = new WrenVcl::TMemoFindBar(mmoClipboard, grpPad);
    pnlFind->InstallShortcuts(this);
    pad->addWidget(pnlFind);
    mmoClipboard->setFont(PadFont());
    // Both bars always on keep the text area's width and height steady as lines come and go.
    mmoClipboard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoClipboard->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoClipboard->SetTypeMode(WrenVcl::tmInsert);
    SetHint(mmoClipboard, u"PAD\r\n(captured text)");
    pad->addWidget(mmoClipboard);

    // Only the pad takes extra width when the window grows; the left panel keeps its size. The
    // sizes below are the starting split.
    SplitterLeft->setStretchFactor(0, 0);
    SplitterLeft->setStretchFactor(1, 1);
    SplitterLeft->setSizes({166, 476});
}

void TMainForm::CreateCategoriesTab() {
    auto* layout = new QVBoxLayout(tabCategories);
    Label2 = Named(new QLabel(tabCategories), "Label2");
    Label2->setText(
        QStringLiteral("To create/delete a category, enter/delete its name in the box bellow.\n"
                       "The following characters are not accepted: * ? % \\ / \""));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    WrenVcl::SetFixedTextColour(Label2, QColor(Qt::gray));
    layout->addWidget(Label2);

    grpAutoList = GroupBox(tabCategories, "grpAutoList", u"Categories:");
    layout->addWidget(grpAutoList, 1);
    auto* list = new QVBoxLayout(grpAutoList);
    mmoCategories = Named(new WrenVcl::TTesselMemo(grpAutoList), "mmoCategories");
    // A sample list, one category per CRLF-separated line, shown until a real list is loaded over
    // it.
    mmoCategories->SetText(u"Main category\r\nCategory 2\r\nCategory 3\r\netc");
    SetHint(mmoCategories, u"Enter your categories here - one per row");
    list->addWidget(mmoCategories, 1);
    btnApplyCateg = Button(grpAutoList, "btnApplyCateg", u"Apply");
    // Its enabled state marks edits not yet applied. FollowCategoriesListOnDisk reads it to decide
    // whether a list changed on disk replaces the memo's text or is held aside.
    btnApplyCateg->setEnabled(false);
    list->addWidget(btnApplyCateg, 0, Qt::AlignHCenter);
}

void TMainForm::CreateSettingsTab() {
    auto* outer = new QVBoxLayout(tabSettings);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tabSettings);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    // Parentless until setWidget hands it to the scroll area, which then owns it; a sunken panel
    // frame sets it off from the tab.
    pnlSettings = Named(new QFrame, "pnlSettings");
    pnlSettings->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    scroll->setWidget(pnlSettings);
    auto* grid = new QGridLayout(pnlSettings);
    // Tab moves through the controls in the order they were made: the boxes are made in the
    // order of the focus chain, left column first but for the backup, which comes last.
    QGroupBox* clipboard = CreateClipboardBox();
    // The creation order is the Tab order. The grid placement below is separate, so the backup box
    // can sit in the left column yet come last in the focus chain.
    QGroupBox* duplicate = CreateDuplicateBox();
    QGroupBox* system = CreateSystemBox();
    QGroupBox* separator = CreateSeparatorBox();
    QGroupBox* help = CreateHelpBox();
    QGroupBox* backup = CreateBackupBox();
    grid->addWidget(clipboard, 0, 0);
    grid->addWidget(duplicate, 1, 0);
    grid->addWidget(backup, 2, 0);
    grid->addWidget(system, 0, 1);
    grid->addWidget(separator, 1, 1);
    grid->addWidget(help, 2, 1);
    // An empty stretching row under the boxes keeps them at the top when the tab is taller than
    // they need.
    grid->setRowStretch(3, 1);
    // Runs after all Create*Box calls, since each lookup needs its control to exist already.
    for (const RControlHint& hint : SettingsHints)
        SetHint(SettingsControl(pnlSettings, hint.Control), hint.Hint);
}

QGroupBox* TMainForm::CreateClipboardBox() {
    grpClipboard = GroupBox(pnlSettings, "grpClipboard", u"Clipboard");
    auto* clip = new QVBoxLayout(grpClipboard);
    chkAutoMonitor =
        CheckBox(grpClipboard, "chkAutoMonitor", u"Auto monitor clipboard at start up", true);
    chkMonitorWarn =
        CheckBox(grpClipboard, "chkMonitorWarn", u"Beep when clipboard is not monitored", true);
    chkTrim = CheckBox(grpClipboard, "chkTrim", u"Trim spaces", true);
    chkDate = CheckBox(grpClipboard, "chkDate", u"Add date before each line (YYYY/MM/DD)", false);
    chkClearClpbrd = CheckBox(grpClipboard, "chkClearClpbrd", u"Clear clipboard after copy", false);
    chkClearOnStart =
        CheckBox(grpClipboard, "chkClearOnStart", u"Clear clipboard before start", false);
    // A braced list needs one element type, so each box is cast to QWidget* to form it.
    for (QWidget* box :
         {static_cast<QWidget*>(chkAutoMonitor), static_cast<QWidget*>(chkMonitorWarn),
          static_cast<QWidget*>(chkTrim), static_cast<QWidget*>(chkDate),
          static_cast<QWidget*>(chkClearClpbrd), static_cast<QWidget*>(chkClearOnStart)})
        clip->addWidget(box);
    // Programs whose copies are left alone: password managers that do not mark their copies
    // as secret, banking programs, terminals showing tokens.
    lblIgnoreCopiesFrom = Named(new QLabel(QStringLiteral("Ignore copies from:"), grpClipboard),
                                "lblIgnoreCopiesFrom");
    clip->addWidget(lblIgnoreCopiesFrom);
    // Read on each capture. When its text is empty, or holds only semicolons and spaces,
    // ClipboardOwnerIsIgnored skips looking up the clipboard's owner; the placeholder shows only
    // while the field is empty and is not a value.
    edtIgnoreCopiesFrom = Named(new QLineEdit(grpClipboard), "edtIgnoreCopiesFrom");
    edtIgnoreCopiesFrom->setPlaceholderText(QStringLiteral("keepassxc; xterm"));
    edtIgnoreCopiesFrom->setClearButtonEnabled(true);
    // The settings file gives back no more than this of a value: a longer list would lose its
    // last names at the next start, and their copies would be captured again.
    edtIgnoreCopiesFrom->setMaxLength(static_cast<int>(WrenCore::TIniFileEx::MaxValueLength));
    lblIgnoreCopiesFrom->setBuddy(edtIgnoreCopiesFrom);
    clip->addWidget(edtIgnoreCopiesFrom);
    lblHotKey = Named(new QLabel(QStringLiteral("'Monitor clipboard' global hotkey"), grpClipboard),
                      "lblHotKey");
    clip->addWidget(lblHotKey);
    hotMonitor = Named(new WrenVcl::THotKey(grpClipboard), "hotMonitor");
    hotMonitor->SetHotKey(WrenVcl::scCtrl | 0x78);
    clip->addWidget(hotMonitor);
    // Ctrl+Shift+F9: beside the monitoring key, and bound by none of GNOME, KDE Plasma and
    // sway (Ctrl+Alt+F-keys switch consoles, Super+V and Ctrl+Shift+V are taken).
    lblHotKeyRecall =
        Named(new QLabel(
                  QStringLiteral("'Recall' global hotkey (any earlier line back on the clipboard)"),
                  grpClipboard),
              "lblHotKeyRecall");
    lblHotKeyRecall->setWordWrap(true);
    clip->addWidget(lblHotKeyRecall);
    hotRecall = Named(new WrenVcl::THotKey(grpClipboard), "hotRecall");
    hotRecall->SetHotKey(WrenVcl::scCtrl | WrenVcl::scShift | 0x78);
    // The label's buddy is the key field it describes; the recall hotkey line wraps, as the text
    // is long.
    lblHotKeyRecall->setBuddy(hotRecall);
    clip->addWidget(hotRecall);
    // Hidden until the desktop says that it gives the program no key of its own.
    lblHotKeyWayland =
        Named(new QLabel(QStringLiteral("This desktop gives the program no global hot key: "
                                        "press F9 in the window."),
                         grpClipboard),
              "lblHotKeyWayland");
    lblHotKeyWayland->setWordWrap(true);
    lblHotKeyWayland->setVisible(false);
    clip->addWidget(lblHotKeyWayland);
    return grpClipboard;
}

QGroupBox* TMainForm::CreateDuplicateBox() {
    grpDuplicate = GroupBox(pnlSettings, "grpDuplicate", u"Clipboard - duplicate text");
    auto* dupe = new QVBoxLayout(grpDuplicate);
    chkWeakDupe = CheckBox(grpDuplicate, "chkWeakDupe", u"Search duplicate text everywhere", false);
    lblDuplicate = Named(new QLabel(QStringLiteral("If a duplicate item is found:"), grpDuplicate),
                         "lblDuplicate");
    chkNoDuplicate =
        CheckBox(grpDuplicate, "chkNoDuplicate", u"Ignore it (don't add it again)", true);
    // Caption kept as the translations know it.
    chkDuplicateBip = CheckBox(grpDuplicate, "chkDuplicateBip", u"Make an beep", true);
    dupe->addWidget(chkWeakDupe);
    dupe->addWidget(lblDuplicate);
    dupe->addWidget(chkNoDuplicate);
    dupe->addWidget(chkDuplicateBip);
    return grpDuplicate;
}

QGroupBox* TMainForm::CreateSystemBox() {
    grpSystem = GroupBox(pnlSettings, "grpSystem", u"System");
    auto* system = new QVBoxLayout(grpSystem);
    btnDesktopShortcut = Button(grpSystem, "btnDesktopShortcut", u"Create desktop shortcut");
    chkAutoStartUp = CheckBox(grpSystem, "chkAutoStartUp", u"Start at login", false);
    chkTrayIcon = CheckBox(grpSystem, "chkTrayIcon", u"Minimize to tray", true);
    auto* opacity = new QHBoxLayout;
    lblOpacity = Named(new QLabel(QStringLiteral("Opacity"), grpSystem), "lblOpacity");
    // Opacity can be set from 30 to 255 in steps of 3, and starts at 199.
    spnOpacity = SpinEdit(grpSystem, "spnOpacity", 30, 255, 3, 199);
    opacity->addWidget(lblOpacity);
    opacity->addWidget(spnOpacity);
    opacity->addStretch();
    system->addWidget(btnDesktopShortcut);
    system->addWidget(chkAutoStartUp);
    system->addWidget(chkTrayIcon);
    system->addLayout(opacity);
    return grpSystem;
}

QGroupBox* TMainForm::CreateSeparatorBox() {
    grpSeparator = GroupBox(pnlSettings, "grpSeparator", u"Separator:");
    auto* separator = new QVBoxLayout(grpSeparator);
    mmoSeparator = Named(new WrenVcl::TTesselMemo(grpSeparator), "mmoSeparator");
    mmoSeparator->setMinimumHeight(50);
    separator->addWidget(mmoSeparator);
    return grpSeparator;
}

QGroupBox* TMainForm::CreateHelpBox() {
    grpHelp = GroupBox(pnlSettings, "grpHelp", u"Help");
    auto* help = new QVBoxLayout(grpHelp);
    radHintsOff = RadioButton(grpHelp, "radHintsOff", u"Turn off the embedded help system", false);
    radHintsTooltips = RadioButton(grpHelp, "radHintsTooltips", u"Show help as tool-tips", false);
    radHintsStatBar =
        RadioButton(grpHelp, "radHintsStatBar", u"Show help in status bar also", true);
    // The spin edit sits in the gap of the label's text.
    lblHintHide = Named(
        new QLabel(QStringLiteral("Hide hint after                    milliseconds."), grpHelp),
        "lblHintHide");
    // Parented to the label and in no layout, so it is placed by hand. Its x is the width of "Hide
    // hint after " in the label's font. The label's minimum width is the spin box's right edge
    // plus the width of "milliseconds." plus 8 pixels, so the tail is not clipped. These sizes are
    // measured once, here.
    spnHideHint = SpinEdit(lblHintHide, "spnHideHint", 800, 20000, 100, 4000);
    const QString head = QStringLiteral("Hide hint after ");
    spnHideHint->move(lblHintHide->fontMetrics().horizontalAdvance(head), 0);
    spnHideHint->resize(spnHideHint->sizeHint().width(), spnHideHint->sizeHint().height());
    // The label must be at least as tall as the spin box it holds.
    lblHintHide->setMinimumHeight(spnHideHint->height());
    lblHintHide->setMinimumWidth(
        spnHideHint->x() + spnHideHint->width() +
        lblHintHide->fontMetrics().horizontalAdvance(QStringLiteral("milliseconds.")) + 8);
    help->addWidget(radHintsOff);
    help->addWidget(radHintsTooltips);
    help->addWidget(radHintsStatBar);
    help->addWidget(lblHintHide);
    return grpHelp;
}

QGroupBox* TMainForm::CreateBackupBox() {
    grpBackup = GroupBox(pnlSettings, "grpBackup", u"Clipboard backup");
    auto* backup = new QVBoxLayout(grpBackup);
    chkBackup = CheckBox(grpBackup, "chkBackup", u"Keep backup", false);
    PathBackup = Named(new WrenVcl::TTesselPathEdit(grpBackup), "PathBackup");
    PathBackup->setTitle(QStringLiteral("File/Folder"));
    PathBackup->SetInputType(WrenVcl::itFile);
    // The backup holds everything the user copies.
    PathBackup->SetPrivateFiles(true);
    backup->addWidget(chkBackup);
    backup->addWidget(PathBackup);
    return grpBackup;
}

void TMainForm::CreateAboutTab() {
    auto* layout = new QVBoxLayout(tabAbout);
    layout->setContentsMargins(22, 22, 22, 9);
    lblDescript = Named(new QLabel(tabAbout), "lblDescript");
    lblDescript->setText(QStringLiteral(
        "This program enhances the desktop clipboard in a special way: it puts together all text "
        "fragments that you have copied to clipboard. Also, you can store the text fragments to "
        "individual categories."));
    lblDescript->setWordWrap(true);
    layout->addWidget(lblDescript);

    pnlAbout = Named(new QFrame(tabAbout), "pnlAbout");
    layout->addWidget(pnlAbout, 1);
    auto* about = new QVBoxLayout(pnlAbout);
    imgAbout = Named(new QLabel(pnlAbout), "imgAbout");
    // The third of the tray icon's frames, drawn at 128 pixels; the tray starts on the same index.
    imgAbout->setPixmap(DrawTrayIconFrames(128)[2].pixmap(128, 128));
    imgAbout->setAlignment(Qt::AlignCenter);
    about->addWidget(imgAbout, 1);
    inetHome =
        Named(new WrenVcl::TInternetLabel(QStringLiteral("Home page"), pnlAbout), "inetHome");
    about->addWidget(inetHome, 0, Qt::AlignHCenter);
    lblVersion = Named(new QLabel(QStringLiteral("Version [Runtime]"), pnlAbout), "lblVersion");
    lblVersion->setAlignment(Qt::AlignCenter);
    about->addWidget(lblVersion);
    // Hidden: nothing in this code shows it.
    btnCrashTest = Button(pnlAbout, "btnCrashTest", u"CrashMe");
    btnCrashTest->setVisible(false);
    about->addWidget(btnCrashTest, 0, Qt::AlignHCenter);
}

// The tray menu is built after the icon and its frames exist.
void TMainForm::CreateTrayIcon() {
    TrayIcon = Named(new TCoolTrayIcon(this), "TrayIcon");
    TrayIcon->SetIcons(DrawTrayIconFrames());
    TrayIcon->SetCycleInterval(120);
    // Index 2 is the same frame the about tab shows, so both pictures match.
    TrayIcon->SetIconIndex(2);
    TrayIcon->SystemIcon()->setToolTip(QStringLiteral("Snipcase"));
    CreateTrayMenu();
}

} // namespace Snipcase
