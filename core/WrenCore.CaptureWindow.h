// What the capture pipeline needs of the window it captures into. The main window implements it;
// tests use a fake.
#pragma once

#include "WrenCore.CaptureDate.h"
#include "WrenCore.PadText.h"

#include <chrono>
#include <string>
#include <string_view>

namespace WrenCore {

class ICaptureWindow {
public:
    virtual ~ICaptureWindow() = default;

    // The options, asked at every capture and never remembered, so that a changed check box
    // counts from the next capture on.
    virtual bool chkTrimChecked() const = 0;
    virtual bool chkWeakDupeChecked() const = 0;
    virtual bool chkNoDuplicateChecked() const = 0;
    virtual bool chkDuplicateBipChecked() const = 0;
    virtual bool chkDateChecked() const = 0;
    virtual bool chkClearClpbrdChecked() const = 0;

    // The whole text of the separator memo.
    virtual std::u16string SeparatorText() const = 0;

    // The pad's text, its lines and the index of its folded lines.
    virtual const TPadText& PadModel() const = 0;
    // Adds Line at the end with the edit-control rule of TPadText::AddLine.
    virtual void PadAddLine(std::u16string_view line) = 0;

    // The single text of the status bar.
    virtual void SetStatusText(std::u16string_view text) = 0;

    virtual void ErrorBeep() = 0;
    // Empties the system clipboard; throws the clipboard error when it cannot be opened.
    virtual void EmptyClipboard() = 0;
    // Writes the whole pad over the selected category's file; throws when there is no selected
    // category or the file cannot be written.
    virtual void actSaveExecute() = 0;

    // Today in the local time zone; tests give a fixed date.
    virtual std::chrono::year_month_day CurrentLocalDate() const {
        return WrenCore::CurrentLocalDate();
    }
};

} // namespace WrenCore
