// Not a test: a drag source in a process of its own, as a file manager is.
// It shows a small window at the place given and, when a left button is
// pressed on it, drags the files named on its command line as file URLs
// over XDND. It prints "ready" once on screen, "dragging" as the drag
// starts and then the action the target took ("copy", "move", "link" or
// "none"). It keeps running, so that the target can still fetch the data
// it was given, until a line or the end of its input tells it to end.
//
//   drag_source X Y FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace {

const char* ActionName(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "none";
    }
}

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
        // Above everything and placed exactly, window manager or not.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(200, 60, 60));
        setPalette(p);
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Expose || e->type() == QEvent::Paint) {
            if (!ready_ && windowHandle() && windowHandle()->isExposed()) {
                ready_ = true;
                Say("ready");
            }
        }
        return QWidget::event(e);
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || dragging_) return;
        dragging_ = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        Say("dragging");
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        Say(ActionName(done));
    }

private:
    QList<QUrl> urls_;
    bool ready_ = false;
    bool dragging_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: drag_source X Y FILE...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 3; i < args.size(); ++i) urls << QUrl::fromLocalFile(args[i]);
    Source source(urls);
    source.setGeometry(args[1].toInt(), args[2].toInt(), 90, 70);
    source.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0 || c == '\n') QApplication::quit();
    });
    return app.exec();
}
