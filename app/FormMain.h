// TMainForm: the program's only main window. It captures every text copied to the clipboard
// while monitoring is on and appends it as a line to the pad of the selected category; the line
// is appended to the category's file at once.
//
// Its controls are public fields named as their object names, which are the names the settings
// file and the translations know them by. The window follows the form base's life cycle:
// created (FormCreate) -> control states restored from the settings file -> shown ->
// FormPostInitialize (categories, separator, hot key, clipboard listener, automatic start of
// monitoring; a step that fails is reported and the others still run) -> running ->
// FormPreRelease (pad and separator saved, listener and hot key removed) -> control states saved
// -> destroyed.
//
// A pad that its category file will not take at exit is never lost: the first failed close
// leaves the window open (monitoring shown stopped) and the next close tries again; when that
// fails too, or the close comes from logging out or a termination signal, the pad goes to a
// recovery file in the settings folder, which the log and the next start name.
#pragma once

#include "Platform.ClipboardSnapshot.h"
#include "Platform.ProgramIdentity.h"
#include "WrenCore.CapturePipeline.h"
#include "WrenCore.CaptureWindow.h"
#include "WrenCore.PadFile.h"
#include "WrenVcl.Visual.AppDataForm.h"
#include "WrenVcl.Visual.HotKey.h"

#include <QMainWindow>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WrenPlatform {
struct RHotKeyReach;
}

class QAction;
class QFileSystemWatcher;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace WrenVcl {
class TClipboardListener;
class TInternetLabel;
class TMemoFindBar;
class TTesselCheckBox;
class TTesselMemo;
class TTesselPathEdit;
class TTesselRadioButton;
} // namespace WrenVcl

namespace WrenPlatform {
class IClipboard;
}

namespace Snipcase {

class TCategoryButton;
class TCoolTrayIcon;
class THintSystem;
class TKITScanner;
class TRecallPopup;

// What the pad shows on the first run, until monitoring starts.
inline constexpr std::u16string_view WelcomeText =
    u"Welcome to Snipcase!\r\nPress \"Monitor clipboard\" to start collecting text.";

class TMainForm : public WrenVcl::TWrenForm, public WrenCore::ICaptureWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- Capture (the pipeline over this window) ---
    void ColectClipboardData(std::u16string_view NewEntry);
    std::int32_t TotalCollectedItems() const { return FCapture.TotalCollectedItems(); }

    // --- Categories and pad files ---
    std::u16string CategoriesFolder() const;
    std::u16string CategoriesListFile() const;
    // The separator file in the application data folder.
    static std::u16string SeparatorFile();
    TCategoryButton* GetPressedButton() const;
    // The file of the pressed category button; fails its assertion "No category selected!".
    std::u16string CurrentCategoryFile() const;
    void SelectCategory(TCategoryButton* Button);
    // The category buttons, top to bottom.
    std::vector<TCategoryButton*> CategoryButtons() const;
    // True when the pad holds edits of its own since it was last loaded or saved: anything but
    // captures added at its end (typing, sorting, clearing, a dropped file).
    bool PadHasOwnEdits() const;
    // The conflict file last written: the pad as it was when its category's file was changed by
    // another program while the pad held edits of its own. Empty when there was none. Saves never
    // go to it; the category's file stays the pad's file.
    const std::u16string& ConflictFile() const { return FConflictFile; }
    // The category folder changed on disk (a sync engine or another program wrote in it), and
    // the changes have settled: a list changed elsewhere updates the buttons, and the pad follows
    // its category's file.
    void OnCategoryFolderChanged();
    // How long after the first change of a burst the program looks at the folder, so that a
    // burst of writes gives few reloads; later changes do not postpone the look.
    static constexpr int CategoryFolderSettleMs = 200;
    // Merges every conflict copy a sync tool left in the categories folder into the file it was
    // made of (category files, the backup, the list) and removes it; lines merged into the
    // selected category's file are added at the pad's end. Said in the status line and the log.
    void MergeSyncConflictCopies();

