// Copies a text the way password managers do: the text beside the format
// "x-kde-passwordManagerHint" holding "secret", through Qt's clipboard. Usage: secret_owner TEXT.
// It prints "ready" once it owns the clipboard, then keeps serving it until killed or until
// another program takes the clipboard over.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: secret_owner TEXT\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(argv[1]));
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    clipboard->setMimeData(data, QClipboard::Clipboard);
    std::printf(clipboard->ownsClipboard() ? "ready\n" : "not the owner\n");
    std::fflush(stdout);
    return app.exec();
}
