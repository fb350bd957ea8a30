/*
 * Turns the build's address macros into UTF-16 constants. When the build leaves an address empty,
 * the functions fall back to the user manual shipped with the program, looked for first beside the
 * program and then in the desktop's data folders.
 */
#include "ProductAddresses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#if !defined(SNIPCASE_HOME_PAGE_URL) || !defined(SNIPCASE_ABOUT_HOME_PAGE_URL)
#error "The build defines the product addresses (app/CMakeLists.txt)."
#endif

namespace Snipcase {

namespace {

// Putting u"" in front of the macro's string literal makes the joined literal a UTF-16 string.
#define SNIPCASE_U16(text) u"" text
constexpr std::u16string_view BuildHomePage = SNIPCASE_U16(SNIPCASE_HOME_PAGE_URL);
constexpr std::u16string_view BuildAboutHomePage = SNIPCASE_U16(SNIPCASE_ABOUT_HOME_PAGE_URL);
#undef SNIPCASE_U16

QString FromView(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::u16string ShippedManualFile() {
    // cleanPath folds the "/../" of ManualBesideProgram, so a program in prefix/bin finds
    // prefix/share/snipcase/manual.html.
    const QString beside =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + FromView(ManualBesideProgram));
    if (QFileInfo(beside).isFile())
        return beside.toStdU16String();
    // locate returns an empty string when no data folder holds the file, and that empty string is
    // what callers receive.
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  FromView(ManualInDataFolders))
        .toStdU16String();
}

std::u16string ProductHomePage() {
    return BuildHomePage.empty() ? ShippedManualFile() : std::u16string(BuildHomePage);
}

std::u16string ProductAboutHomePage() {
    // Falls back in a chain: About address, then Help address, then the manual's file.
    return BuildAboutHomePage.empty() ? ProductHomePage() : std::u16string(BuildAboutHomePage);
}

} // namespace Snipcase