    // --- Monitoring ---
    bool Monitoring() const;
    void StartMonitoring();
    void StopMonitoring();
    void RegisterMonitorHotKey();
    void UnregisterMonitorHotKey();
    // The desktop granted or refused the hot key after its registration (the desktop portal).
    void HotKeyReachChanged(const WrenPlatform::RHotKeyReach& Reach);
    std::uint32_t HotMonitorID() const { return FHotMonitorID; }
    // The second global key: it opens the recall popup (so does --recall).
    void RegisterRecallHotKey();
    void UnregisterRecallHotKey();
    std::uint32_t HotRecallID() const { return FHotRecallID; }
    // Opens the recall popup over whatever window has the focus. ActivationToken: what the
    // desktop gave with the key press for the popup to take the focus (Wayland), if anything.
    void ShowRecall(const std::string& ActivationToken = {});
    // The recall popup, once it has been opened; null before.
    TRecallPopup* RecallPopup() const { return FRecallPopup.get(); }
    // Puts Text on the clipboard as the program's own copy: the clipboard change it makes is
    // neither captured nor warned of (the backup still gets it). False when the clipboard is busy.
    bool CopyAsOwnText(const std::u16string& Text);
    // True when Program is one that "Ignore copies from:" names; the log then says which program
    // was left out (never what it copied).
    bool IgnoresCopyFrom(const WrenPlatform::RProgramIdentity& Program);

    // --- Life cycle ---
    void FormPostInitialize() override;
    void FormPreRelease() override;
    void UpdateMainCaption();
    // What the session manager's request for the program's data does, at a checkpoint as at
    // logout: the pad, the separator and the settings are saved, and nothing else changes
    // (monitoring, the listener and the hot key stay; the exit save still runs at the end).
    void SaveForSessionCheckpoint();
    // Closes the window as logging out or a termination signal does: a pad that cannot be saved
    // goes to a recovery file at once, since nobody is there to close the window a second time.
    void CloseForSessionEnd();

    // --- Window options ---
    // Opacity as the platform's alpha blending: on exactly below 255, with this value (whoever
    // set the window's opacity).
    bool AlphaBlend() const;
    int AlphaBlendValue() const;
    void SetAlphaBlend(bool Value, int BlendValue);
    std::u16string StatusText() const;

    // --- Handlers (bound to the controls' events; callable with no sender) ---
    void btnApplyCategClick(QObject* Sender);
    void OnSelectCategory(QObject* Sender);
    void actSaveExecute(QObject* Sender);
    void actSaveAsExecute(QObject* Sender);
    void actSortLinesExecute(QObject* Sender);
    void actClearTextExecute(QObject* Sender);
    void actToggleMonitorExecute(QObject* Sender);
    void mmoCategoriesChange(QObject* Sender);
    void grpAutoClick(QObject* Sender);
    void hotMonitorChange(QObject* Sender);
    void hotRecallChange(QObject* Sender);
    void chkAutoMonitorClick(QObject* Sender);
    void DisableLineDuplicates(QObject* Sender);
    void spnOpacityChange(QObject* Sender);
    void spnHideHintChange(QObject* Sender);
    void ApplicationEventsHint(const QString& Hint);
    void ApplicationEventsMinimize(QObject* Sender);
    void TrayIconClick(QObject* Sender);
    void mnuExitClick(QObject* Sender);
    void mnuClearClipboardClick(QObject* Sender);
    void mnuManualClick(QObject* Sender);
    void mnuCompanyPageClick(QObject* Sender);
    void mnuProgramPageClick(QObject* Sender);
    void mnuShowLogClick(QObject* Sender);
    void mnuKeptFilesClick(QObject* Sender);
    void btnCrashTestClick(QObject* Sender);
    void chkAutoStartUpClick(QObject* Sender);
    void btnDesktopShortcutClick(QObject* Sender);
    void chkTrimClick(QObject* Sender);
    void mnuShowClick(QObject* Sender);
    void mnuTrayMonitorClick(QObject* Sender);
    void mnuCopyClick(QObject* Sender);
    void mnuClearClick(QObject* Sender);

    // --- Controls ---
    // The window: its tabs and the status bar.
    QTabWidget* PageControl;
    QWidget* tabMain;
    QWidget* tabCategories;
    QWidget* tabSettings;
    QWidget* tabAbout;
    QStatusBar* StatBar;

