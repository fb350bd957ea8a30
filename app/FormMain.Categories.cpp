// Categories and pad files: the list of categories, its buttons, the selection, and the pad's
// file actions.
#include "FormMain.h"
#include "CategoriesList.h"
#include "CategoryButton.h"
#include "CategoryFolder.h"
#include "EventGuard.h"
#include "FileKind.h"
#include "QtText.h"
#include "WrenCore.AppData.h"
#include "WrenCore.Errors.h"
#include "WrenCore.IO.h"
#include "WrenCore.PrivateFile.h"
#include "WrenCore.TextFile.h"
#include "WrenVcl.Common.Dialogs.h"
#include "WrenVcl.Common.IO.h"
#include "WrenVcl.Visual.Memo.h"

#include <QGroupBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace Snipcase {

using WrenCore::TAppDataCore;

namespace {

constexpr int FirstButtonTop = 25;
constexpr int ButtonHeight = 22;

// The categories folder holds clipboard text: made for the owner alone when it is missing. A
// folder that cannot be made is reported by ForceDirectoriesMsg, which tries again.
bool MakeCategoriesFolder(const std::u16string& folder) {
    try {
        WrenCore::ForcePrivateDirectories(folder);
    } catch (const WrenCore::Exception&) {
    }
    return WrenVcl::ForceDirectoriesMsg(folder);
}

// What Apply writes into the file of a category that has none.
std::u16string NewCategoryHeader(std::u16string_view name) {
    return u"[" + std::u16string(name) + u"]\r\n";
}

// The caption as a button shows it: an ampersand is a character, not an access key.
QString ButtonText(std::u16string_view caption) {
    return Q(caption).replace(QStringLiteral("&"), QStringLiteral("&&"));
}

} // namespace

std::u16string TMainForm::CategoriesFolder() const {
    return WrenCore::DocumentsFolder() + TAppDataCore::AppName() + WrenCore::PathDelim;
}

std::u16string TMainForm::CategoriesListFile() const {
    return CategoriesFolder() + u"Categories.list";
}

std::u16string TMainForm::SeparatorFile() {
    return TAppDataCore::AppDataFolder(false) + u"Separator.data";
}

std::vector<TCategoryButton*> TMainForm::CategoryButtons() const {
    std::vector<TCategoryButton*> buttons;
    for (QObject* child : grpAuto->children())
        if (auto* button = qobject_cast<TCategoryButton*>(child))
            buttons.push_back(button);
    return buttons;
}

TCategoryButton* TMainForm::GetPressedButton() const {
    const std::vector<TCategoryButton*> buttons = CategoryButtons();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if ((*it)->isChecked())
            return *it;
    return nullptr;
}

std::u16string TMainForm::CurrentCategoryFile() const {
    const TCategoryButton* button = GetPressedButton();
    WREN_ASSERT(button != nullptr, "FormMain", u"No category selected!");
    return button->FileName();
}

TCategoryButton* TMainForm::CategoryButtonOfFile(std::u16string_view FileName) const {
    for (TCategoryButton* button : CategoryButtons())
        if (!FileName.empty() && button->FileName() == FileName)
            return button;
    return nullptr;
}

void TMainForm::SetPressedButton(TCategoryButton* Button) {
    for (TCategoryButton* button : CategoryButtons())
        button->setChecked(button == Button);
}

void TMainForm::SelectCategory(TCategoryButton* Button) {
    const std::u16string fileName = Button->FileName();
    if (PathTaken(fileName) && !IsRegularFile(fileName)) {
        // The pad still holds the category it was loaded from: that one stays selected, so that
        // the next capture and the exit save go where the pad belongs.
        SetPressedButton(CategoryButtonOfFile(FPadFile.FileName()));
        throw WrenCore::Exception(u"Cannot load the category: " + fileName +
                                  u" is not a regular file.");
    }
    SetPressedButton(Button);
    if (FNoCategoryReported) {
        // Captures made while there was no category are nowhere on disk, and loading the
        // category would drop them from the pad: they are kept in a file of their own first.
        FNoCategoryReported = false;
        KeepUnsavedCaptures();
    }
    LoadPad(fileName);
    mmoClipboard->ScrollAtEnd();
    if (!FCopiesJustMerged)
        MergeSyncConflictCopies();
}

