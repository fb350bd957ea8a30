/*
 * Turns an RFileDialogRequest into a configured modal QFileDialog and returns the first selected
 * path. QtNameFilters first translates the request's pipe-separated filter into Qt's "Description
 * (masks)" form, and CaseInsensitiveMask rewrites each mask so it matches without regard to case.
 * Run then sets the mode and options for the dialog kind, followed by the filters, default suffix,
 * starting folder and proposed file. It runs the dialog, and a cancel or an empty selection gives
 * no result.
 */
#include "Platform.FileDialogQt.h"

#include <QFileDialog>

namespace WrenPlatform {

namespace {

// "*.TXT" becomes "*.[tT][xX][tT]": the dialog's own matching follows the file system's case.
QString CaseInsensitiveMask(const QString& mask) {
    if (mask == u"*.*" || mask == u"*")
        return QStringLiteral("*");
    QString result;
    for (const QChar c : mask) {
        // Only characters that have two cases get bracketed; digits, dots and wildcards stay as
        // they are, so "*.Md1" gives "*.[mM][dD]1".
        const QChar lower = c.toLower(), upper = c.toUpper();
        if (lower != upper)
            result += u'[' + QString(lower) + QString(upper) + u']';
        else
            result += c;
    }
    return result;
}

} // namespace

QStringList QtNameFilters(std::u16string_view filter) {
    const QStringList parts =
        QString::fromUtf16(filter.data(), qsizetype(filter.size())).split(u'|');
    QStringList result;
    // Parts are read in pairs, so a trailing description without masks is ignored;
    // "Text|*.txt;*.log" gives "Text (*.[tT][xX][tT] *.[lL][oO][gG])".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString& mask : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = mask.trimmed();
            if (!trimmed.isEmpty())
                masks << CaseInsensitiveMask(trimmed);
        }
        if (!masks.isEmpty())
            result << parts[i].trimmed() + QStringLiteral(" (") + masks.join(u' ') + u')';
    }
    return result;
}

std::optional<std::u16string> TQtFileDialogService::Run(const RFileDialogRequest& request) {
    QFileDialog dialog(nullptr, QString::fromStdU16String(request.Title));
    // The descriptions already say what they show; the rewritten masks would only confuse.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    switch (request.Kind) {
    case TFileDialogKind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Without FileMustExist the user may type a name that does not exist yet.
        dialog.setFileMode(request.FileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
        break;
    case TFileDialogKind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting unless told not to, so this option is set to the inverse of
        // OverwritePrompt.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
        break;
    case TFileDialogKind::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A folder dialog only offers folders that exist.
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (request.ShowHidden)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    const QStringList filters = QtNameFilters(request.Filter);
    // With no usable pair, the dialog keeps its own default filter.
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromStdU16String(request.DefaultExt));
    if (!request.InitialDir.empty())
        dialog.setDirectory(QString::fromStdU16String(request.InitialDir));
    if (!request.FileName.empty())
        dialog.selectFile(QString::fromStdU16String(request.FileName));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog may still report no selection, which is treated like a cancel.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first().toStdU16String();
}

} // namespace WrenPlatform