    // Main tab: the command buttons, the category buttons and the pad.
    QSplitter* SplitterLeft;
    QFrame* pnlLeft;
    QFrame* Panel2;
    QPushButton* btnMonitor;
    QPushButton* ButtonCLEAR;
    QPushButton* btnSave;
    QPushButton* btnSaveAs;
    QPushButton* btnSort;
    QScrollArea* scrlCategories;
    QGroupBox* grpAuto;
    WrenVcl::TTesselMemo* mmoTestBT;
    QGroupBox* grpPad;
    // The pad's find bar, above it (Ctrl+F).
    WrenVcl::TMemoFindBar* pnlFind;
    WrenVcl::TTesselMemo* mmoClipboard;

    // Categories tab: the list of categories.
    QLabel* Label2;
    QGroupBox* grpAutoList;
    WrenVcl::TTesselMemo* mmoCategories;
    QPushButton* btnApplyCateg;

    // Settings tab, by group box: Clipboard, duplicate text, System, Separator, Help, backup.
    QFrame* pnlSettings;
    QGroupBox* grpClipboard;
    WrenVcl::TTesselCheckBox* chkAutoMonitor;
    WrenVcl::TTesselCheckBox* chkMonitorWarn;
    WrenVcl::TTesselCheckBox* chkTrim;
    WrenVcl::TTesselCheckBox* chkDate;
    WrenVcl::TTesselCheckBox* chkClearClpbrd;
    WrenVcl::TTesselCheckBox* chkClearOnStart;
    QLabel* lblIgnoreCopiesFrom;
    QLineEdit* edtIgnoreCopiesFrom;
    QLabel* lblHotKey;
    WrenVcl::THotKey* hotMonitor;
    // Shown while the desktop gives the program no global key (Wayland without the portal's
    // global shortcuts, or a portal that refused them).
    QLabel* lblHotKeyWayland;
    QLabel* lblHotKeyRecall;
    WrenVcl::THotKey* hotRecall;
    QGroupBox* grpDuplicate;
    WrenVcl::TTesselCheckBox* chkWeakDupe;
    QLabel* lblDuplicate;
    WrenVcl::TTesselCheckBox* chkNoDuplicate;
    WrenVcl::TTesselCheckBox* chkDuplicateBip;
    QGroupBox* grpSystem;
    QPushButton* btnDesktopShortcut;
    WrenVcl::TTesselCheckBox* chkAutoStartUp;
    WrenVcl::TTesselCheckBox* chkTrayIcon;
    QLabel* lblOpacity;
    QSpinBox* spnOpacity;
    QGroupBox* grpSeparator;
    WrenVcl::TTesselMemo* mmoSeparator;
    QGroupBox* grpHelp;
    WrenVcl::TTesselRadioButton* radHintsOff;
    WrenVcl::TTesselRadioButton* radHintsTooltips;
    WrenVcl::TTesselRadioButton* radHintsStatBar;
    QLabel* lblHintHide;
    QSpinBox* spnHideHint;
    QGroupBox* grpBackup;
    WrenVcl::TTesselCheckBox* chkBackup;
    WrenVcl::TTesselPathEdit* PathBackup;

    // About tab.
    QLabel* lblDescript;
    QFrame* pnlAbout;
    QLabel* imgAbout;
    WrenVcl::TInternetLabel* inetHome;
    QLabel* lblVersion;
    QPushButton* btnCrashTest;

    // The main menu.
    QMenu* mnuFile;
    QAction* mnuExit2;
    QMenu* mnuCollectedtext;
    QAction* mnuSave;
    QAction* mnuSaveAs;
    QAction* mnuClrMemo;
    QAction* mnuSortLines;
    QMenu* mnuOp;
    QAction* mnuMonitor;
    QAction* mnuClearClipboard;
    QMenu* mnuHelp;
    QAction* mnuProgramPage;
    QAction* mnuCompanyPage;
    QAction* mnuManual;
    // The log window, and the files kept instead of saved (KeptFiles.h).
    QAction* mnuShowLog;
    QAction* mnuKeptFiles;

    // The actions that buttons, menu items and shortcuts share.
    QAction* actToggleMonitor;
    QAction* actSaveAs;
    QAction* actSave;
    QAction* actClearText;
    QAction* actSortLines;

