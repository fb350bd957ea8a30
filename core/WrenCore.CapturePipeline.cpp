#include "WrenCore.CapturePipeline.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.h"

#include <limits>

namespace WrenCore {

TCapturePipeline::TCapturePipeline(ICaptureWindow& Window, std::u16string DateSeparator)
    : FWindow(Window), FDateSeparator(std::move(DateSeparator)) {}

bool TCapturePipeline::IsLineDuplicate(std::u16string_view Entry) const {
    // A pad line never holds a line break.
    if (Entry.find(u"\r\n") != std::u16string_view::npos)
        return false;
    return FWindow.PadModel().HasLineFolded(Entry);
}

bool TCapturePipeline::IsDuplicate(std::u16string_view Entry,
                                   const RCaptureOptions& Options) const {
    // The global test sees the pad with its line breaks, date prefixes and separators, so a
    // match may span lines.
    if (Options.DuplicatesAnywhere)
        return PosInsensitive(Entry, FWindow.PadModel().Spans()) > 0;
    return IsLineDuplicate(Entry);
}

void TCapturePipeline::ColectClipboardData(std::u16string_view NewEntry) {
    ColectClipboardData(NewEntry, FWindow);
}

void TCapturePipeline::ColectClipboardData(std::u16string_view NewEntry, ICaptureEffects& Effects) {
    const RCaptureOptions options = FWindow.CaptureOptions();
    std::u16string entry = options.Trim ? TrimControlAndBlank(NewEntry) : std::u16string(NewEntry);
    // A copy of blanks that trimming empties is no text: it would otherwise add an empty line,
    // and the next one would beep as a duplicate of it. With trimming off the user keeps blanks.
    if (options.Trim && entry.empty())
        return;

    if (IsDuplicate(entry, options)) {
        if (options.BeepOnDuplicate)
            FWindow.ErrorBeep();
        if (options.SkipDuplicates) {
            FWindow.SetStatusText(u"Duplicate item: " + entry);
            return;
        }
    }

    AddCapturedLine(std::move(entry), options, Effects);
    Effects.actSaveExecute();
}

void TCapturePipeline::AddCapturedLine(std::u16string Entry, const RCaptureOptions& Options,
                                       ICaptureEffects& Effects) {
    // The entry becomes the line itself: a copy of megabytes costs more than the rest of the
    // capture together.
    std::u16string line;
    const std::u16string& separator = Options.Separator;
    if (Options.DatePrefix) {
        const std::u16string date = FormatCaptureDate(FWindow.CurrentLocalDate(), FDateSeparator);
        line.reserve(date.size() + 1 + Entry.size() + separator.size());
        line.append(date).append(1, u' ').append(Entry);
    } else {
        line = std::move(Entry);
    }
    line += separator;

    FWindow.PadAddLine(line);

    if (Options.EmptyClipboard)
        Effects.EmptyClipboard();

    // Two thousand million captures in one run will not happen; stopping there keeps the count
    // from turning negative.
    if (FTotalCollectedItems < std::numeric_limits<std::int32_t>::max())
        ++FTotalCollectedItems;
    FWindow.SetStatusText(u"Collected items: " + U16(std::to_string(FTotalCollectedItems)));
}

} // namespace WrenCore