void TMainForm::ReportNoCategory() {
    const std::u16string message = u"No category selected!";
    SetStatusText(message);
    if (FNoCategoryReported)
        return;
    FNoCategoryReported = true;
    WrenVcl::ShowErrorBox(message);
}

void TMainForm::LoadCategoriesAtStartUp() {
    // A categories folder that cannot be made is reported here; Apply could only say it again.
    bool folderReady = false;
    StartUpStep([&] { folderReady = MakeCategoriesFolder(CategoriesFolder()); });
    if (!folderReady)
        return;
    // Before the list and the first category are read, so that both show what was merged.
    StartUpStep([this] { MergeSyncConflictCopies(); });
    // Apply and the first selection below would look for the same copies again.
    FCopiesJustMerged = true;
    const std::u16string listFile = CategoriesListFile();
    if (PathTaken(listFile))
        StartUpStep([&] {
            // Whatever is wrong with the list, it stays as it is on disk, for the user to mend:
            // the categories of the window's design stand in for it until the user applies one.
            FKeepDamagedList = true;
            if (!IsRegularFile(listFile))
                throw WrenCore::Exception(u"Cannot read the list of categories: " + listFile +
                                          u" is not a regular file.");
            LoadCategoriesList(*mmoCategories, listFile);
            RememberCategoriesList();
            FKeepDamagedList = false;
            FListFromDisk = true;
        });
    else
        StartUpStep([&] {
            // A folder a sync engine filled before the list arrived: its categories are the ones
            // to show, and nothing is written beside them.
            const std::vector<std::u16string> names = CategoryNamesInFolder(CategoriesFolder());
            if (names.empty())
                return;
            std::u16string list;
            for (const std::u16string& name : names)
                list += name + u"\r\n";
            mmoCategories->SetText(list);
            FListFromDisk = true;
        });
    StartUpStep([this] { btnApplyCategClick(nullptr); });
    StartUpStep([this] {
        const std::vector<TCategoryButton*> buttons = CategoryButtons();
        if (!buttons.empty())
            SelectCategory(buttons.front());
    });
    FCopiesJustMerged = false;
    StartUpStep([this] { WatchCategoryFolder(); });
}

void TMainForm::OnSelectCategory(QObject* Sender) {
    auto* button = qobject_cast<TCategoryButton*>(Sender);
    if (!button)
        return;
    if (CategoryButtons().size() == 1) {
        button->setChecked(true);
        return;
    }
    SelectCategory(button);
}

void TMainForm::DeleteCategoryButtons() {
    std::vector<TCategoryButton*> buttons = CategoryButtons();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        delete *it;
}

void TMainForm::PlaceCategoryButtons() {
    int top = FirstButtonTop;
    for (TCategoryButton* button : CategoryButtons()) {
        button->setGeometry(3, top, std::max(grpAuto->width() - 6, 1), ButtonHeight);
        top += ButtonHeight;
    }
    // Grows with its buttons, so that the panel around it scrolls to every one of them.
    grpAuto->setMinimumHeight(top + 6);
}

TCategoryButton* TMainForm::AddCategoryButton(const std::u16string& FileName, int Top) {
    auto* button = new TCategoryButton(grpAuto);
    button->setText(ButtonText(CategoryCaption(FileName)));
    button->setToolTip(Q(FileName));
    button->setGeometry(3, Top, std::max(grpAuto->width() - 6, 1), ButtonHeight);
    connect(button, &QToolButton::clicked, this,
            [this, button] { Guarded([&] { OnSelectCategory(button); }); });
    button->show();
    return button;
}

