// The value each standard control class keeps in the INI file (the table in the unit's header).
#include "WrenVcl.Common.IniFile.h"

#include "WrenCore.IO.h"
#include "WrenCore.h"
#include "WrenVcl.Common.Components.h"
#include "WrenVcl.Visual.Frame.h"
#include "WrenVcl.Visual.HotKey.h"
#include "WrenVcl.Visual.PageControl.h"

#include <QAbstractButton>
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
#include <QTabWidget>

#include <algorithm>

namespace WrenVcl {

namespace {

// The file's check states: 0 unchecked, 1 checked, 2 partly checked (Qt numbers the last two the
// other way round); other numbers read as unchecked. A two-state box has no third state to show.
int CheckStateNumber(Qt::CheckState state) {
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

// Turns the file's number back into a check state: 1 gives Checked, 2 gives PartiallyChecked, and
// 0 or any other number gives Unchecked.
Qt::CheckState CheckStateOfNumber(int number) {
    return number == 1 ? Qt::Checked : number == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

// Reduces the edit's key sequence to one shortcut code. Only the first combination of a
// multi-chord sequence is kept, so Ctrl+K, Ctrl+C is stored as Ctrl+K alone. An empty sequence
// gives scNone.
TShortCut KeySequenceShortCut(const QKeySequenceEdit* edit) {
    const QKeySequence sequence = edit->keySequence();
    return sequence.isEmpty() ? scNone : KeyCombinationToShortCut(sequence[0]);
}

// Shows a shortcut code in the edit. scNone, and any code whose key converts to Qt::Key_unknown,
// clear the edit instead of showing an unknown key.
void SetKeySequenceShortCut(QKeySequenceEdit* edit, TShortCut code) {
    const QKeyCombination combination = ShortCutToKeyCombination(code);
    edit->setKeySequence(code == scNone || combination.key() == Qt::Key_unknown
                             ? QKeySequence()
                             : QKeySequence(combination));
}

// Upper bound for the stored check state. A two-state box takes 0..1, so a stored 2 is reported as
// damaged and its present state is kept. A tristate box takes 0..2.
int HighestCheckState(const QCheckBox* box) {
    return box->isTristate() ? 2 : 1;
}

// The shortcut codes a key field can hold: a key in the low byte, Shift, Ctrl and Alt above it.
// The bits in between belong to no key, so a code that sets them is damaged.
bool IsShortCutCode(int code) {
    // With the Shift, Ctrl and Alt values that ReadShortCut's warning names (0x2000, 0x4000,
    // 0x8000), the mask is 0xE0FF. So 0x4041 passes, and 0x0141 fails because bit 0x0100 is set.
    constexpr int KnownBits = 0xFF | scShift | scCtrl | scAlt;
    return code >= 0 && (code & ~KnownBits) == 0;
}

// The checked button's position in the group's button list. With no button checked, indexOf finds
// no null entry and gives -1, which the file keeps as none.
int CheckedButtonIndex(const QButtonGroup* group) {
    return static_cast<int>(group->buttons().indexOf(group->checkedButton()));
}

// Checks the button at index, and -1 unchecks every button. Any other index outside 0..count-1
// leaves the group unchanged.
void SetCheckedButtonIndex(QButtonGroup* group, int index) {
    const QList<QAbstractButton*> buttons = group->buttons();
    if (index >= 0 && index < buttons.size()) {
        buttons[index]->setChecked(true);
        return;
    }
    if (index != -1)
        return;
    // An exclusive group keeps one button checked; only a non-exclusive moment clears them all.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton* button : buttons)
        button->setChecked(false);
    // Restores the group's own exclusive setting, so clearing the buttons does not change how
    // later clicks behave.
    group->setExclusive(exclusive);
}

// Keeps only the first selected file. An empty selection gives an empty string, which
// WriteStandardControl skips, so the value already in the file stays.
std::u16string DialogFileName(const QFileDialog* dialog) {
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? std::u16string() : files.front().toStdU16String();
}

} // namespace

// Accepts a component that casts to one of these Qt classes or is a frame. qobject_cast also
// accepts subclasses, so a derived control is supported through its base. Frames pass so that the
// walk reaches them, though they keep no value.
bool TIniFileApp::IsSupported(QObject* WinCtrl) {
    return qobject_cast<QAction*>(WinCtrl) || qobject_cast<QMenu*>(WinCtrl) ||
           qobject_cast<QCheckBox*>(WinCtrl) || qobject_cast<QRadioButton*>(WinCtrl) ||
           qobject_cast<QComboBox*>(WinCtrl) || qobject_cast<QDoubleSpinBox*>(WinCtrl) ||
           qobject_cast<QKeySequenceEdit*>(WinCtrl) || qobject_cast<QLineEdit*>(WinCtrl) ||
           qobject_cast<QSpinBox*>(WinCtrl) || qobject_cast<QTabWidget*>(WinCtrl) ||
           qobject_cast<QButtonGroup*>(WinCtrl) || qobject_cast<QSlider*>(WinCtrl) ||
           qobject_cast<QScrollBar*>(WinCtrl) || qobject_cast<QSplitter*>(WinCtrl) ||
           qobject_cast<QColorDialog*>(WinCtrl) || qobject_cast<QFontDialog*>(WinCtrl) ||
           qobject_cast<QFileDialog*>(WinCtrl) || IsFrame(WinCtrl);
}

// Tests the classes in this order and writes the value of the first match. Since qobject_cast
// accepts subclasses, a more specific class must come before any Qt class it derives from, or its
// branch is never reached. Returns false when nothing matched and nothing was written.
bool TIniFileApp::WriteStandardControl(QObject* Comp, const std::u16string& Section,
                                       const std::u16string& Key) {
    if (auto* action = qobject_cast<QAction*>(Comp))
        WriteBool(Section, Key, action->isChecked());
    else if (auto* checkBox = qobject_cast<QCheckBox*>(Comp))
        WriteInteger(Section, Key, CheckStateNumber(checkBox->checkState()));
    else if (auto* radio = qobject_cast<QRadioButton*>(Comp))
        WriteBool(Section, Key, radio->isChecked());
    else if (auto* combo = qobject_cast<QComboBox*>(Comp))
        WriteInteger(Section, Key, combo->currentIndex());
    else if (auto* number = qobject_cast<QDoubleSpinBox*>(Comp))
        WriteFloat(Section, Key, number->value());
    else if (auto* hotKey = qobject_cast<THotKey*>(Comp))
        WriteInteger(Section, Key, hotKey->HotKey());
    else if (auto* sequence = qobject_cast<QKeySequenceEdit*>(Comp))
        WriteInteger(Section, Key, KeySequenceShortCut(sequence));
    else if (auto* edit = qobject_cast<QLineEdit*>(Comp))
        WriteString(Section, Key, edit->text().toStdU16String());
    else if (auto* spin = qobject_cast<QSpinBox*>(Comp))
        WriteInteger(Section, Key, spin->value());
    else if (auto* pages = qobject_cast<TPageControl*>(Comp))
        WriteInteger(Section, Key, pages->ActivePageIndex());
    else if (auto* tabs = qobject_cast<QTabWidget*>(Comp))
        WriteInteger(Section, Key, tabs->currentIndex());
    else if (auto* group = qobject_cast<QButtonGroup*>(Comp))
        WriteInteger(Section, Key, CheckedButtonIndex(group));
    else if (auto* slider = qobject_cast<QSlider*>(Comp))
        WriteInteger(Section, Key, slider->value());
    else if (auto* colorDialog = qobject_cast<QColorDialog*>(Comp))
        WriteColor(Key, QColorToColor(colorDialog->currentColor()));
    else if (qobject_cast<QSplitter*>(Comp))
        WriteSplitter(Comp);
    else if (auto* scrollBar = qobject_cast<QScrollBar*>(Comp))
        WriteInteger(Section, Key, scrollBar->value());
    else if (auto* menu = qobject_cast<QMenu*>(Comp))
        WriteBool(Section, Key, menu->menuAction()->isChecked());
    else if (auto* fileDialog = qobject_cast<QFileDialog*>(Comp)) {
        const std::u16string fileName = DialogFileName(fileDialog);
        if (!fileName.empty())
            WriteString(Section, Key, WrenCore::ReplaceWideChars(fileName, u'_'));
    } else if (auto* fontDialog = qobject_cast<QFontDialog*>(Comp)) {
        // Copies the dialog's current font into a TFont so that the font keys go under the
        // component name in the default section.
        TFont font;
        font.Font = fontDialog->currentFont();
        Write(Key, &font);
    } else
        return false;
    return true;
}

// ReadInteger first bounds the value to 0..0xFFFF, then IsShortCutCode rejects bits that belong to
// no key or modifier. On rejection the raw text is reported and Default, the control's present
// code, is returned, so the control keeps its value.
TShortCut TIniFileApp::ReadShortCut(const std::u16string& Section, const std::u16string& Key,
                                    TShortCut Default) {
    const int code = ReadInteger(Section, Key, Default, 0, 0xFFFF);
    if (IsShortCutCode(code))
        return static_cast<TShortCut>(code);
    ReportBadValue(Section, Key, ReadString(Section, Key, u""),
                   u"not a key with Shift (0x2000), Ctrl (0x4000) or Alt (0x8000)");
    return Default;
}

// Tests the classes in the same order as WriteStandardControl, so a component reads back through
// the branch that wrote it.
bool TIniFileApp::ReadStandardControl(QObject* Comp, const std::u16string& Section,
                                      const std::u16string& Key) {
    // Every read falls back to the value the control has now: a damaged value is reported and
    // leaves the control as it was.
    if (auto* action = qobject_cast<QAction*>(Comp))
        action->setChecked(ReadBool(Section, Key, action->isChecked()));
    else if (auto* checkBox = qobject_cast<QCheckBox*>(Comp)) {
        checkBox->setCheckState(
            CheckStateOfNumber(ReadInteger(Section, Key, CheckStateNumber(checkBox->checkState()),
                                           0, HighestCheckState(checkBox))));
    } else if (auto* radio = qobject_cast<QRadioButton*>(Comp)) {
        // A radio button that takes tab focus while unchecked counts as a design error. The check
        // runs before reading, so nothing is applied. The message names the button's parent's
        // parent, or passes nullptr when the button has no parent.
        if (RadioTabStop(radio) && !radio->isChecked()) {
            const QWidget* parent = radio->parentWidget();
            throw WrenCore::Exception(u"TabStop should not be true for " + Key + u" on " +
                                      ComponentName(parent ? parent->parentWidget() : nullptr));
        }
        radio->setChecked(ReadBool(Section, Key, radio->isChecked()));
    } else if (auto* combo = qobject_cast<QComboBox*>(Comp))
        combo->setCurrentIndex(
            ReadInteger(Section, Key, combo->currentIndex(), -1, combo->count() - 1));
    else if (auto* number = qobject_cast<QDoubleSpinBox*>(Comp))
        number->setValue(
            ReadFloat(Section, Key, number->value(), number->minimum(), number->maximum()));
    else if (auto* hotKey = qobject_cast<THotKey*>(Comp))
        hotKey->SetHotKey(ReadShortCut(Section, Key, hotKey->HotKey()));
    else if (auto* sequence = qobject_cast<QKeySequenceEdit*>(Comp))
        SetKeySequenceShortCut(sequence, ReadShortCut(Section, Key, KeySequenceShortCut(sequence)));
    else if (auto* edit = qobject_cast<QLineEdit*>(Comp))
        edit->setText(QString::fromStdU16String(ReadString(Section, Key, u"")));
    else if (auto* spin = qobject_cast<QSpinBox*>(Comp))
        spin->setValue(ReadInteger(Section, Key, spin->value(), spin->minimum(), spin->maximum()));
    else if (auto* pages = qobject_cast<TPageControl*>(Comp))
        pages->SetActivePageIndex(
            ReadInteger(Section, Key, pages->ActivePageIndex(), -1, pages->count() - 1));
    else if (auto* tabs = qobject_cast<QTabWidget*>(Comp))
        tabs->setCurrentIndex(
            ReadInteger(Section, Key, tabs->currentIndex(), 0, std::max(0, tabs->count() - 1)));
    else if (auto* group = qobject_cast<QButtonGroup*>(Comp))
        SetCheckedButtonIndex(group, ReadInteger(Section, Key, CheckedButtonIndex(group), -1,
                                                 static_cast<int>(group->buttons().size()) - 1));
    else if (auto* slider = qobject_cast<QSlider*>(Comp))
        slider->setValue(
            ReadInteger(Section, Key, slider->value(), slider->minimum(), slider->maximum()));
    else if (auto* colorDialog = qobject_cast<QColorDialog*>(Comp))
        colorDialog->setCurrentColor(
            ColorToQColor(ReadColor(Key, QColorToColor(colorDialog->currentColor()))));
    else if (qobject_cast<QSplitter*>(Comp))
        ReadSplitter(Comp);
    else if (auto* scrollBar = qobject_cast<QScrollBar*>(Comp))
        scrollBar->setValue(ReadInteger(Section, Key, scrollBar->value(), scrollBar->minimum(),
                                        scrollBar->maximum()));
    else if (auto* menu = qobject_cast<QMenu*>(Comp))
        menu->menuAction()->setChecked(ReadBool(Section, Key, menu->menuAction()->isChecked()));
    else if (auto* fileDialog = qobject_cast<QFileDialog*>(Comp)) {
        // The fallback is the Documents folder, so with no stored file name the dialog opens there
        // if it exists. A value that is only control characters and blanks gives no folder. A
        // folder that no longer exists is ignored, and the dialog's directory stays as it was.
        const std::u16string fileName = ReadString(Section, Key, WrenCore::DocumentsFolder());
        const std::u16string folder = WrenCore::TrimControlAndBlank(fileName).empty()
                                          ? std::u16string()
                                          : WrenCore::ExtractFolder(fileName, true);
        if (!folder.empty() && WrenCore::FolderExists(folder))
            fileDialog->setDirectory(QString::fromStdU16String(folder));
    } else if (auto* fontDialog = qobject_cast<QFontDialog*>(Comp)) {
        // Starts from the dialog's current font. Read returns false when the Name key is missing,
        // so only a successful read is applied.
        TFont font;
        font.Font = fontDialog->currentFont();
        if (Read(Key, &font))
            fontDialog->setCurrentFont(font.Font);
    } else
        return false;
    // Reached for every handled class, also when the read fell back to the control's present
    // value.
    return true;
}

} // namespace WrenVcl
