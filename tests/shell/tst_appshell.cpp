/*
 * Starts the whole program once and checks how its windows work together: layout, focus,
 * minimising and quitting. The test methods run in the order they are declared and share the same
 * windows and terrain, so the quit that is confirmed for good comes last. BoxDriver gets its
 * answers before the action that opens a box, because that action doesn't return until the box is
 * answered. The end handler just counts in programEnds, which lets the process outlive a confirmed
 * quit. LastActiveForm records the window used, and the task-bar window hands the focus back to
 * it.
 */
#include "BoxDriver.h"
#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "FrmTaskBar.h"
#include "Main.h"
#include "MdlGame.h"
#include "Toolkit.h"

#include <QSet>
#include <QTest>

using namespace MdlGame;

namespace {

// Raised by the handler that initTestCase installs. A test that confirms a quit and is followed by
// others must put it back to 0.
int programEnds = 0;

// The windows that ask before quitting, by name.
QWidget *Window(const QString &name)
{
    if (name == QLatin1String("FrmCmd"))
        return FrmCmd::Instance();
    if (name == QLatin1String("FrmLarge"))
        return FrmLarge::Instance();
    if (name == QLatin1String("FrmLoupe"))
        return FrmLoupe::Instance();
    return nullptr;
}

// The order matters: lastActiveFormFollowsFocus activates the windows in it, and
// quitYesAsksOnceAndEnds closes the last.
QStringList QuitWindows()
{
    return { "FrmCmd", "FrmLarge", "FrmLoupe" };
}

// Activation arrives through the event loop, so the helper waits for it before the caller looks at
// the focus.
void Activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Counts the activations a window receives. The task-bar window passes the focus on at once, so a
// look at the active window could miss its turn. The counter must go before the window does, since
// its destructor still uses it.
class ActivationCounter : public QObject
{
public:
    explicit ActivationCounter(QWidget *window)
        : window_(window)
    {
        window->installEventFilter(this);
    }
    ~ActivationCounter() override { window_->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::WindowActivate;
        // false lets the event go on to the window.
        return false;
    }
    int count = 0;

private:
    QWidget *window_;
};

} // namespace

class TstAppShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frenchAndAccessible();
    void startUpLayout();
    void taskBarWindow();
    void lastActiveFormFollowsFocus_data();
    void lastActiveFormFollowsFocus();
    void quitNoKeepsEverythingOpen_data();
    void quitNoKeepsEverythingOpen();
    void closingTaskBarWindowAsksTheQuestion();
    void taskBarButtonBringsMinimisedWindowsBack_data();
    void taskBarButtonBringsMinimisedWindowsBack();
    void quitYesAsksOnceAndEnds();
};

void TstAppShell::initTestCase()
{
    // Installed before Main(), so that the handler is in place before there is a window to close.
    SetProgramEnd([] { ++programEnds; });
    QVERIFY(!LastActiveForm);
    ShowLastActiveForm(); // nothing recorded: nothing happens
    Main();
    // Offscreen activates each window shown, the task-bar window last, which hands the focus
    // on to the window used before it; an X server without a window manager activates none.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QTRY_VERIFY(LastActiveForm && QApplication::activeWindow() == LastActiveForm.data());
    QCOMPARE(Terrain.DimX(), 100);
    QCOMPARE(Terrain.DimY(), 100);
    QCOMPARE(FrmCmd::Instance()->TxtDimX->text(), QStringLiteral("100"));
    QCOMPARE(FrmCmd::Instance()->TxtDimY->text(), QStringLiteral("100"));
    QVERIFY(!FrmCmd::Instance()->Timer1->Enabled());
    for (const QString &name : QuitWindows())
        QVERIFY2(Window(name)->isVisible(), qPrintable(name));
}

void TstAppShell::frenchAndAccessible()
{
    // Qt's own texts, such as the text boxes' context menu, are French.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("Cop&ier"));
    QCOMPARE(QCoreApplication::translate("QLineEdit", "Select All"), QStringLiteral("Tout sélectionner"));
    // The two views say what they show.
    QCOMPARE(FrmLoupe::Instance()->accessibleName(), QStringLiteral("Zoom"));
    QCOMPARE(FrmLarge::Instance()->accessibleName(), QStringLiteral("Vue d'ensemble"));
    FrmLoupe::Instance()->Timer1_Timer(); // the grid of the start-up layout, not a second later
    // A row of three becomes a column of three after one step, so the count is 3 before and after
    // it.
    Terrain.Set(1, 1, true);
    Terrain.Set(2, 1, true);
    Terrain.Set(3, 1, true);
    FrmCmd::Instance()->CmdRestart_Click();
    QVERIFY2(FrmLarge::Instance()->accessibleDescription().contains(
                 QStringLiteral("100 x 100 cellules")),
        qPrintable(FrmLarge::Instance()->accessibleDescription()));
    QVERIFY(FrmLarge::Instance()->accessibleDescription().endsWith(
        QStringLiteral("3 cellule(s) active(s)")));
    QVERIFY2(FrmLoupe::Instance()->accessibleDescription().endsWith(
                 QStringLiteral("3 cellule(s) active(s)")),
        qPrintable(FrmLoupe::Instance()->accessibleDescription()));
    // Leaves an empty terrain to the tests that follow.
    FrmCmd::Instance()->CmdErase_Click();
}

