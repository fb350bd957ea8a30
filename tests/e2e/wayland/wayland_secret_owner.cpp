// Copies a text the way password managers do on Wayland: the text beside the format
// "x-kde-passwordManagerHint" holding "secret", set through the compositor's data-control
// protocol with the program's own clipboard code (wl-copy cannot add a second format). Usage:
// wayland_secret_owner TEXT. It prints "ready" once the compositor has announced its content,
// then keeps serving it until killed.
#include "Platform.ClipboardWayland.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wayland_secret_owner TEXT\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    auto clipboard = WrenPlatform::TWaylandClipboard::Connect();
    if (!clipboard) {
        std::fprintf(stderr, "the compositor offers no data-control manager\n");
        return 1;
    }
    bool announced = false;
    clipboard->AddChangeHandler([&] {
        if (announced)
            return;
        announced = true;
        std::printf("ready\n");
        std::fflush(stdout);
    });
    const std::string text = argv[1];
    clipboard->WriteFormats({{"text/plain;charset=utf-8", text},
                             {"text/plain", text},
                             {"UTF8_STRING", text},
                             {"x-kde-passwordManagerHint", "secret"}});
    return app.exec();
}
