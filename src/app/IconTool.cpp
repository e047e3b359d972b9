// Writes the program's icon as PNG files of the hicolor theme sizes, for the
// install step: icon-tool OUTDIR makes OUTDIR/<N>x<N>/orvo.png.
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <cstdio>

#include "platform/forms/Pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QIcon icon = orvo::pictures::ApplicationIcon();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString dir = QString("%1/%2x%2").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        QDir().mkpath(dir);
        if (!icon.pixmap(size, size).save(dir + "/orvo.png")) {
            std::fprintf(stderr, "cannot write %s/orvo.png\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
