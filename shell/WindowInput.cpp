#include "WindowInput.h"

#include "FrmLoupe.h"
#include "PatternExchange.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace MdlGame {

namespace {

QString DroppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return {};
}

// Drops are caught for the whole application, before a text box of the panel could take a
// file's name as text.
class DropCatcher : public QObject
{
public:
    static DropCatcher &Instance()
    {
        static auto *catcher = new DropCatcher;
        return *catcher;
    }

    void Watch(QWidget *window)
    {
        windows_.append(window);
        window->setAcceptDrops(true);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget
            || std::none_of(windows_.begin(), windows_.end(),
                [&](const QPointer<QWidget> &window) { return window == widget->window(); }))
            return false;
        auto *drop = static_cast<QDropEvent *>(event);
        QString path = DroppedFile(drop->mimeData());
        // A source that lets go of its data once it has sent the drop still named the file
        // while the pointer moved.
        if (path.isEmpty() && type == QEvent::Drop)
            path = entered_;
        entered_ = type == QEvent::Drop ? QString() : path;
        if (path.isEmpty())
            return false;
        drop->acceptProposedAction();
        if (type == QEvent::Drop)
            // After the drop has returned to the file manager: the load may ask questions.
            QTimer::singleShot(0, qApp, [path] { OpenFile(path); });
        return true;
    }

private:
    DropCatcher()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
    }

    QList<QPointer<QWidget>> windows_;
    QString entered_;
};

void Shortcut(QWidget *window, const QKeySequence &keys, void (*command)(QWidget *))
{
    auto *shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, command] { command(window); });
}

} // namespace

void AcceptPatternsOn(QWidget *window)
{
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::Key_O), OpenWithDialog);
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), SaveWithDialog);
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::Key_V), [](QWidget *) { PasteFromClipboard(); });
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::Key_C), [](QWidget *) { CopyToClipboard(); });
    DropCatcher::Instance().Watch(window);
}

void OpenStartupFile(int argc, char *argv[])
{
    if (argc < 2)
        return;
    const QString path = QFile::decodeName(argv[1]);
    // Once the zoom window has laid out its grid (a tick after it appears), so that the zoom
    // area centred on the pattern has its real size.
    auto *wait = new QTimer(qApp);
    wait->setInterval(50);
    QObject::connect(wait, &QTimer::timeout, qApp, [wait, path, tries = 0]() mutable {
        if (FrmLoupe::Instance()->Timer1.isActive() && ++tries < 100)
            return;
        wait->deleteLater();
        wait->stop();
        OpenFile(path);
    });
    wait->start();
}

} // namespace MdlGame
