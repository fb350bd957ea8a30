// Drags local files as a file manager does: a small window at the top left of the screen that,
// when the left button goes down on it, starts a drag carrying the files' addresses
// (text/uri-list) and, as file managers also offer, the addresses as text. Usage:
// drag_source FILE... It prints "ready" once its window is shown, and "ended N" when the drag
// is over (N: the action the target took, 0 for none); it runs until it is ended.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class TDragSource : public QWidget {
public:
    explicit TDragSource(QList<QUrl> urls) : FUrls(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        auto* mime = new QMimeData;
        mime->setUrls(FUrls);
        QStringList addresses;
        for (const QUrl& url : FUrls)
            addresses << url.toString();
        mime->setText(addresses.join(QLatin1Char('\n')));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        // The target fetches the data after the drop: the source must go on serving it, as a
        // file manager does, until the test ends it.
        std::printf("ended %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> FUrls;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: drag_source FILE...\n");
        return 2;
    }
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    TDragSource source(urls);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.setGeometry(0, 0, 80, 80);
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
