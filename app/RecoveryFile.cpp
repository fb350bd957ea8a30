#include "RecoveryFile.h"

#include "FileKind.h"
#include "WrenCore.AppData.h"
#include "WrenCore.INIFile.h"
#include "WrenCore.IO.h"
#include "WrenCore.PrivateFile.h"
#include "WrenCore.TextFile.h"

namespace Snipcase {

namespace {

constexpr const char16_t* Section = u"Unsaved pad";
constexpr const char16_t* Key = u"RecoveryFile";

} // namespace

std::u16string RecoveryFileName(std::u16string_view Category, const QDateTime& When) {
    const std::u16string stamp =
        When.toString(QStringLiteral("yyyy-MM-dd HHmmss")).toStdU16String();
    return WrenCore::ReplaceInvalidFileNameChars(
        std::u16string(Category) + u" (unsaved " + stamp + u").txt", u'_');
}

std::u16string WriteRecoveryFile(const std::u16string& Folder, std::u16string_view Category,
                                 std::u16string_view Text, const QDateTime& When) {
    const std::u16string folder = WrenCore::EnsureTrailingDelimiter(Folder);
    const std::u16string name = RecoveryFileName(Category, When);
    std::u16string fileName = folder + name;
    // Two pads kept within one second must not meet in one file.
    for (int n = 2; PathTaken(fileName); ++n)
        fileName = folder + name.substr(0, name.size() - 4) + u" " +
                   QString::number(n).toStdU16String() + u".txt";
    // Owner only: never wider than the category file whose pad it keeps.
    WrenCore::StringToFile(fileName, std::u16string(Text), true, WrenCore::bomIfNeeded,
                           WrenCore::PrivateFileMode);
    return fileName;
}

void RememberRecoveryFile(const std::u16string& FileName) {
    WrenCore::TIniFileEx ini(Section, WrenCore::TAppDataCore::IniFile());
    ini.Write(Key, FileName);
}

std::u16string TakeRememberedRecoveryFile() {
    WrenCore::TIniFileEx ini(Section, WrenCore::TAppDataCore::IniFile());
    std::u16string fileName = ini.Read(Key, u"");
    if (!fileName.empty())
        ini.Write(Key, u"");
    return fileName;
}

} // namespace Snipcase