    // The tray icon with its menu, the hint system and the monitoring light.
    TCoolTrayIcon* TrayIcon;
    // The tray icon's menu (right click). Show and Monitor stand for the window's state of the
    // moment, so they are not kept in the settings file.
    QMenu* TrayMenu;
    QAction* mnuShow;
    QAction* mnuTrayMonitor;
    QAction* mnuCopy;
    QAction* mnuClear;
    QAction* mnuExit;
    THintSystem* ApplicationEvents;
    TKITScanner* Scanner = nullptr;

protected:
    // --- The pipeline's view of the window ---
    // The check boxes of the Settings tab and the separator, as they are at this capture.
    WrenCore::RCaptureOptions CaptureOptions() const override;
    const WrenCore::TPadText& PadModel() const override;
    void PadAddLine(std::u16string_view line) override;
    void SetStatusText(std::u16string_view text) override;
    void ErrorBeep() override;
    void EmptyClipboard() override;
    // The pipeline's save hook: only checks that a category is selected (a capture without one
    // stays in the pad and is reported) and calls the action's handler actSaveExecute(this).
    void actSaveExecute() override;

    void FormCreate(QObject* Sender);
    void FormClose(WrenVcl::TCloseAction& Action) override;
    void FormDestroy() override;
    void WMDropFiles(const std::vector<std::u16string>& Files) override;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Building the window, one part each.
    void CreateActions();
    void CreateMenu();
    void CreateMainTab();
    void CreateCategoriesTab();
    void CreateSettingsTab();
    // The Settings tab's group boxes, one each.
    QGroupBox* CreateClipboardBox();
    QGroupBox* CreateDuplicateBox();
    QGroupBox* CreateSystemBox();
    QGroupBox* CreateSeparatorBox();
    QGroupBox* CreateHelpBox();
    QGroupBox* CreateBackupBox();
    void CreateAboutTab();
    void CreateTrayIcon();
    void CreateTrayMenu();
    void UpdateTrayMenu();
    // Whether clearing the pad from the tray asks first.
    bool PadClearNeedsConfirmation() const;
    // True when Text is the pad's own copy that the tray menu just put on the clipboard; the
    // mark is used up by the first clipboard change after the copy, whatever it holds.
    bool TakePadCopyMark(const std::u16string& Text);
    void ConnectHandlers();
    void LayOutHiddenTabs();

    // The deferred clipboard change: takes the snapshots that wait (or, from a clipboard without
    // a reader of its own, reads it now) and handles them.
    void WMClipboardDeferred();
    // The clipboard found when monitoring started, read by the clipboard's reader in its place
    // among the copies: captured while monitoring is still on, never backed up.
    void HandleStartSnapshot(const WrenPlatform::RClipboardSnapshot& Snapshot);
    // Captures or warns for each snapshot in order, then saves the pad once and appends the
    // batch's texts to the backup once.
    void HandleSnapshots(const std::vector<WrenPlatform::RClipboardSnapshot>& Snapshots);
    // The text a snapshot brings to capture; nothing for a snapshot without text, a secret, a
    // copy of an ignored program, a failed or missed read and a hand-over (each logged as the
    // case may be).
    std::optional<std::u16string> SnapshotText(const WrenPlatform::RClipboardSnapshot& Snapshot);
    // How a clipboard read ended: with a text to use, with a text its owner marks as secret or
    // that comes from a program the user chose to ignore, or without any text because the
    // clipboard did not answer or could not be read.
    enum class TClipboardRead { Text, Secret, Ignored, Failed };
    // The current clipboard text, unless its owner marks it as secret or is an ignored program.
    // A read that fails is logged as a warning.
    TClipboardRead ReadUnmarkedClipboardText(std::u16string& Text);
    // True when the clipboard's owner is a program of "Ignore copies from:" (said in the log);
    // the owner is not looked up while the list names none.
    bool ClipboardOwnerIsIgnored(WrenPlatform::IClipboard& Clipboard);
    void PlaceCategoryButtons();
    void DeleteCategoryButtons();
    void SetPressedButton(TCategoryButton* Button);
    // True when the pad is empty or holds only the header of the selected category's new file.
    bool PadHoldsNoCaptures() const;
    // Puts the file of the selected category into the pad (a missing file leaves the pad's text)
    // and starts its record for the save path.
    void LoadPad(const std::u16string& FileName);
    // The file changed on disk since the pad was loaded or saved, and the pad holds only captures
    // added since: the file is read again and those captures added to it.
    void ReloadPadWithCaptures();
    // The file changed on disk while the pad holds edits of its own: the file is left alone and the
    // pad goes to a conflict file beside it, once.
    void SavePadToConflictFile();
    // Puts a text of the program's own into the pad (the greeting, or the empty pad that replaces
    // it): not an edit of the user's. A file changed on disk meanwhile is loaded instead.
    void PutProgramTextInPad(std::u16string_view Text);
    // Watches the categories folder, and the selected category's file for changes made in place.
    void WatchCategoryFolder();
    void WatchPadFile();
    // While a change of the folder is signalled and still settling, brings the pad up to date
    // with its file now; the rest of the look waits for the settle.
    void FollowCategoryFolderNow();
    // A Categories.list changed elsewhere: the buttons follow it; the pad, the selection and the
    // file stay as they are.
    void FollowCategoriesListOnDisk();
    // The selected category's file changed elsewhere: the pad shows it.
    void FollowPadFileOnDisk();
    // Adds text another program added at the end of the pad's file to the end of the pad, as it
    // is; false when the pad's end does not allow that (the pad is then reloaded).
    bool AddToPadFromElsewhere(std::u16string_view Added);
    // Remembers the bytes of Categories.list as this program last read or wrote them.
    void RememberCategoriesList();
    // The button of the category file FileName; nullptr when none has it.
    TCategoryButton* CategoryButtonOfFile(std::u16string_view FileName) const;
    // Creates and places a button for a category file; returns it.
    TCategoryButton* AddCategoryButton(const std::u16string& FileName, int Top);
    // Adds lines that came from elsewhere at the pad's end (not edits of its own).
    void AddMergedTextToPad(std::u16string_view Text);
    // Runs one step of the start-up; an error it raises is kept for the report at its end.
    void StartUpStep(const std::function<void()>& Step);
    // The start-up's part of the categories: the list file, Apply, the first category.
    void LoadCategoriesAtStartUp();
    void LoadSeparatorFile();
    void SaveSeparatorFile();
    // A capture with no category to save to: said once in a box, then in the status line.
    void ReportNoCategory();
    // The exit save failed (SaveError): the pad goes to a recovery file.
    void KeepPadInRecoveryFile(std::exception_ptr SaveError);
    // Captures kept in the pad while there was no category go to a recovery file.
    void KeepUnsavedCaptures();
    // Names the recovery file an earlier run left, if any.
    void ReportRecoveredPad();
    // What the Help items open: the product's address, or an error when there is none.
    void OpenProductHomePage();

