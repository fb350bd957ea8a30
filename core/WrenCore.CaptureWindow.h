// What the capture pipeline needs of the window it captures into. The main window implements it;
// tests use a fake.
#pragma once

#include "WrenCore.CaptureDate.h"
#include "WrenCore.PadText.h"

#include <chrono>
#include <string>
#include <string_view>

namespace WrenCore {

// The options of one capture. The window fills them afresh for every capture and the pipeline
// keeps none, so that a changed check box counts from the next capture on.
struct RCaptureOptions {
    bool Trim = true;                // blanks and control characters go at both ends
    bool DuplicatesAnywhere = false; // a duplicate is found anywhere in the pad, not as a line
    bool SkipDuplicates = true;      // a duplicate is not added (the status line says so)
    bool BeepOnDuplicate = true;
    bool DatePrefix = false;     // the line begins with the date
    bool EmptyClipboard = false; // the clipboard is emptied once the line is in the pad
    std::u16string Separator;    // follows every captured text directly
};

// What a capture does beyond the pad: empty the clipboard the text came from, and save. The
// window does both for a text read now; a caller that hands over several texts at once gives the
// pipeline effects of its own for each of them (the copy each came from, one save at the end).
class ICaptureEffects {
public:
    virtual ~ICaptureEffects() = default;

    // Empties the system clipboard; throws the clipboard error when it cannot be opened.
    virtual void EmptyClipboard() = 0;
    // The save that follows a capture; throws when there is no selected category or the file
    // cannot be written.
    virtual void actSaveExecute() = 0;
};

class ICaptureWindow : public ICaptureEffects {
public:
    // The options as the window's controls hold them now.
    virtual RCaptureOptions CaptureOptions() const = 0;

    // The pad's text, its lines and the index of its folded lines.
    virtual const TPadText& PadModel() const = 0;
    // Adds Line at the end with the edit-control rule of TPadText::AddLine.
    virtual void PadAddLine(std::u16string_view line) = 0;

    // The single text of the status bar.
    virtual void SetStatusText(std::u16string_view text) = 0;

    virtual void ErrorBeep() = 0;

    // Today in the local time zone; tests give a fixed date.
    virtual std::chrono::year_month_day CurrentLocalDate() const {
        return WrenCore::CurrentLocalDate();
    }
};

} // namespace WrenCore
