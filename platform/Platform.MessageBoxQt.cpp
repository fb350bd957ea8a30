/*
 * Shows a message box with QMessageBox. The flags' icon and buttons become Qt ones, each added
 * button is mapped back to its identifier, and the answer is the identifier of the clicked button.
 */
#include "Platform.MessageBoxQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace WrenPlatform {

namespace {

QMessageBox::Icon QtIcon(TMsgBoxIcon icon) {
    switch (icon) {
    case TMsgBoxIcon::Error:
        return QMessageBox::Critical;
    case TMsgBoxIcon::Question:
        return QMessageBox::Question;
    case TMsgBoxIcon::Warning:
        return QMessageBox::Warning;
    case TMsgBoxIcon::Information:
        return QMessageBox::Information;
    case TMsgBoxIcon::None:
        break;
    }
    // TMsgBoxIcon::None, and any value outside the enum, show no icon.
    return QMessageBox::NoIcon;
}

QAbstractButton* AddButton(QMessageBox& box, int id) {
    switch (id) {
    case IDOK:
        return box.addButton(QMessageBox::Ok);
    case IDCANCEL:
        return box.addButton(QMessageBox::Cancel);
    case IDABORT:
        return box.addButton(QMessageBox::Abort);
    case IDRETRY:
        return box.addButton(QMessageBox::Retry);
    case IDIGNORE:
        return box.addButton(QMessageBox::Ignore);
    case IDYES:
        return box.addButton(QMessageBox::Yes);
    case IDNO:
        return box.addButton(QMessageBox::No);
    case IDTRYAGAIN:
        // Qt has no standard button for these two, so they are added with their own text in the
        // accept role.
        return box.addButton(QMessageBox::tr("&Try Again"), QMessageBox::AcceptRole);
    case IDCONTINUE:
        return box.addButton(QMessageBox::tr("&Continue"), QMessageBox::AcceptRole);
    default:
        return nullptr;
    }
}

} // namespace

int TQtMessageBoxService::Show(const RMessageBoxRequest& request) {
    QMessageBox box(QtIcon(MessageBoxIcon(request.Flags)),
                    QString::fromStdU16String(request.Caption),
                    QString::fromStdU16String(request.Text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Plain text, so markup in the caller's text is shown as it stands.
    box.setTextFormat(Qt::PlainText);
    std::map<QAbstractButton*, int> ids;
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* escapeButton = nullptr;
    for (int id : MessageBoxButtons(request.Flags)) {
        QAbstractButton* button = AddButton(box, id);
        ids[button] = id;
        if (id == MessageBoxDefaultButton(request.Flags))
            defaultButton = button;
        // An escape answer of 0 matches no identifier, so such a box gets a null escape button.
        if (id == MessageBoxEscapeAnswer(request.Flags))
            escapeButton = button;
    }
    // setDefaultButton takes a QPushButton, hence the cast; a null default sets none here.
    if (auto* push = qobject_cast<QPushButton*>(defaultButton))
        box.setDefaultButton(push);
    box.setEscapeButton(escapeButton);
    box.exec();
    const auto pressed = ids.find(box.clickedButton());
    if (pressed != ids.end())
        return pressed->second;
    const int escape = MessageBoxEscapeAnswer(request.Flags);
    // A box closed without a clicked button answers with its escape answer. When there is none, it
    // answers IDCANCEL, even for MB_YESNO, which has no Cancel button.
    return escape != 0 ? escape : IDCANCEL;
}

} // namespace WrenPlatform