void TMainForm::btnApplyCategClick(QObject* Sender) {
    btnApplyCateg->setEnabled(false);
    if (!MakeCategoriesFolder(CategoriesFolder()))
        return;
    DeleteCategoryButtons();
    const std::u16string listBefore = mmoCategories->Text();
    mmoCategories->RemoveEmptyLinesEx();
    // The start-up's Apply of a list found on disk writes nothing unless the clean-up changed it:
    // a rewrite of the same names would reach every machine the folder is shared with.
    const bool keepListFile = !Sender && FListFromDisk && listBefore == mmoCategories->Text();
    FListFromDisk = false;

    TCategoryButton* lastButton = nullptr;
    // Names whose file is a folder (or anything but a file) get no button: nothing could be
    // saved to them. They are reported together, once, after the others are in place.
    std::u16string unusable;
    int top = FirstButtonTop;
    for (int i = 0; i < mmoCategories->LineCount(); ++i) {
        const std::u16string name(mmoCategories->Line(i));
        const std::u16string fileName =
            CategoriesFolder() + WrenCore::ReplaceInvalidFileNameChars(name + u".txt", u'_');
        if (!PathTaken(fileName))
            WrenCore::StringToFile(fileName, NewCategoryHeader(name), true, WrenCore::bomIfNeeded,
                                   WrenCore::NewPrivateFileMode(fileName));
        if (!IsRegularFile(fileName)) {
            unusable += u"\n" + fileName;
            continue;
        }
        lastButton = AddCategoryButton(fileName, top);
        top += ButtonHeight;
    }
    PlaceCategoryButtons();

    if (mmoCategories->LineCount() == 0) {
        mmoCategories->Lines().Add(u"My clipboard");
        btnApplyCategClick(Sender);
        return;
    }
    // The user's own Apply writes the list, whatever stood in its place.
    if (Sender)
        FKeepDamagedList = false;
    if (!FKeepDamagedList && !keepListFile) {
        SaveCategoriesList(*mmoCategories, CategoriesListFile());
        RememberCategoriesList();
    }
    if (lastButton)
        SelectCategory(lastButton);
    if (!unusable.empty())
        throw WrenCore::Exception(u"These categories have a folder or other non-file where their "
                                  u"file should be, and cannot be used:" +
                                  unusable);
}

bool TMainForm::PadHoldsNoCaptures() const {
    const WrenCore::RTextSpans text = mmoClipboard->Model().Spans();
    if (text.empty())
        return true;
    // A name whose file is unusable has no button, so the buttons need not match the lines.
    const TCategoryButton* pressed = GetPressedButton();
    if (!pressed)
        return false;
    for (int i = 0; i < mmoCategories->LineCount(); ++i) {
        const std::u16string name(mmoCategories->Line(i));
        if (CategoriesFolder() + WrenCore::ReplaceInvalidFileNameChars(name + u".txt", u'_') ==
            pressed->FileName())
            return text == NewCategoryHeader(name);
    }
    return false;
}

void TMainForm::mmoCategoriesChange(QObject*) {
    btnApplyCateg->setEnabled(true);
}

void TMainForm::grpAutoClick(QObject*) {
    PageControl->setCurrentWidget(tabCategories);
}

void TMainForm::actSaveAsExecute(QObject*) {
    std::u16string fileName = CurrentCategoryFile();
    if (WrenVcl::PromptToSaveFile(fileName, u"TXT file|*.TXT", u"txt", u"Save as...")) {
        WrenCore::StringToFile(fileName, mmoClipboard->Text(), true, WrenCore::bomIfNeeded);
        SetStatusText(u"File saved as: " + fileName);
    } else {
        SetStatusText(u"File not saved!");
    }
}

void TMainForm::actSortLinesExecute(QObject*) {
    mmoClipboard->SortLines();
}

void TMainForm::actClearTextExecute(QObject*) {
    mmoClipboard->Clear();
}

} // namespace Snipcase
