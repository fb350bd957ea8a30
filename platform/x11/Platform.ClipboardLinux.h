// The clipboard of the desktop session, through Qt and, on X11, a reader of its own.
//
// On X11, contents another program owns are read with TX11SelectionReader, which bounds every
// wait by the caller's answer timeout; contents this program owns, and every content on other
// platforms (Wayland, offscreen), come from Qt directly. Writing goes through Qt, which then
// answers other programs' requests from the event loop.
//
// "Cannot open clipboard" (EClipboardException) on X11 means: the owner did not answer in time,
// it answered a request for its formats with none, or it refused a text format it had listed;
// or, when writing, the X server did not hand the clipboard over.
//
// On X11 a watch of its own (TX11ClipboardWatch) takes a snapshot at every owner change once the
// first change handler is registered.
//
// Line breaks: programs on X11 exchange text with LF; this program's texts use CR LF. A read
// turns every LF not preceded by CR into CR LF, a write turns CR LF into LF.
#pragma once

#include "Platform.Clipboard.h"

#include <memory>

#include <xcb/xcb.h>

class QObject;
class QMimeData;

namespace WrenPlatform {

class TMainThreadQueue;
class TX11ClipboardWatch;
class TX11SelectionReader;

class TLinuxClipboard : public IClipboard {
public:
    // Needs a QGuiApplication, which must outlive every call.
    TLinuxClipboard();
    ~TLinuxClipboard() override;

    bool HasOwner() override;
    std::vector<std::string> Formats(std::chrono::milliseconds answerTimeout) override;
    std::optional<std::string> FormatData(std::string_view format,
                                          std::chrono::milliseconds answerTimeout) override;
    bool HasText(std::chrono::milliseconds answerTimeout) override;
    std::u16string ReadText(std::chrono::milliseconds answerTimeout) override;
    void WriteText(std::u16string_view text) override;
    void Empty() override;
    TChangeHandlerId AddChangeHandler(std::function<void()> handler) override;
    void RemoveChangeHandler(TChangeHandlerId id) override;
    // On X11, the program behind the owner's window; empty elsewhere.
    RProgramIdentity OwnerProgram() override;
    bool TakesSnapshots() const override;
    std::vector<RClipboardSnapshot> TakeSnapshots() override;
    bool RequestStartSnapshot() override;
    void EmptyIfStillHeld(const RClipboardSnapshot& Snapshot) override;

    // Whether another program's contents are read by the X11 reader (false: all through Qt).
    bool ReadsX11Directly() const { return FReader != nullptr; }

private:
    enum class THolder { Nobody, Qt, OtherProgram };
    THolder Holder();
    const QMimeData* QtData() const;
    std::vector<std::string> OtherProgramFormats(std::chrono::milliseconds answerTimeout);
    void NotifyChange();
    bool IsQtWindow(xcb_window_t window) const { return (window & ~FQtIdMask) == FQtIdBase; }
    void StartWatch();
    // On the interface thread, when the watch has queued snapshots.
    void SnapshotsArrived();

    std::unique_ptr<TX11SelectionReader> FReader;
    std::uint32_t FQtIdBase = 0; // the X resource ids of Qt's own connection
    std::uint32_t FQtIdMask = 0;
    std::unique_ptr<QObject> FContext;
    TChangeHandlers FHandlers;
    std::unique_ptr<TMainThreadQueue> FMainThread;
    // Destroyed first: its thread posts to FMainThread.
    std::unique_ptr<TX11ClipboardWatch> FWatch;
};

} // namespace WrenPlatform
