// The recall popup's view of the main window: the pad, the categories, the separator and the
// program's own copy to the clipboard.
#include "FormMain.h"

#include "CategoryButton.h"
#include "RecallPopup.h"
#include "WrenVcl.Visual.Memo.h"

#include <QFileInfo>

namespace Snipcase {

namespace {

class TMainFormRecallHost : public IRecallHost {
public:
    explicit TMainFormRecallHost(TMainForm& Form) : FForm(Form) {}

    const WrenCore::TPadText& RecallPad() const override { return FForm.mmoClipboard->Model(); }

    std::u16string RecallPadCategory() const override {
        const TCategoryButton* pressed = FForm.GetPressedButton();
        return pressed ? NameOf(pressed->FileName()) : std::u16string();
    }

    std::vector<RCategory> RecallOtherCategories() const override {
        std::vector<RCategory> categories;
        const TCategoryButton* pressed = FForm.GetPressedButton();
        for (const TCategoryButton* button : FForm.CategoryButtons())
            if (button != pressed)
                categories.push_back({NameOf(button->FileName()), button->FileName()});
        return categories;
    }

    std::u16string RecallSeparator() const override { return FForm.mmoSeparator->Text(); }

    bool RecallCopy(const std::u16string& Text) override { return FForm.CopyAsOwnText(Text); }

private:
    // The category's name: its file's name without ".txt" (the button's caption is cut short).
    static std::u16string NameOf(const std::u16string& FileName) {
        return QFileInfo(QString::fromStdU16String(FileName)).completeBaseName().toStdU16String();
    }

    TMainForm& FForm;
};

} // namespace

void TMainForm::ShowRecall(const std::string& ActivationToken) {
    if (!FRecallPopup) {
        FRecallPopup =
            std::make_unique<TRecallPopup>(std::make_unique<TMainFormRecallHost>(*this), nullptr);
        connect(mmoClipboard, &WrenVcl::TTesselMemo::textChanged, FRecallPopup.get(),
                &TRecallPopup::PadChanged);
    }
    FRecallPopup->Open(ActivationToken);
}

} // namespace Snipcase
