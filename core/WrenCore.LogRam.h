// TRamLog: the in-memory log. Every message becomes a line with a level, a time stamp and a bold
// flag; one observer is told of every change, on the main thread; the log saves itself as a
// safety copy every minute and when it grows past a million lines, and exports plain text.
#pragma once

#include "WrenCore.LogLinesAbstract.h"
#include "WrenCore.LogTypes.h"
#include "WrenCore.StreamBuff.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace WrenCore {

// The log's one observer (the log viewer). Its operations are always called on the main thread.
class ILogObserver {
public:
    virtual ~ILogObserver() = default;
    // The log changed: re-read it and redraw.
    virtual void Populate() = 0;
    // Show the window that displays the log and bring it to the front.
    virtual void PopUpWindow() = 0;
};

class TRamLog {
public:
    static constexpr std::string_view StreamSignature = "TRamLog";
    static constexpr uint16_t StreamVersion = 5;
    static constexpr int LargeLogLines = 1000000;
    static constexpr int FSaveInterval = 60; // seconds between periodic saves
    static constexpr std::u16string_view LargeLogFileName = u"LargeLogSave.logbin";
    static constexpr std::u16string_view PeriodicLogFileName = u"PeriodicLogSave.logbin";

    // The folder AutoSave writes to (with or without a trailing '/'); empty means nowhere.
    using TFolderProvider = std::function<std::u16string()>;
    using TClock = std::function<TDateTime()>;

    // Lines are a TLogLinesMultiThreaded when MultiThreaded, else a TLogLinesSingleThreaded.
    TRamLog(bool aShowOnError, ILogObserver* Observer, bool MultiThreaded);
    // Pending observer calls queued from other threads are dropped, never run.
    ~TRamLog();
    TRamLog(const TRamLog&) = delete;
    TRamLog& operator=(const TRamLog&) = delete;

    // When true, warnings and errors ask the observer to pop its window up.
    std::atomic<bool> ShowOnError;

    TAbstractLogLines& Lines() const { return *FLines; }

    // Messages are cleaned first: CR LF, then CR, then LF become one space each.
    void AddDebug(std::u16string_view Msg);
    void AddVerb(std::u16string_view Msg);
    void AddHint(std::u16string_view Msg);
    void AddInfo(std::u16string_view Msg);
    void AddImpo(std::u16string_view Msg);
    void AddWarn(std::u16string_view Msg);
    void AddError(std::u16string_view Msg);
    void AddMsg(std::u16string_view Msg);
    void AddBold(std::u16string_view Msg);
    // The cleaned message immediately followed by i in decimal.
    void AddMsgInt(std::u16string_view Msg, int32_t i);
    void AddEmptyRow();

    // Empties the log, then notifies the observer.
    void Clear();
    int Count(bool Filtered, TLogVerbLvl Filter) const;

    // The one observer (replacing any earlier one), or none. The observer must unregister
    // before it is destroyed.
    void RegisterLogObserver(ILogObserver* Observer);
    void UnregisterLogObserver();
    ILogObserver* LogObserver() const { return FLogObserver.load(); }
    // Populate on the observer: at once on the main thread, queued from any other thread.
    void NotifyLogObserver();
    // NotifyLogObserver, then PopUpWindow when ShowOnError; nothing without an observer.
    void NotifyLogObserverAndShow();
    void PopUpWindow();

    // Every message, unfiltered, joined with CR LF (none after the last line).
    std::u16string GetAsText() const;
    // GetAsText into FullPath as UTF-8, with a byte-order mark only when needed.
    void SaveAsText(const std::u16string& FullPath) const;

    void SaveToStream(TWrenStream& Stream) const;
    // False, without reading further, unless the stream starts with a "TRamLog" version 5
    // header. Loaded lines are appended after the lines already in the log.
    bool LoadFromStream(TWrenStream& Stream);
    // Creates or replaces the file; failures reach the caller.
    void SaveToFile(const std::u16string& FullPath) const;
    // False, changing nothing, when the file does not exist; otherwise clears the log and
    // loads the file. Failures of a damaged file reach the caller, with the lines read so far
    // left in the log.
    bool LoadFromFile(const std::u16string& FullPath);

    // Where AutoSave writes "PeriodicLogSave.logbin" and "LargeLogSave.logbin"; the application
    // core gives its data folder. Asked only when a save is due. Without a folder nothing is
    // saved (and a log past a million lines is not emptied).
    void SetAutoSaveFolder(TFolderProvider Folder);
    // Replaces the clock of the periodic save and restarts its interval from now.
    void SetClock(TClock Clock);

private:
    void AddLine(std::u16string Msg, TLogVerbLvl Level, bool Bold, bool Show);
    void AutoSave();
    bool SaveInFolder(std::u16string_view FileName);
    void CallObserver(void (ILogObserver::*Call)());
    void LockSaveSettings();

    std::unique_ptr<TAbstractLogLines> FLines;
    std::atomic<ILogObserver*> FLogObserver{nullptr};
    // Queued observer calls hold a weak reference; it expires when the log is destroyed.
    std::shared_ptr<TRamLog> FAlive;

    // Set while one AutoSave runs (from any thread) or a setting below changes; guards them.
    std::atomic<bool> FSaving{false};
    TFolderProvider FAutoSaveFolder;
    TClock FClock;
    TDateTime FLastSaveTime;
};

} // namespace WrenCore
