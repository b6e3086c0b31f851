/*
 * Checks that the panel, the overview and the zoom window take the same file and clipboard
 * shortcuts, and that a pattern file dropped on any of them opens. The windows are prepared once
 * in initTestCase(); each drop row then writes a small pattern file, sends the drag and drop
 * events by hand and watches the shared terrain change.
 */
#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "MdlGame.h"
#include "ShellHost.h"
#include "WindowInput.h"

#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace MdlGame;

namespace {

QList<QWidget *> Windows()
{
    // The order matters: the drop rows pick a window by its index here.
    return { FrmCmd::Instance(), FrmLarge::Instance(), FrmLoupe::Instance() };
}

// A file manager's drag of one file over target, then the drop.
void DropFile(QWidget *target, const QString &path)
{
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(path) });
    mime.setText(path); // as file managers also offer it: a text box must not take it
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A real drag delivers the drop only after an accepted enter, so a refusal ends the helper
    // before the drop is sent.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace

class TestWindowInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InstallShellHost();
        for (QWidget *window : Windows()) {
            AcceptPatternsOn(window);
            window->show();
        }
        FrmLoupe::Instance()->Timer1_Timer();
    }

    void everyWindowHasTheShortcuts()
    {
        for (QWidget *window : Windows()) {
            QStringList keys;
            // The search includes nested children, so shortcuts tied to a narrower context, such
            // as one widget, are left out.
            for (const QShortcut *shortcut : window->findChildren<QShortcut *>())
                if (shortcut->context() == Qt::WindowShortcut)
                    keys << shortcut->key().toString();
            for (const char *wanted : { "Ctrl+O", "Ctrl+Shift+S", "Ctrl+V", "Ctrl+C" })
                QVERIFY2(keys.contains(wanted), qPrintable(window->windowTitle() + ": " + wanted));
            QVERIFY(window->acceptDrops());
        }
    }

    void aFileDroppedOnAnyWindowOpens_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("onTextBox");
        QTest::newRow("panel") << 0 << false;
        QTest::newRow("panel, over a text box") << 0 << true;
        QTest::newRow("overview") << 1 << false;
        QTest::newRow("zoom") << 2 << false;
    }
    void aFileDroppedOnAnyWindowOpens()
    {
        QFETCH(int, window);
        QFETCH(bool, onTextBox);
        // Starts at a size other than 131, so the check below cannot pass on a terrain left by the
        // previous row.
        ResizeTerrain(10, 10);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("glider.rle"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n");
        file.close();
        QWidget *target = Windows()[window];
        QLineEdit *box = onTextBox ? FrmCmd::Instance()->TxtDimX : nullptr;
        DropFile(box ? static_cast<QWidget *>(box) : target, path);
        // Retried, so the file may also be opened after the drop event has returned.
        QTRY_COMPARE(Terrain.DimX(), 131);
        QCOMPARE(Terrain.DimY(), 131);
        // The glider's rows hold 1, 1 and 3 live cells.
        QCOMPARE(Terrain.LiveCount(), std::int64_t(5));
        if (box)
            QCOMPARE(box->text(), QStringLiteral("131")); // the fit's text, not the file's name
    }
};

QTEST_MAIN(TestWindowInput)
#include "tst_windowinput.moc"
