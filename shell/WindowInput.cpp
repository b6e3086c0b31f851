#include "WindowInput.h"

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
        const QString path = DroppedFile(drop->mimeData());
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
    QTimer::singleShot(0, qApp, [path] { OpenFile(path); });
}

} // namespace MdlGame
