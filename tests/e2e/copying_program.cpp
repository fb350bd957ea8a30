// A program that copies a text and is known by its name alone, as a password manager or a
// banking program is: built as "snipcase-test-owner", it owns the clipboard through Qt, whose
// clipboard window carries no WM_CLASS, so only the process behind the window names it.
// Usage: snipcase-test-owner TEXT. It prints "ready" once it owns the clipboard, then runs until
// killed (also after another program took the clipboard over).
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: snipcase-test-owner TEXT\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromUtf8(argv[1]), QClipboard::Clipboard);
    std::printf(clipboard->ownsClipboard() ? "ready\n" : "not the owner\n");
    std::fflush(stdout);
    return app.exec();
}
