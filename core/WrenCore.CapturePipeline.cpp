#include "WrenCore.CapturePipeline.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.h"

#include <limits>

namespace WrenCore {
namespace {

constexpr char16_t AsciiFold(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

} // namespace

bool SameTextAsciiFold(std::u16string_view A, std::u16string_view B) noexcept {
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i] != B[i] && AsciiFold(A[i]) != AsciiFold(B[i]))
            return false;
    return true;
}

TCapturePipeline::TCapturePipeline(ICaptureWindow& Window, std::u16string DateSeparator)
    : FWindow(Window), FDateSeparator(std::move(DateSeparator)) {}

bool TCapturePipeline::IsLineDuplicate(std::u16string_view Entry) const {
    const int count = FWindow.PadLineCount();
    for (int i = 0; i < count; ++i)
        if (SameTextAsciiFold(FWindow.PadLine(i), Entry))
            return true;
    return false;
}

bool TCapturePipeline::IsDuplicate(std::u16string_view Entry) const {
    // The global test sees the pad with its line breaks, date prefixes and separators, so a
    // match may span lines.
    if (FWindow.chkWeakDupeChecked())
        return PosInsensitive(Entry, FWindow.PadText()) > 0;
    return IsLineDuplicate(Entry);
}

void TCapturePipeline::ColectClipboardData(std::u16string_view NewEntry) {
    std::u16string entry =
        FWindow.chkTrimChecked() ? TrimControlAndBlank(NewEntry) : std::u16string(NewEntry);

    if (IsDuplicate(entry)) {
        if (FWindow.chkDuplicateBipChecked())
            FWindow.ErrorBeep();
        if (FWindow.chkNoDuplicateChecked()) {
            FWindow.SetStatusText(u"Duplicate item: " + entry);
            return;
        }
    }

    AddCapturedLine(entry);
    FWindow.actSaveExecute();
}

void TCapturePipeline::AddCapturedLine(std::u16string_view Entry) {
    std::u16string line;
    if (FWindow.chkDateChecked()) {
        line = FormatCaptureDate(FWindow.CurrentLocalDate(), FDateSeparator);
        line += u' ';
    }
    line += Entry;
    line += FWindow.SeparatorText();

    FWindow.PadAddLine(line);

    if (FWindow.chkClearClpbrdChecked())
        FWindow.EmptyClipboard();

    // Two thousand million captures in one run will not happen; stopping there keeps the count
    // from turning negative.
    if (FTotalCollectedItems < std::numeric_limits<std::int32_t>::max())
        ++FTotalCollectedItems;
    FWindow.SetStatusText(u"Collected items: " + U16(std::to_string(FTotalCollectedItems)));
}

} // namespace WrenCore