// Inside the available area whatever the scale: the specified layout when the zoom window and
// the panel fit one above the other with room for the overview on their right, else the panel
// right of the zoom window and the overview below the panel.
void TstAppShell::startUpLayout()
{
    const QRect panel = FrmCmd::Instance()->frameGeometry();
    const QRect zoom = FrmLoupe::Instance()->frameGeometry();
    const QRect overview = FrmLarge::Instance()->frameGeometry();
    const QRect area = FrmLoupe::Instance()->screen()->availableGeometry();
    for (const QRect &window : { panel, zoom, overview })
        QVERIFY2(area.contains(window),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(window.x())
                           .arg(window.y())
                           .arg(window.width())
                           .arg(window.height())));
    QCOMPARE(zoom.topLeft(), area.topLeft());
    // 512 is the side of the zoom window and 128 the least width kept for the overview. In an area
    // of 1024 x 768, a panel 200 high fits below the zoom window (712), while one 300 high does
    // not (812) and goes to its right.
    if (512 + panel.height() <= area.height() && 512 + 128 <= area.width()) {
        QCOMPARE(zoom.size(), QSize(512, 512));
        // QRect::bottom() and right() name the last pixel inside, so + 1 is the first one outside:
        // the windows touch without overlapping.
        QCOMPARE(panel.topLeft(), QPoint(area.left(), zoom.bottom() + 1));
        QCOMPARE(overview.topLeft(), QPoint(zoom.right() + 1, area.top()));
    } else {
        QCOMPARE(panel.topLeft(), QPoint(zoom.right() + 1, area.top()));
        QCOMPARE(overview.topLeft(), QPoint(zoom.right() + 1, panel.bottom() + 1));
    }
    QCOMPARE(FrmCmd::Instance()->size(),
        QSize(Toolkit::TwipsToPixelsX(6180, FrmCmd::Instance()),
            Toolkit::TwipsToPixelsY(2385, FrmCmd::Instance())));
}

void TstAppShell::taskBarWindow()
{
    FrmTaskBar *bar = FrmTaskBar::Instance();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->windowTitle(), QStringLiteral("Jeu de la vie"));
    // One pixel without a frame: the window is there for its task-bar button, which the other
    // three windows do without.
    QCOMPARE(bar->size(), QSize(1, 1));
    QVERIFY(bar->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(bar->ShowsInTaskbar());
    QVERIFY(!bar->windowIcon().isNull());
    QVERIFY(!FrmCmd::Instance()->ShowsInTaskbar());
    QVERIFY(!FrmLarge::Instance()->ShowsInTaskbar());
    QVERIFY(!FrmLoupe::Instance()->ShowsInTaskbar());
}

void TstAppShell::lastActiveFormFollowsFocus_data()
{
    QTest::addColumn<QStringList>("order");
    const QStringList windows = QuitWindows();
    QTest::newRow("in order") << windows;
    // The two orders end on different windows, so a focus that came back to one fixed window would
    // fail one of them.
    QStringList reversed(windows.rbegin(), windows.rend());
    QTest::newRow("reversed") << reversed;
}

void TstAppShell::lastActiveFormFollowsFocus()
{
    QFETCH(QStringList, order);
    for (const QString &name : order) {
        Activate(Window(name));
        QTRY_COMPARE(LastActiveForm.data(), Window(name));
    }
    QWidget *last = Window(order.back());
    // Activating the task-bar window hands the focus back to the last window used.
    ActivationCounter barActivations(FrmTaskBar::Instance());
    FrmTaskBar::Instance()->activateWindow();
    // The bar's own activation is awaited first: last may still be active at this point, and the
    // next check could pass before anything had happened.
    QTRY_VERIFY(barActivations.count > 0);
    QTRY_COMPARE(QApplication::activeWindow(), last);
    QCOMPARE(LastActiveForm.data(), last);
}

void TstAppShell::quitNoKeepsEverythingOpen_data()
{
    QTest::addColumn<QString>("window");
    for (const QString &name : QuitWindows())
        QTest::newRow(qPrintable(name)) << name;
}

