/*
 * Saves and restores form windows and their controls in the INI file, using TIniFileEx's typed
 * reads and writes. SaveForm and LoadForm first handle the form itself through WriteComp and
 * ReadComp. Those route a form to WriteForm or ReadForm, and so to the window keys of WriteCtrlPos
 * or ReadCtrlPos. For asFull, WalkComponents then hands every supported component to the same
 * WriteComp or ReadComp, which store its value under its name in the section OwnerSection gives.
 * Every read passes a fallback, and most pass a range, so a missing or damaged value leaves the
 * current state.
 */
#include "WrenVcl.Common.IniFile.h"

#include "WrenCore.IO.h"
#include "WrenCore.TextFile.h"
#include "WrenVcl.Common.AppFrame.h"
#include "WrenVcl.Common.Components.h"
#include "WrenVcl.Common.Dialogs.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QWidget>

#include <limits>
#include <sys/stat.h>

namespace WrenVcl {

using WrenCore::AppDataCore;
using WrenCore::EArgumentException;
using WrenCore::Exception;

namespace {

constexpr const char* Unit = "WrenVcl.Common.IniFile";

// Called in the initialiser list, so an empty name raises before the base class opens any file.
const std::u16string& CheckedSectionName(const std::u16string& sectionName) {
    if (sectionName.empty())
        throw EArgumentException(u"TIniFileApp.Create: Empty SectionName");
    return sectionName;
}

// True only for an existing regular file. A name that does not convert to a system path, a missing
// path and a folder all give false.
bool FileExists(const std::u16string& fileName) {
    const std::optional<std::string> path = WrenCore::ToSystemPath(fileName);
    struct stat st {};
    return path && stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Looks only at direct children, so a menu bar placed deeper in the form does not count.
bool HasMainMenu(const QWidget* form) {
    return form->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

// Controls whose components sit inside them: the walk looks into them after keeping their value.
bool HoldsComponents(const QObject* comp) {
    return qobject_cast<const QTabWidget*>(comp) || qobject_cast<const QSplitter*>(comp) ||
           comp->inherits("QMenu");
}

// Minimised is tested first, so a window that is both minimised and maximised stores 1. Normal and
// full screen both store 0.
int WindowStateNumber(const QWidget* form) {
    if (form->isMinimized())
        return 1;
    if (form->isMaximized())
        return 2;
    return 0;
}

// Clears the minimised, maximised and full-screen flags before adding the stored one, so other
// state flags stay. 0 and every number other than 1 and 2 return the window to normal.
void ApplyWindowState(QWidget* form, int number) {
    Qt::WindowStates state =
        form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (number == 1)
        state |= Qt::WindowMinimized;
    else if (number == 2)
        state |= Qt::WindowMaximized;
    form->setWindowState(state);
}

// A form counts as fixed-size when its minimum and maximum sizes are equal, for example both
// 400x300.
bool HasFixedSize(const QWidget* form) {
    return form->minimumSize() == form->maximumSize();
}

} // namespace

TFormBorderStyle FormBorderStyle(const QWidget* Form) {
    if (Form->windowFlags().testFlag(Qt::FramelessWindowHint))
        return bsNone;
    // A frameless flag decides before the window type does. Qt::Window and every type other than
    // Dialog and Tool take the default branch.
    switch (Form->windowType()) {
    case Qt::Dialog:
        return bsDialog;
    case Qt::Tool:
        return HasFixedSize(Form) ? bsToolWindow : bsSizeToolWin;
    default:
        return HasFixedSize(Form) ? bsSingle : bsSizeable;
    }
}

TPosition FormPosition(const QWidget* Form) {
    // Reads a dynamic property named Position. A form without the property gives an invalid
    // QVariant, and so poDesigned.
    const QVariant position = Form->property("Position");
    return position.isValid() ? static_cast<TPosition>(position.toInt()) : poDesigned;
}

TIniFileApp::TIniFileApp(const std::u16string& SectionName, const std::u16string& ForcedName)
    : TIniFileEx(CheckedSectionName(SectionName),
                 ForcedName.empty() ? WrenCore::TAppDataCore::IniFile() : ForcedName) {}

// When ComponentOwner gives null, the default section given at construction is used.
std::u16string TIniFileApp::OwnerSection(const QObject* Comp) const {
    const QObject* owner = ComponentOwner(Comp);
    return owner ? ComponentName(owner) : Section();
}

// The form's own keys are always written first; asFull then adds its components. asNone raises, so
// the call never returns having written nothing.
void TIniFileApp::SaveForm(QWidget* Form, TAutoState AutoState) {
    if (!Form)
        throw EArgumentException(u"TIniFileApp.SaveForm: Form is nil");
    if (AutoState == WrenCore::asNone)
        throw Exception(u"TIniFileApp - SaveForm called when AutoState = asNone");
    WriteComp(Form);
    if (AutoState == WrenCore::asFull)
        WalkComponents(Form, true);
}

void TIniFileApp::LoadForm(QWidget* Form, TAutoState AutoState) {
    if (!Form)
        throw EArgumentException(u"TIniFileApp.LoadForm: Form parameter cannot be nil");
    if (AutoState == WrenCore::asNone)
        throw Exception(u"TIniFileApp - LoadForm called when AutoState = asNone");
    ReadComp(Form);
    if (AutoState == WrenCore::asFull)
        WalkComponents(Form, false);
}

// The lambda's result tells ForEachComponent whether to look inside the component. Unsupported
// components and frames return true, so their children are still visited. A supported control is
// looked into only when HoldsComponents says so.
void TIniFileApp::WalkComponents(QObject* Form, bool Writing) {
    ForEachComponent(Form, [this, Writing](QObject* comp) {
        if (!IsSupported(comp))
            return true;
        // A frame keeps nothing itself; its components are kept under its name.
        if (IsFrame(comp))
            return true;
        if (Writing)
            WriteComp(comp);
        else
            ReadComp(comp);
        return HoldsComponents(comp);
    });
}

// The component's name is its key, so an unnamed one raises. The parent's name is added only for a
// widget that has a parent. Forms go to WriteForm; any other component uses its owner's section
// and its own name.
bool TIniFileApp::WriteComp(QObject* Comp) {
    WREN_ASSERT(AppDataCore, Unit, u"TIniFileApp.WriteComp: AppDataCore is not initialized");
    if (Comp->objectName().isEmpty()) {
        std::u16string message =
            u"TIniFileApp.WriteComp: The control has no name! Class: " + ComponentClassName(Comp);
        const auto* control = qobject_cast<const QWidget*>(Comp);
        if (control && control->parentWidget())
            message += u". Parent: " + ComponentName(control->parentWidget());
        throw Exception(message);
    }
    if (IsForm(Comp)) {
        WriteForm(static_cast<QWidget*>(Comp));
        return true;
    }
    return WriteStandardControl(Comp, OwnerSection(Comp), ComponentName(Comp));
}

// A missing key returns true without touching the control, so on a first run every control keeps
// its design value. Unlike WriteComp, it does not assert AppDataCore.
bool TIniFileApp::ReadComp(QObject* Comp) {
    if (Comp->objectName().isEmpty())
        throw Exception(u"TIniFileApp.ReadComp: The control has no name! Class: " +
                        ComponentClassName(Comp));
    if (IsForm(Comp)) {
        ReadForm(static_cast<QWidget*>(Comp));
        return true;
    }
    const std::u16string section = OwnerSection(Comp);
    const std::u16string key = ComponentName(Comp);
    if (!ValueExists(section, key))
        return true;
    return ReadStandardControl(Comp, section, key);
}

// Only the main form stores the font and the last used folder; other forms store just their window
// keys.
void TIniFileApp::WriteForm(QWidget* Form) {
    WriteCtrlPos(Form);
    if (Form == ApplicationMainForm()) {
        const TFont font = TFont::Of(Form);
        Write(u"MainFormFont", &font);
        WriteString(ComponentName(Form), u"LastUsedFolder", AppDataCore->LastUsedFolder());
    }
}

// The bsDialog warning is only shown in a message box, and loading goes on.
void TIniFileApp::ReadForm(QWidget* Form) {
    if (HasMainMenu(Form) && FormBorderStyle(Form) == bsDialog)
        ShowMsgBox(ComponentName(Form) +
                       u"\r\nThe main menu will not appear because the form is set to bsDialog!",
                   u"", MB_OK);
    ReadCtrlPos(Form);
    if (Form == ApplicationMainForm()) {
        TFont font = TFont::Of(Form);
        if (Read(u"MainFormFont", &font))
            font.AssignTo(Form);
        // Loading tolerates a missing AppDataCore and then skips the folder.
        if (AppDataCore)
            AppDataCore->SetLastUsedFolder(ReadString(ComponentName(Form), u"LastUsedFolder", u""));
    }
}

// A child control stores its position relative to its parent, and its size, under dotted keys in
// its owner's section.
void TIniFileApp::WriteCtrlPos(QWidget* Ctrl) {
    WREN_ASSERT(Ctrl, Unit, u"TIniFileApp.WriteCtrlPos: Ctrl is nil");
    const std::u16string name = ComponentName(Ctrl);
    if (!IsForm(Ctrl)) {
        const std::u16string section = OwnerSection(Ctrl);
        WriteInteger(section, name + u".Top", Ctrl->y());
        WriteInteger(section, name + u".Left", Ctrl->x());
        WriteInteger(section, name + u".Width", Ctrl->width());
        WriteInteger(section, name + u".Height", Ctrl->height());
        return;
    }
    QRect bounds(Ctrl->pos(), Ctrl->size());
    // Saving takes the form out of the maximised state. WindowStateNumber then reads the new
    // state, so a form maximised at save time stores 0.
    if (Ctrl->isMaximized()) {
        // The bounds to keep are those the window returns to; the frame offset turns the
        // client rectangle Qt remembers into a window position.
        const QRect normal = Ctrl->normalGeometry();
        // Computed before the state changes. Example: pos (100, 80) with geometry top-left (108,
        // 110) gives an offset of (8, 30). A normal rectangle at (208, 230) is then stored as Left
        // 200, Top 200.
        const QPoint frameOffset = Ctrl->geometry().topLeft() - Ctrl->pos();
        Ctrl->setWindowState(Ctrl->windowState() & ~Qt::WindowMaximized);
        // An invalid normalGeometry falls back to the position and size the window has after
        // leaving the maximised state.
        bounds = normal.isValid() ? QRect(normal.topLeft() - frameOffset, normal.size())
                                  : QRect(Ctrl->pos(), Ctrl->size());
    }
    WriteInteger(name, u"WindowState", WindowStateNumber(Ctrl));
    WriteInteger(name, u"Top", bounds.y());
    WriteInteger(name, u"Left", bounds.x());
    WriteInteger(name, u"Width", bounds.width());
    WriteInteger(name, u"Height", bounds.height());
}

void TIniFileApp::ReadCtrlPos(QWidget* Ctrl) {
    WREN_ASSERT(Ctrl, Unit, u"TIniFileApp.ReadCtrlPos: Ctrl is nil");
    const std::u16string name = ComponentName(Ctrl);
    if (!IsForm(Ctrl)) {
        const std::u16string section = OwnerSection(Ctrl);
        // Position has no range. Width and height are bounded to 0 and up, so a negative stored
        // size is reported and the current size is kept.
        const int top = ReadInteger(section, name + u".Top", Ctrl->y());
        const int left = ReadInteger(section, name + u".Left", Ctrl->x());
        constexpr int Largest = std::numeric_limits<int>::max();
        const int width = ReadInteger(section, name + u".Width", Ctrl->width(), 0, Largest);
        const int height = ReadInteger(section, name + u".Height", Ctrl->height(), 0, Largest);
        Ctrl->move(left, top);
        Ctrl->resize(width, height);
        return;
    }
    const TFormBorderStyle style = FormBorderStyle(Ctrl);
    // Fixed-size styles keep their design size; only sizeable styles take the stored Width and
    // Height.
    const bool fixedSize = style == bsNone || style == bsDialog || style == bsToolWindow;
    // Without stored coordinates the form is centred on the primary screen at its design size.
    // The primary screen need not start at (0, 0): beside or below another one it does not.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    // Example: a 1920x1080 primary screen at (1920, 0) and an 800x600 form give Left 1920 + (1920
    // - 800) / 2 = 2480 and Top (1080 - 600) / 2 = 240. Without a primary screen the current
    // position stays.
    const int top =
        ValueExists(name, u"Top")
            ? ReadInteger(name, u"Top", Ctrl->y())
            : (screen ? screenRect.top() + (screenRect.height() - Ctrl->height()) / 2 : Ctrl->y());
    const int left =
        ValueExists(name, u"Left")
            ? ReadInteger(name, u"Left", Ctrl->x())
            : (screen ? screenRect.left() + (screenRect.width() - Ctrl->width()) / 2 : Ctrl->x());
    Ctrl->move(left, top);
    if (!fixedSize && ValueExists(name, u"Width")) {
        // A size of zero or less would make the window vanish: a damaged value.
        constexpr int Largest = std::numeric_limits<int>::max();
        const int width = ReadInteger(name, u"Width", Ctrl->width(), 1, Largest);
        const int height = ReadInteger(name, u"Height", Ctrl->height(), 1, Largest);
        Ctrl->resize(width, height);
    }
    // Checked after moving and resizing, so when it raises the form has already been placed.
    if (ShowPositionWarn && FormPosition(Ctrl) != poDesigned)
        throw Exception(u"Form.Position is not 'poDesigned' for form " + name + u"!");
    // Applied last, so the stored normal bounds are set before the window is minimised or
    // maximised over them.
    if (ValueExists(name, u"WindowState"))
        ApplyWindowState(Ctrl, ReadInteger(name, u"WindowState", WindowStateNumber(Ctrl), 0, 2));
}

// Only the first pane's size is stored; a splitter with fewer than two panes has no offset to
// keep.
void TIniFileApp::WriteSplitter(QObject* Comp) {
    auto* splitter = qobject_cast<QSplitter*>(Comp);
    WREN_ASSERT(splitter, Unit, u"TIniFileApp.WriteSplitter: Comp is not a TSplitter");
    if (splitter->count() < 2)
        return;
    WriteInteger(OwnerSection(Comp), ComponentName(Comp), splitter->sizes().front());
}

void TIniFileApp::ReadSplitter(QObject* Comp) {
    auto* splitter = qobject_cast<QSplitter*>(Comp);
    WREN_ASSERT(splitter, Unit, u"TIniFileApp.ReadSplitter: Comp is not a TSplitter");
    if (splitter->count() < 2)
        return;
    QList<int> sizes = splitter->sizes();
    const int offset = ReadInteger(OwnerSection(Comp), ComponentName(Comp), sizes[0], 0,
                                   std::numeric_limits<int>::max());
    // The pane after the splitter gives or takes the difference, as it would when dragged.
    const long long second = static_cast<long long>(sizes[1]) + sizes[0] - offset;
    sizes[0] = offset;
    sizes[1] = static_cast<int>(std::max(1LL, second));
    splitter->setSizes(sizes);
}

void TIniFileApp::WriteGroup(QWidget* WinCtrl) {
    if (!WinCtrl)
        throw EArgumentException(u"TIniFileApp.WriteGroup: WinCtrl parameter cannot be nil");
    // Direct children only, skipping internal objects and frames. An unnamed supported child still
    // raises from WriteComp.
    for (QObject* child : WinCtrl->children())
        if (!IsInternalObject(child) && !IsFrame(child) && IsSupported(child))
            WriteComp(child);
}

void TIniFileApp::ReadGroup(QWidget* WinCtrl) {
    if (!WinCtrl)
        throw EArgumentException(u"TIniFileApp.ReadGroup: WinCtrl parameter cannot be nil");
    // Iterates GuardedChildren and checks each entry for null before use, since ReadComp runs the
    // controls' change handlers while the loop is on.
    for (QObject* child : GuardedChildren(WinCtrl))
        if (child && !IsInternalObject(child) && !IsFrame(child) && IsSupported(child))
            ReadComp(child);
}

void TIniFileApp::Write(const std::u16string& Ident, const TFont* Font) {
    if (Ident.empty())
        throw EArgumentException(u"TIniFileApp.Write(Font): Ident parameter cannot be empty");
    if (!Font)
        throw EArgumentException(u"TIniFileApp.Write(Font): Font parameter cannot be nil");
    // Writes an empty value under Ident itself before the parts. Read tests only Ident + "Name",
    // so this empty value does not decide whether a font is found.
    Write(Ident, u"");
    Write(Ident + u"Name", Font->Font.family().toStdU16String());
    Write(Ident + u"CharSet", Font->CharSet);
    Write(Ident + u"Color", static_cast<int>(Font->Color));
    Write(Ident + u"Size", Font->Size());
    Write(Ident + u"Style", Font->StyleMask());
}

bool TIniFileApp::Read(const std::u16string& Ident, TFont* Font) {
    if (Ident.empty())
        throw EArgumentException(u"TIniFileApp.Read(Font): Ident parameter cannot be empty");
    if (!Font)
        throw EArgumentException(u"TIniFileApp.Read(Font): Font parameter cannot be nil");
    if (!ValueExists(Ident + u"Name"))
        return false;
    // With Ident "MainFormFont" the keys are MainFormFontName, MainFormFontCharSet and so on. Each
    // part falls back to the font's present value, except Name, which falls back to Arial.
    Font->Font.setFamily(QString::fromStdU16String(Read(Ident + u"Name", u"Arial")));
    Font->CharSet = Read(Ident + u"CharSet", Font->CharSet, 0, 255);
    Font->Color = Read(Ident + u"Color", static_cast<int>(Font->Color));
    // A size below one point would leave the font as it was without a word; styles are four bits.
    Font->SetSize(Read(Ident + u"Size", Font->Size(), 1, MaxFontSize));
    Font->SetStyleMask(Read(Ident + u"Style", Font->StyleMask(), 0, 15));
    return true;
}

void TIniFileApp::WriteColor(const std::u16string& Ident, TColor Value) {
    if (Ident.empty())
        throw EArgumentException(u"TIniFileApp.WriteColor: Ident parameter cannot be empty");
    Write(Ident, ColorToString(Value));
}

TColor TIniFileApp::ReadColor(const std::u16string& Ident, TColor Default) {
    if (Ident.empty())
        throw EArgumentException(u"TIniFileApp.ReadColor: Ident parameter cannot be empty");
    // A missing key reads ColorToString(Default) and converts back to Default. Text that
    // StringToColor rejects is reported against the default section, and Default is returned.
    const std::u16string text = Read(Ident, ColorToString(Default));
    if (const std::optional<TColor> color = StringToColor(text))
        return *color;
    ReportBadValue(Section(), Ident, text, u"not a colour");
    return Default;
}

std::u16string TIniFileApp::AsString() {
    // Static, so it always reads the application's INI file, never a ForcedName given to an
    // instance. A missing file raises EFileError with the path.
    const std::u16string fileName = WrenCore::TAppDataCore::IniFile();
    if (!FileExists(fileName))
        throw WrenCore::EFileError(u"TIniFileApp.AsString: INI file does not exist: " + fileName);
    return WrenCore::StringFromFile(fileName);
}

} // namespace WrenVcl
