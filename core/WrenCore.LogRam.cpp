/*
 * Keeps a log in memory. TRamLog stores its lines in a single- or multi-threaded list chosen at
 * construction. Each addition appends a line, runs AutoSave, then tells the registered observer,
 * directly on the main thread or queued there from other threads. The FSaving flag serializes
 * automatic saves with changes to the save folder and clock. Logs are written as a TRamLog block
 * around the lines block and can be exported as CRLF-joined text.
 */
#include "WrenCore.LogRam.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.LogLinesM.h"
#include "WrenCore.LogLinesS.h"
#include "WrenCore.MainThread.h"
#include "WrenCore.TextFile.h"
#include "WrenCore.h"

#include <cmath>
#include <sys/stat.h>
#include <thread>

namespace WrenCore {

namespace {

constexpr int32_t LogValidationBytes = 64;

std::u16string CleanMessage(std::u16string_view Msg) {
    return ReplaceLineBreaks(Msg, u" ");
}

// Whole seconds between two times, fractions dropped, counted in rounded milliseconds so that
// exactly 60 s never comes out as 59.999.
int64_t WholeSecondsBetween(TDateTime a, TDateTime b) {
    const double millis = std::fabs(a - b) * 86400000.0;
    // 9e15 ms keeps llround's result well within int64; NaN fails the comparison and also takes
    // the INT64_MAX branch.
    if (!(millis < 9e15))
        return INT64_MAX; // a clock jump of centuries, or not a number
    return std::llround(millis) / 1000;
}

bool IsExistingFile(const std::u16string& path) {
    const std::string native = Utf16ToUtf8(path);
    struct stat info {};
    // An empty path or one with an embedded NUL is refused, since c_str would cut it at the NUL
    // and test another file; only regular files count.
    return !native.empty() && native.find('\0') == std::string::npos &&
           ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

TRamLog::TRamLog(bool aShowOnError, ILogObserver* Observer, bool MultiThreaded)
    : ShowOnError(aShowOnError),
      FLines(MultiThreaded ? std::unique_ptr<TAbstractLogLines>(new TLogLinesMultiThreaded)
                           : std::unique_ptr<TAbstractLogLines>(new TLogLinesSingleThreaded)),
      FAlive(this, [](TRamLog*) {}), FClock(CurrentLocalDateTime),
      FLastSaveTime(CurrentLocalDateTime()) {
    if (Observer)
        RegisterLogObserver(Observer);
}

TRamLog::~TRamLog() {
    // Expiring FAlive first makes any queued callback that runs afterwards find no log.
    FAlive.reset();
    FLogObserver.store(nullptr);
}

// ---- Adding lines -----------------------------------------------------------------------------

void TRamLog::AddLine(std::u16string Msg, TLogVerbLvl Level, bool Bold, bool Show) {
    FLines->AddNewLine(std::move(Msg), Level, Bold);
    // Saving runs after the line is in, so the large-log check counts it, and before the observer
    // is told.
    AutoSave();
    if (Show)
        NotifyLogObserverAndShow();
    else
        NotifyLogObserver();
}

void TRamLog::AddDebug(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvDebug, false, false);
}
void TRamLog::AddVerb(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvVerbose, false, false);
}
void TRamLog::AddHint(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvHints, false, false);
}
void TRamLog::AddInfo(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvInfos, false, false);
}
void TRamLog::AddImpo(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvImportant, false, false);
}
void TRamLog::AddWarn(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvWarnings, false, true);
}
void TRamLog::AddError(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvErrors, false, true);
}
void TRamLog::AddMsg(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvInfos, false, false);
}
void TRamLog::AddBold(std::u16string_view Msg) {
    AddLine(CleanMessage(Msg), lvInfos, true, false);
}

void TRamLog::AddMsgInt(std::u16string_view Msg, int32_t i) {
    // The number is appended directly after the cleaned message, with no separator.
    AddLine(CleanMessage(Msg) + U16(std::to_string(i)), lvInfos, false, false);
}

void TRamLog::AddEmptyRow() {
    AddMsg(u"");
}

void TRamLog::Clear() {
    FLines->Clear();
    NotifyLogObserver();
}

int TRamLog::Count(bool Filtered, TLogVerbLvl Filter) const {
    return Filtered ? FLines->CountFiltered(Filter) : FLines->Count();
}

// ---- Automatic saving -------------------------------------------------------------------------

void TRamLog::AutoSave() {
    // One save at a time: an addition that finds another save running leaves the work to it,
    // and a save can never run inside itself.
    if (FSaving.exchange(true, std::memory_order_acquire))
        return;
    try {
        // Past LargeLogLines lines, the whole log is saved to LargeLogFileName and cleared only if
        // that save succeeds, so lines are not dropped unsaved.
        if (FLines->Count() > LargeLogLines && SaveInFolder(LargeLogFileName))
            FLines->Clear();
        const TDateTime now = FClock();
        // A periodic save happens once FSaveInterval whole seconds have passed; FLastSaveTime
        // moves only on success, so a failed save is retried on the next addition.
        if (WholeSecondsBetween(now, FLastSaveTime) >= FSaveInterval &&
            SaveInFolder(PeriodicLogFileName))
            FLastSaveTime = now;
    } catch (...) {
        // Saving never fails towards the caller; the next addition tries again.
    }
    // The release store pairs with the acquire in the next exchange on FSaving.
    FSaving.store(false, std::memory_order_release);
}

