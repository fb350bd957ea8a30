// The single path by which a clipboard text becomes a line of the pad: trim, duplicate test,
// report, date prefix, separator, add to the pad, empty the clipboard, count, save.
//
// The window owns one pipeline for its whole life and hands it every captured text:
//
//     class TMainForm : ..., public WrenCore::ICaptureWindow {
//         WrenCore::TCapturePipeline FCapture{*this};
//     public:
//         void ColectClipboardData(std::u16string_view NewEntry) {
//             FCapture.ColectClipboardData(NewEntry);
//         }
//         std::int32_t TotalCollectedItems() const { return FCapture.TotalCollectedItems(); }
//     };
//
// Runs on the GUI thread and never pumps messages, so it is never re-entered.
#pragma once

#include "WrenCore.CaptureDate.h"
#include "WrenCore.CaptureWindow.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace WrenCore {

class TCapturePipeline {
public:
    // DateSeparator joins the fields of the date prefix; by default the user's, as read at start.
    explicit TCapturePipeline(ICaptureWindow& Window,
                              std::u16string DateSeparator = UserDateSeparator());

    TCapturePipeline(const TCapturePipeline&) = delete;
    TCapturePipeline& operator=(const TCapturePipeline&) = delete;

    // Runs the whole pipeline on NewEntry, with the window's options of the moment. A text that
    // trimming (when on) leaves empty is no text: nothing is added, saved or reported. Errors of
    // emptying the clipboard and of the save propagate: the line is then already in the pad;
    // after a failed emptying the counter, the status line and the save are left out, after a
    // failed save the counter has risen.
    void ColectClipboardData(std::u16string_view NewEntry);
    // The same with the clipboard emptied and the save made by Effects instead of the window.
    void ColectClipboardData(std::u16string_view NewEntry, ICaptureEffects& Effects);

    // Entries added during this run; never reset, never lowered, never stored.
    std::int32_t TotalCollectedItems() const noexcept { return FTotalCollectedItems; }

    const std::u16string& DateSeparator() const noexcept { return FDateSeparator; }

private:
    bool IsDuplicate(std::u16string_view Entry, const RCaptureOptions& Options) const;
    bool IsLineDuplicate(std::u16string_view Entry) const;
    void AddCapturedLine(std::u16string Entry, const RCaptureOptions& Options,
                         ICaptureEffects& Effects);

    ICaptureWindow& FWindow;
    std::u16string FDateSeparator;
    std::int32_t FTotalCollectedItems = 0;
};

} // namespace WrenCore