void TstAppShell::quitNoKeepsEverythingOpen()
{
    QFETCH(QString, window);
    TestSupport::BoxDriver boxes;
    boxes.Answer(QStringLiteral("Non"));
    boxes.Answer(QStringLiteral("Non"));
    // close() returns false when the window refuses the close event, here because of the "Non".
    QVERIFY(!Window(window)->close());
    QVERIFY(!Window(window)->close()); // asks again
    QCOMPARE(boxes.Seen().size(), 2);
    const TestSupport::SeenBox &box = boxes.Seen().front();
    QCOMPARE(box.text, QStringLiteral("Voulez-vous quitter l'application ?"));
    QCOMPARE(box.title, QStringLiteral("Quitter ?"));
    QCOMPARE(box.icon, QMessageBox::Question);
    // Compared as sets, since the order of the buttons in a message box depends on the platform.
    QCOMPARE(QSet<QString>(box.buttons.begin(), box.buttons.end()),
        QSet<QString>({ QStringLiteral("Oui"), QStringLiteral("Non") }));
    for (const QString &name : QuitWindows())
        QVERIFY2(Window(name)->isVisible(), qPrintable(name));
    QVERIFY(FrmTaskBar::Instance()->isVisible());
    QCOMPARE(programEnds, 0);

    // The flag the close handlers pass.
    boxes.Answer(QStringLiteral("Non"));
    std::int16_t cancel = 0;
    // A refusal writes 1 into the flag. It starts at 0 here, so the check proves the write.
    ConfirmQuit(cancel);
    QCOMPARE(cancel, 1);
}

void TstAppShell::closingTaskBarWindowAsksTheQuestion()
{
    TestSupport::BoxDriver boxes;
    boxes.Answer(QStringLiteral("Non"));
    QVERIFY(!FrmTaskBar::Instance()->close());
    QCOMPARE(boxes.Seen().size(), 1);
    QCOMPARE(boxes.Seen().front().text, QStringLiteral("Voulez-vous quitter l'application ?"));
    QVERIFY(FrmTaskBar::Instance()->isVisible());
    for (const QString &name : QuitWindows())
        QVERIFY2(Window(name)->isVisible(), qPrintable(name));
    QCOMPARE(programEnds, 0);

    boxes.Answer(QStringLiteral("Oui"));
    // A single "Oui" closes the bar and the three other windows. The end handler just counted, so
    // they can be shown again below.
    QVERIFY(FrmTaskBar::Instance()->close());
    QCOMPARE(programEnds, 1);
    for (const QString &name : QuitWindows())
        QVERIFY2(!Window(name)->isVisible(), qPrintable(name));
    // Back to running for the tests after this one.
    programEnds = 0;
    for (const QString &name : QuitWindows())
        Window(name)->show();
    FrmTaskBar::Instance()->show();
}

void TstAppShell::taskBarButtonBringsMinimisedWindowsBack_data()
{
    QTest::addColumn<QStringList>("minimised");
    QTest::newRow("the overview") << QStringList { "FrmLarge" };
    QTest::newRow("all three") << QuitWindows();
}

void TstAppShell::taskBarButtonBringsMinimisedWindowsBack()
{
    QFETCH(QStringList, minimised);
    // Without a window manager nothing is ever iconified on X11: the end-to-end scenario tries
    // it under openbox.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QSKIP("minimising needs a window manager");
    // Makes the zoom window the last one used before anything is minimised. The focus has to come
    // back to it at the end, whether it was minimised itself or not.
    Activate(FrmLoupe::Instance());
    QTRY_COMPARE(LastActiveForm.data(), static_cast<QWidget *>(FrmLoupe::Instance()));
    for (const QString &name : minimised) {
        Window(name)->showMinimized();
        QTRY_VERIFY2(Window(name)->isMinimized(), qPrintable(name));
    }
    FrmTaskBar::Instance()->activateWindow();
    for (const QString &name : QuitWindows())
        QTRY_VERIFY2(!Window(name)->isMinimized() && Window(name)->isVisible(), qPrintable(name));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(FrmLoupe::Instance()));
}

void TstAppShell::quitYesAsksOnceAndEnds()
{
    TestSupport::BoxDriver boxes;
    boxes.Answer(QStringLiteral("Oui"));
    boxes.Answer(QStringLiteral("Non")); // a second question would take this one
    // The other windows close along with this one without asking: one box seen, and the "Non"
    // still pending.
    QVERIFY(Window(QuitWindows().back())->close());
    QCOMPARE(boxes.Seen().size(), 1);
    QCOMPARE(boxes.Pending(), 1);
    QCOMPARE(programEnds, 1);
    for (const QString &name : QuitWindows())
        QVERIFY2(!Window(name)->isVisible(), qPrintable(name));
}

QTEST_MAIN(TstAppShell)
#include "tst_appshell.moc"