bool TRamLog::SaveInFolder(std::u16string_view FileName) {
    try {
        // No folder provider, or an empty folder, disables saving. A '/' is added when missing:
        // "logs" and "x.log" give "logs/x.log".
        std::u16string path = FAutoSaveFolder ? FAutoSaveFolder() : std::u16string();
        if (path.empty())
            return false;
        if (path.back() != u'/')
            path += u'/';
        path += FileName;
        SaveToFile(path);
        return true;
    } catch (...) {
        return false;
    }
}

void TRamLog::LockSaveSettings() {
    // Spins until it owns the same flag AutoSave uses, so the folder or clock never change during
    // a save; the caller must store false afterwards.
    while (FSaving.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
}

void TRamLog::SetAutoSaveFolder(TFolderProvider Folder) {
    LockSaveSettings();
    FAutoSaveFolder = std::move(Folder);
    FSaving.store(false, std::memory_order_release);
}

void TRamLog::SetClock(TClock Clock) {
    LockSaveSettings();
    // A null clock restores the default. FLastSaveTime restarts from the new clock, so the
    // interval is measured in that clock's time.
    FClock = Clock ? std::move(Clock) : TClock(CurrentLocalDateTime);
    FLastSaveTime = FClock();
    FSaving.store(false, std::memory_order_release);
}

// ---- Observer ---------------------------------------------------------------------------------

void TRamLog::RegisterLogObserver(ILogObserver* Observer) {
    FLogObserver.store(Observer);
}

void TRamLog::UnregisterLogObserver() {
    FLogObserver.store(nullptr);
}

void TRamLog::CallObserver(void (ILogObserver::*Call)()) {
    // Returning early skips the dispatcher when no observer is registered; the observer is loaded
    // again at call time because it may change in between.
    if (!FLogObserver.load())
        return;
    const auto dispatcher = MainThreadDispatcher();
    if (dispatcher->IsMainThread()) {
        if (ILogObserver* observer = FLogObserver.load())
            (observer->*Call)();
        return;
    }
    // Runs later on the main thread, with the observer registered then, if the log still exists.
    dispatcher->Queue([alive = std::weak_ptr<TRamLog>(FAlive), Call] {
        // The lock fails once the destructor has reset FAlive, so a queued call for a destroyed
        // log does nothing.
        if (const auto log = alive.lock())
            if (ILogObserver* observer = log->FLogObserver.load())
                (observer->*Call)();
    });
}

void TRamLog::NotifyLogObserver() {
    CallObserver(&ILogObserver::Populate);
}

void TRamLog::PopUpWindow() {
    CallObserver(&ILogObserver::PopUpWindow);
}

void TRamLog::NotifyLogObserverAndShow() {
    if (!FLogObserver.load())
        return;
    NotifyLogObserver();
    // Pops up only when ShowOnError is set; warnings and errors reach here through AddLine's Show
    // flag.
    if (ShowOnError.load())
        PopUpWindow();
}

// ---- Text export and log files ----------------------------------------------------------------

std::u16string TRamLog::GetAsText() const {
    return FLines->JoinMessages(u"\r\n");
}

void TRamLog::SaveAsText(const std::u16string& FullPath) const {
    StringToFile(FullPath, GetAsText(), true, bomIfNeeded);
}

void TRamLog::SaveToStream(TWrenStream& Stream) const {
    // The order is the TRamLog header, the lines block, then the closing validation;
    // LoadFromStream reads them in the same order.
    Stream.WriteHeader(StreamSignature, StreamVersion);
    FLines->WriteToStream(Stream);
    Stream.WritePaddingValidation(LogValidationBytes);
}

bool TRamLog::LoadFromStream(TWrenStream& Stream) {
    // A missing header or another version returns false without reading any lines.
    if (Stream.ReadHeader(StreamSignature) != StreamVersion)
        return false;
    FLines->ReadFromStream(Stream);
    Stream.ReadPaddingValidation(LogValidationBytes);
    return true;
}

void TRamLog::SaveToFile(const std::u16string& FullPath) const {
    auto stream = TWrenStream::CreateWrite(FullPath);
    SaveToStream(stream); // on failure the stream is closed as it unwinds
    stream.Close();
}

bool TRamLog::LoadFromFile(const std::u16string& FullPath) {
    if (!IsExistingFile(FullPath))
        return false;
    // Clears and notifies before reading, so after a failed load the log holds only what was read.
    Clear();
    bool loaded = false;
    {
        // Scoped so that the stream is closed before the observer is notified.
        auto stream = TWrenStream::CreateRead(FullPath);
        loaded = LoadFromStream(stream);
    }
    if (loaded)
        NotifyLogObserver();
    return loaded;
}

} // namespace WrenCore
