// Writes the application icon as hicolor PNGs: OUTDIR/<n>x<n>/apps/jeudelavie.png.
#include "AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Drawing text or paths needs a Gui application; the build has no display to give it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage : make-icons DOSSIER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const int size : { 16, 32, 48, 64, 128, 256 }) {
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = out.filePath(dir + QStringLiteral("/jeudelavie.png"));
        const QImage icon = DrawAppIcon(size);
        if (!out.mkpath(dir) || icon.size() != QSize(size, size) || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "make-icons : impossible d'écrire %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
