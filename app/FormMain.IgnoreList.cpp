// "Ignore copies from:": copies made by programs the user names are left alone, as secrets are:
// not captured, not backed up, no beep.
#include "FormMain.h"
#include "WrenCore.AppData.h"
#include "WrenCore.AppLog.h"

#include "Platform.Clipboard.h"

#include <QLineEdit>
#include <QString>

namespace Snipcase {

namespace {

// True when the list holds at least one name (anything but separators and blanks).
bool NamesAProgram(const QString& list) {
    for (const QChar c : list)
        if (c != QLatin1Char(';') && !c.isSpace())
            return true;
    return false;
}

} // namespace

bool TMainForm::IgnoresCopyFrom(const WrenPlatform::RProgramIdentity& Program) {
    // Read afresh each time, as every other option of the capture is.
    const QString list = edtIgnoreCopiesFrom->text();
    if (!WrenPlatform::MatchesProgramList(Program, list.toStdU16String()))
        return false;
    // The name comes from outside (a file name, a window's class): any bytes are shown, none
    // can break the line.
    WrenCore::AppLog(WrenCore::lvVerbose,
                     u"Ignored a clipboard text copied by " +
                         QString::fromUtf8(Program.DisplayName()).toStdU16String() +
                         u" (named in \"Ignore copies from:\").");
    return true;
}

bool TMainForm::ClipboardOwnerIsIgnored(WrenPlatform::IClipboard& Clipboard) {
    // Looking the owner up costs round trips to the display server: not while nothing is listed.
    if (!NamesAProgram(edtIgnoreCopiesFrom->text()))
        return false;
    return IgnoresCopyFrom(Clipboard.OwnerProgram());
}

} // namespace Snipcase
