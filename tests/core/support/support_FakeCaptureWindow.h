// A capture window that keeps its pad in a TPadText and records, in order, every effect the
// pipeline has on it, so that tests can check both the result and the order of effects.
#pragma once

#include "WrenCore.CaptureWindow.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.Errors.h"
#include "WrenCore.PadText.h"

#include <string>
#include <vector>

// The options by the names of the window's check boxes.
struct FakeCaptureOptions {
    bool Trim = true;
    bool WeakDupe = false;
    bool NoDuplicate = true;
    bool DuplicateBip = true;
    bool Date = false;
    bool ClearClpbrd = false;
};

class FakeCaptureWindow : public WrenCore::ICaptureWindow {
public:
    FakeCaptureOptions Options;
    std::u16string Separator;
    WrenCore::TPadText Pad;
    std::u16string Status;
    std::chrono::year_month_day Today{std::chrono::year{2024}, std::chrono::May,
                                      std::chrono::day{31}};
    bool ClipboardLocked = false;
    bool SaveFails = false;

    // "beep", "add:<line>", "clear", "status:<text>", "save"; UTF-8 for readable failures.
    std::vector<std::string> Effects;
    // The pad's text at each save.
    std::vector<std::u16string> Saved;

    WrenCore::RCaptureOptions CaptureOptions() const override {
        return {.Trim = Options.Trim,
                .DuplicatesAnywhere = Options.WeakDupe,
                .SkipDuplicates = Options.NoDuplicate,
                .BeepOnDuplicate = Options.DuplicateBip,
                .DatePrefix = Options.Date,
                .EmptyClipboard = Options.ClearClpbrd,
                .Separator = Separator};
    }

    const WrenCore::TPadText& PadModel() const override { return Pad; }
    void PadAddLine(std::u16string_view line) override {
        Effects.push_back("add:" + WrenCore::U8(line));
        Pad.AddLine(line);
    }

    void SetStatusText(std::u16string_view text) override {
        Effects.push_back("status:" + WrenCore::U8(text));
        Status = text;
    }

    void ErrorBeep() override { Effects.push_back("beep"); }

    void EmptyClipboard() override {
        if (ClipboardLocked)
            throw WrenCore::Exception(u"Cannot open clipboard: Access is denied.");
        Effects.push_back("clear");
    }

    void actSaveExecute() override {
        if (SaveFails)
            throw WrenCore::EFileError(u"Error writing to file /pad.txt: Permission denied");
        Effects.push_back("save");
        Saved.push_back(Pad.Text());
    }

    std::chrono::year_month_day CurrentLocalDate() const override { return Today; }
};