    WrenCore::TCapturePipeline FCapture{*this};
    WrenCore::TPadFile FPadFile;
    std::u16string FConflictFile;
    QFileSystemWatcher* FFolderWatcher = nullptr;
    QTimer* FFolderSettle = nullptr;
    // Categories.list as this program last read or wrote it; another content is a change made
    // elsewhere.
    std::optional<std::string> FListBytes;
    // The list shown at start-up was read from its file, or made from the category files a sync
    // engine had put in the folder: the start-up's Apply leaves the file as it is.
    bool FListFromDisk = false;
    // The start-up has just merged the sync tools' conflict copies: its Apply and first selection
    // need not look for them again.
    bool FCopiesJustMerged = false;
    // Lines the pipeline added since the pad was last loaded or saved.
    std::vector<std::u16string> FUnsavedCaptures;
    std::unique_ptr<WrenVcl::TClipboardListener> FClipboardListener;
    std::uint32_t FHotMonitorID = 0;
    bool FHotKeyRegistered = false;
    std::uint32_t FHotRecallID = 0;
    bool FRecallKeyRegistered = false;
    // Not a child of the window: the settings walk must not keep the popup's controls.
    std::unique_ptr<TRecallPopup> FRecallPopup;
    // Owns the tray menu items that are not kept in the settings file: outside the window's
    // object tree, the settings walk does not see them.
    std::unique_ptr<QObject> FUnkeptTrayItems;
    std::optional<std::u16string> FPadCopy;
    // While a batch of snapshots is handled: the pad holds captures whose save comes at the
    // batch's end, and a change of the file on disk waits for it.
    bool FBatchRunning = false;
    bool INISaved = false;
    // The list file could not be read at start-up: until the user applies a list, it is left
    // as it is on disk.
    bool FKeepDamagedList = false;
    bool FNoCategoryReported = false;
    bool FSessionEnding = false;
    int FExitSaveFailures = 0;
    std::vector<std::exception_ptr> FStartUpErrors;
};

} // namespace Snipcase
