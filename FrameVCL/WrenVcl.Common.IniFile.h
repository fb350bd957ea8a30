// TIniFileApp: the state of forms and of their controls in the application's INI file, by name.
//
// A form keeps its window keys ("WindowState", "Top", "Left", "Width", "Height") in the section of
// its object name; the main form also its font ("MainFormFont...") and "LastUsedFolder". Every
// supported component of a form saved in full keeps one value under its object name, in the
// section of its owner (the form, or the TFrame that holds it). Nothing opts in by code: a
// component is kept when it has a name and is of a supported class (WrenVcl.Common.Components
// says what counts as a component).
//
// Supported classes and the value each keeps:
//   QAction (actions and menu items)       checked mark, Boolean
//   QMenu (a menu item with a submenu)     its menu action's checked mark, Boolean
//   QCheckBox                              check state, 0 unchecked, 1 checked, 2 partly checked
//   QRadioButton                           checked, Boolean (see the "TabStop" rule below)
//   QComboBox                              current index
//   QDoubleSpinBox                         value, Double
//   THotKey, QKeySequenceEdit              shortcut code, 0..65535 (WrenVcl.Common.ShortCut)
//   QLineEdit                              text
//   QSpinBox                               value (Qt keeps it within the box's range)
//   QTabWidget                             current page index; a TPageControl also keeps -1 (no
//                                          page shown) and shows no page for an index beyond
//                                          its pages, where a plain tab widget stays as it is
//   QButtonGroup (a radio group)           index of the checked button in the group, -1 for none
//   QSlider, QScrollBar                    position
//   QSplitter                              size of the first pane (the splitter's offset), when
//                                          it has two panes or more
//   QColorDialog                           colour text, in the default section
//   QFontDialog                            font keys, in the default section
//   QFileDialog                            selected file (characters above U+00FF as "_"); read
//                                          back as the dialog's folder when that folder exists
//   TFrame                                 nothing itself; its components under its name
//
// Values are restored through the controls' own setters, so a restored value that differs from
// the current one emits the same signals as a change made by code (toggled, stateChanged,
// valueChanged, textChanged, currentChanged...); the form's handlers run during loading. A key
// missing from the file leaves its control as it is. So does a damaged value: one that does not
// convert, or lies outside what the control can take (a shortcut code outside 0..65535, a number
// outside a spin box's range, an index beyond the pages or items, a check state other than
// 0..2); it is reported as a warning naming the section, the key and the value (TIniFileEx).
//
// Window keys: a maximised form is first set back to normal and stored with its normal bounds.
// Left and Top are the window's position with its frame, Width and Height its client size.
//
// Errors: missing arguments raise EArgumentException; design errors (an unnamed component, a
// form whose "Position" is not poDesigned while ShowPositionWarn is on, a radio button with
// "TabStop" set but not checked) raise WrenCore::Exception; a write the file refuses raises
// EIniFileException. Each leaves the file and the form as far as they got.
#pragma once

#include "WrenCore.AppData.h"
#include "WrenCore.INIFile.h"
#include "WrenVcl.Common.Font.h"
#include "WrenVcl.Common.ShortCut.h"

#include <string>

class QObject;
class QWidget;

namespace WrenVcl {

using WrenCore::TAutoState;

// How a form's border behaves, read from its window flags: frameless (bsNone), a dialog window
// (bsDialog), a tool window (bsToolWindow when its size is fixed, else bsSizeToolWin), or a
// normal window (bsSingle when its size is fixed, else bsSizeable).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
TFormBorderStyle FormBorderStyle(const QWidget* Form);

// Where a form opens. Forms keep it in their "Position" property; a form without one opens
// where it was put (poDesigned).
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
TPosition FormPosition(const QWidget* Form);

class TIniFileApp : public WrenCore::TIniFileEx {
public:
    // Opens ForcedName, or the application's INI file when it is empty, with SectionName as the
    // default section. Raises EArgumentException "TIniFileApp.Create: Empty SectionName".
    TIniFileApp(const std::u16string& SectionName, const std::u16string& ForcedName = {});
    ~TIniFileApp() noexcept(false) override = default;

    // When true (the default), loading a form whose Position is not poDesigned is an error.
    bool ShowPositionWarn = true;

    // The form's own keys, and for asFull every supported component it holds.
    void SaveForm(QWidget* Form, TAutoState AutoState);
    void LoadForm(QWidget* Form, TAutoState AutoState);

    // Whether the walk over a form keeps this component.
    virtual bool IsSupported(QObject* WinCtrl);
    // Writes one component (a form: its window keys); false when the class has no row here.
    virtual bool WriteComp(QObject* Comp);
    // Reads one component; false only when its key exists and the class has no row here.
    virtual bool ReadComp(QObject* Comp);

    // Every supported direct child of a container (no grandchildren, no frames).
    void WriteGroup(QWidget* WinCtrl);
    void ReadGroup(QWidget* WinCtrl);

    using TIniFileEx::Read;
    using TIniFileEx::Write;
    // A font under an identifier in the default section: Ident (empty), then Ident + "Name",
    // "CharSet", "Color", "Size" and "Style".
    void Write(const std::u16string& Ident, const TFont* Font);
    // False, leaving Font alone, when Ident + "Name" is missing.
    bool Read(const std::u16string& Ident, TFont* Font);
    // A colour as colour text (WrenVcl.Common.Colors) in the default section.
    void WriteColor(const std::u16string& Ident, TColor Value);
    TColor ReadColor(const std::u16string& Ident, TColor Default);

    // The whole text of the application's INI file as it is on disk.
    static std::u16string AsString();

    // A form's window keys in its own section; for another control its name + ".Top", ".Left",
    // ".Width" and ".Height" in its owner's section.
    void WriteCtrlPos(QWidget* Ctrl);
    void ReadCtrlPos(QWidget* Ctrl);
    void WriteSplitter(QObject* Comp);
    void ReadSplitter(QObject* Comp);

protected:
    // The section of a component's value: the name of its owner.
    std::u16string OwnerSection(const QObject* Comp) const;

private:
    // The components of Form (and of its frames) in order, each given to Handle.
    void WalkComponents(QObject* Form, bool Writing);
    bool WriteStandardControl(QObject* Comp, const std::u16string& Section,
                              const std::u16string& Key);
    bool ReadStandardControl(QObject* Comp, const std::u16string& Section,
                             const std::u16string& Key);
    // A key field's shortcut code; a code that no key combination gives is reported.
    TShortCut ReadShortCut(const std::u16string& Section, const std::u16string& Key,
                           TShortCut Default);
    void WriteForm(QWidget* Form);
    void ReadForm(QWidget* Form);
};

} // namespace WrenVcl
