#include "Platform.ProgramIdentity.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <vector>

namespace WrenPlatform {

namespace {

// Case folding rather than lower-casing: letters with several lower forms (Greek sigma) meet.
QString Folded(const QString& name) {
    return name.toCaseFolded();
}

// A name of the program as the list is compared with it. Bytes that are not UTF-8 (an odd file
// name) are kept as they are: such a name matches only the very same bytes.
struct RName {
    QString Text;
    std::string Bytes;
    bool Utf8 = true;
};

RName NameOf(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    RName name;
    name.Text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    name.Utf8 = !decoder.hasError();
    name.Bytes = bytes;
    if (name.Utf8)
        name.Text = Folded(name.Text);
    return name;
}

} // namespace

std::string RProgramIdentity::DisplayName() const {
    if (!ExeName.empty())
        return ExeName;
    if (!Comm.empty())
        return Comm;
    return !WmClass.empty() ? WmClass : WmInstance;
}

bool MatchesProgramList(const RProgramIdentity& program, std::u16string_view list) {
    std::vector<RName> names;
    for (const std::string* field :
         {&program.ExeName, &program.Comm, &program.WmInstance, &program.WmClass})
        if (!field->empty())
            names.push_back(NameOf(*field));
    if (names.empty())
        return false;

    const QString all = QString::fromUtf16(list.data(), static_cast<qsizetype>(list.size()));
    for (const QString& entry : all.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString wanted = entry.trimmed();
        if (wanted.isEmpty())
            continue;
        const QString folded = Folded(wanted);
        const std::string bytes = wanted.toStdString();
        for (const RName& name : names)
            if (name.Utf8 ? name.Text == folded : name.Bytes == bytes)
                return true;
    }
    return false;
}

} // namespace WrenPlatform
