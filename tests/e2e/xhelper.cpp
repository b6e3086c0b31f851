// What the end-to-end scenario cannot do with xdotool alone: be the other program of a file
// drop or of the clipboard.
//   e2e_xhelper drag FILE       a window "e2e-drag"; a press in it starts dragging FILE
//   e2e_xhelper set-clipboard   puts standard input on the clipboard and serves it until killed
//   e2e_xhelper get-clipboard   prints the clipboard's text

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QString path)
        : path_(std::move(path))
    {
        setWindowTitle(QStringLiteral("e2e-drag"));
        resize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls({ QUrl::fromLocalFile(path_) });
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drop %s\n", action == Qt::CopyAction ? "accepted" : "refused");
        std::fflush(stdout);
        // A file manager stays: the target may still be asking for the data.
        QTimer::singleShot(2000, qApp, &QApplication::quit);
    }

private:
    QString path_;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("drag") && argc > 2) {
        DragSource source(QString::fromLocal8Bit(argv[2]));
        source.show();
        return app.exec();
    }
    if (mode == QLatin1String("set-clipboard")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return 2;
        QApplication::clipboard()->setText(QString::fromUtf8(in.readAll()));
        std::printf("clipboard set\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (mode == QLatin1String("get-clipboard")) {
        // The owner answers through the event loop.
        QTimer::singleShot(300, qApp, [] {
            const QByteArray text = QApplication::clipboard()->text().toUtf8();
            std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
            QApplication::quit();
        });
        return app.exec();
    }
    std::fprintf(stderr, "usage: e2e_xhelper drag FILE | set-clipboard | get-clipboard\n");
    return 2;
}
