/*
 * Drives the one command panel of a cellular automaton as a user would, with clicks, keys and
 * answers to boxes, then compares labels, timers, terrain, generation count and written files with
 * expected values. Panel, terrain and counter are shared by the whole process and keep what a test
 * leaves in them, so tests that depend on them begin with Fixture, which puts back a blinker at
 * generation 5. initTestCase has to come first: it reads the window's load values before any event
 * runs, then shows it. A command's click returns only once its boxes are answered, so the answers
 * are queued in a BoxDriver beforehand. For long work the worker is held back while a WhileWorking
 * callback looks at the program from inside the command.
 */
#include "AddressSpaceLimit.h"
#include "BoxDriver.h"
#include "FrmCmd.h"
#include "FrmLoadFile.h"
#include "FrmLoupe.h"
#include "HeldWorker.h"
#include "MdlGame.h"
#include "ProgramFolder.h"
#include "Picture.h"
#include "RunTools.h"
#include "SaveCodec.h"
#include "ShellHost.h"
#include "Toolkit.h"
#include "ZoomArea.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QGroupBox>
#include <QInputDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace MdlGame;

namespace {

FrmCmd *Cmd()
{
    return FrmCmd::Instance();
}

// Gives null when no child has that object name or when it is of another class, so the names in
// the data rows have to match the object names letter for letter.
template <class Widget = QWidget>
Widget *Control(const QString &name)
{
    return Cmd()->findChild<Widget *>(name);
}

// A 10 x 10 terrain with a blinker, five generations old; the simulation timer on or off with
// a period long enough never to tick during a test.
void Fixture(bool running)
{
    // The zoom window lays itself out a second after it was created or resized, and that layout
    // writes the terrain's size into the dimension boxes: on a loaded machine it would land in
    // the middle of a test that has typed into them.
    QTRY_VERIFY_WITH_TIMEOUT(!FrmLoupe::Instance()->Timer1.isActive(), 10000);
    // Comes before the cells and the counter: a resize leaves an empty terrain, so the three cells
    // set next are the only live ones.
    ResizeTerrain(10, 10);
    // A horizontal blinker in row 5, x from 4 to 6. One step turns it into column 5, y from 4 to
    // 6: still three cells, so the live count stays 3 however many steps have run.
    for (int x = 4; x <= 6; ++x)
        Terrain.Set(x, 5, true);
    // Starting at 5 tells the outcomes apart: 0 after a reset, 6 after one step, 5 when nothing
    // happened.
    GenerationCount = 5;
    // The box and the timer get the same period, so a test that presses the period's OK button
    // without typing applies 100000 again and changes nothing.
    Cmd()->TxtFreq->setText(QStringLiteral("100000"));
    Cmd()->Timer1->SetInterval(100000);
    Cmd()->Timer1->SetEnabled(running);
}

// A click that is waiting in the queue when a command's boxes or event pass come to run it.
void PostClick(QWidget *widget, QPoint at)
{
    const QPointF point(at);
    const QPointF global(widget->mapToGlobal(at));
    // postEvent takes ownership of the events and returns at once; sending them instead would run
    // the click here, before the command reaches its event pass.
    QCoreApplication::postEvent(widget,
        new QMouseEvent(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier));
    // The last button argument is the state after the event: left is held after the press, nothing
    // after the release.
    QCoreApplication::postEvent(widget,
        new QMouseEvent(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
            Qt::NoModifier));
}

// The zoom window's image that shows cell (x, y).
std::int32_t ZoomImageOf(int x, int y)
{
    // The images run row by row, Width + 1 to a row, from the area's top left cell. With Left 0,
    // Top 0 and Width 9, cell (5, 5) is image 5 + 5 * 10 = 55. The cell has to lie inside the
    // area, as nothing is checked here.
    return (x - ZoomArea.Left) + (y - ZoomArea.Top) * (ZoomArea.Width + 1);
}

// Presses a box's button after everything already queued has run.
void PressAfterQueue(QWidget *box, const QString &button)
{
    // The queued call goes behind the events already posted, so a click posted just before is
    // delivered while the box is still open. A direct click would close the box first, and the
    // posted click would meet a later stage of the command. Without such a button the box is
    // closed, so the command can still end.
    if (QAbstractButton *found = TestSupport::BoxDriver::FindButton(box, button))
        QMetaObject::invokeMethod(found, &QAbstractButton::click, Qt::QueuedConnection);
    else
        box->close();
}

// Closes whatever box is left, so that a failing test never hangs.
void CloseAnyBox(QWidget *box)
{
    // The message box has to be tried first, because it is a QDialog too and would otherwise be
    // rejected instead of answered. One without a default button falls through to the reject.
    if (auto *message = qobject_cast<QMessageBox *>(box); message && message->defaultButton())
        message->defaultButton()->click();
    else if (auto *dialog = qobject_cast<QDialog *>(box))
        dialog->reject();
    else
        box->close();
}


// A file that is missing or can't be opened gives an empty array, so a comparison with real
// contents fails instead of stopping the test program.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop for the given time, so timers tick and posted events arrive. QTRY_VERIFY
// gives up after five seconds by default, and the timer's lambda writes to a local variable, so
// the time asked for has to stay well below that.
void WaitEventsFor(int milliseconds)
{
    bool waited = false;
    QTimer::singleShot(milliseconds, [&waited] { waited = true; });
    QTRY_VERIFY(waited);
}

} // namespace

// Qt Test calls the private slots in the order declared, initTestCase first, and repeats a test
// for each row of the slot that has the same name with _data added. State left by one test meets
// the next in that order.
class TstFrmCmd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window();
    void controls_data();
    void controls();
    void keyboardOrder();
    void labelsFollowTemplatesAfterStep();
    void countersAreTrue_data();
    void countersAreTrue();
    void accessKeysAndNames();
    void returnInABoxApplies_data();
    void returnInABoxApplies();
    void titleShowsTheMeasuredRate();
    void clockLabel();
    void buttons_data();
    void buttons();
    void timerTickSteps();
    void noStepWhileLoading();
    void queuedClickDroppedDuringCommand_data();
    void queuedClickDroppedDuringCommand();
    void ticksStopAtTheSaveName();
    void longSaveLeavesTheWindowAlive_data();
    void longSaveLeavesTheWindowAlive();
    void randomFillOffTheInterfaceThread_data();
    void randomFillOffTheInterfaceThread();
    void period_data();
    void period();
    void boxBelongsToItsWindow();
    void zeroPeriodKeepsThePrevious();
    void resize_data();
    void resize();
    void cancelRestoresBoxes();
    void dimensionRefused_data();
    void dimensionRefused();
    void terrainTooLargeForMemoryRefused();
    void selectAllOnFocus_data();
    void selectAllOnFocus();

private:
    // Kept out of the slots section, otherwise Qt Test would run it as a test of its own.
    void Show();
};

void TstFrmCmd::initTestCase()
{
    // The clock handed over gives the same number at each call, so what is seeded from it does not
    // vary from run to run.
    SetRandomSeedClock([] { return 1.0f; });
    InstallShellHost();
    // Before any event runs: the window as it loads.
    FrmCmd *panel = Cmd();
    QCOMPARE(panel->TxtFreq->text(), QStringLiteral("100"));
    QCOMPARE(panel->Timer1->Interval(), 100);
    // Nothing steps until a button starts the simulation, while the one-second timer is on from
    // the moment of loading.
    QVERIFY(!panel->Timer1->Enabled());
    QCOMPARE(panel->Timer2->Interval(), 1000);
    QVERIFY(panel->Timer2->Enabled());
    // Real values from the start, never a template.
    QCOMPARE(panel->LblCount->text(), QStringLiteral("0 cellule(s) active(s)"));
    QCOMPARE(panel->LblIte->text(), QStringLiteral("Itération n° 0"));
    QCOMPARE(panel->LblCountSelect->text(), QStringLiteral("0 cellule(s) active(s) dans le zoom"));
    QVERIFY(QRegularExpression(QStringLiteral("^Heure : \\d\\d:\\d\\d:\\d\\d$"))
                .match(panel->LblTime->text())
                .hasMatch());
    // Shown only after the load values were read, because waiting for the window to become active
    // runs the event loop, and a timer tick could change a label.
    Show();
}

void TstFrmCmd::Show()
{
    Cmd()->show();
    Cmd()->activateWindow();
    // The focus and keyboard tests need an active window. A failure here returns from this helper
    // only; the calling test is marked as failed but goes on.
    QVERIFY(QTest::qWaitForWindowActive(Cmd()));
}

void TstFrmCmd::window()
{
    FrmCmd *panel = Cmd();
    QCOMPARE(panel->windowTitle(), QStringLiteral("Commandes"));
    // A twip is 1/1440 of an inch, so at 96 dots per inch 15 twips make a pixel and the client
    // area is 412 x 159.
    const QSize client(Toolkit::TwipsToPixelsX(6180, panel), Toolkit::TwipsToPixelsY(2385, panel));
    QCOMPARE(panel->size(), client);
    // Minimum and maximum both equal to the size mean that the user can't resize the panel.
    QCOMPARE(panel->minimumSize(), client);
    QCOMPARE(panel->maximumSize(), client);
    QVERIFY(!(panel->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(panel->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!panel->ShowsInTaskbar());
    // Return has to apply the box that has the focus, as returnInABoxApplies checks; a default
    // button could take the key for itself.
    for (QPushButton *button : panel->findChildren<QPushButton *>()) {
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    }
}

void TstFrmCmd::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("autoSize");
    const QString window = QStringLiteral("FrmCmd");
    struct Row
    {
        // An empty container name stands for the panel itself. An empty caption means that the
        // text is not compared, because it changes while the program runs or with the terrain.
        const char *name, *kind, *in;
        QString caption;
        QRect twips;
        bool autoSize;
    };
    // Rectangles are x, y, width and height in twips, measured from the container and not from the
    // window. In auto-sized rows only the position counts, as the width follows from the text.
    const Row rows[] = {
        { "Frame1", "QGroupBox", "", "Fichier", { 0, 0, 2745, 780 }, false },
        { "CmdSave", "QPushButton", "Frame1", "&Enregistrer", { 60, 210, 1275, 465 }, false },
        { "CmdLoad", "QPushButton", "Frame1", "&Charger", { 1365, 210, 1275, 465 }, false },
        { "Frame2", "QGroupBox", "", "Fréquence de rafraichissement", { 2760, 0, 2385, 585 },
            false },
        { "TxtFreq", "Toolkit::TextBox", "Frame2", "100", { 45, 225, 1005, 285 }, false },
        { "Label1", "Toolkit::Label", "Frame2", "ms", { 1080, 255, 195, 195 }, true },
        { "CmdFreq", "QPushButton", "Frame2", "O&K", { 1320, 225, 390, 285 }, false },
        { "Frame3", "QGroupBox", "", "Simulation", { 0, 810, 6180, 675 }, false },
        { "CmdRestart", "QPushButton", "Frame3", "Pa&s à pas", { 75, 195, 960, 390 }, false },
        { "CmdSleep", "QPushButton", "Frame3", "&Pause", { 1035, 195, 690, 390 }, false },
        { "CmdContinue", "QPushButton", "Frame3", "C&ontinuer", { 1725, 195, 810, 390 }, false },
        { "CmdErase", "QPushButton", "Frame3", "E&ffacer", { 2535, 195, 705, 390 }, false },
        { "CmdRandom", "QPushButton", "Frame3", "Répar&tir aléatoirement", { 3240, 195, 1755, 390 },
            false },
        { "CmdRefresh", "QPushButton", "Frame3", "&Rafraichir", { 4995, 195, 1110, 390 }, false },
        { "Frame4", "QGroupBox", "", "Dimension de l'air de simulation", { 0, 1500, 3120, 885 },
            false },
        { "Label2", "Toolkit::Label", "Frame4", "Dimension X :", { 75, 225, 975, 195 }, true },
        { "TxtDimX", "Toolkit::TextBox", "Frame4", "", { 1110, 195, 915, 285 }, false },
        { "CmdResize", "QPushButton", "Frame4", "&Valider", { 2040, 195, 990, 285 }, false },
        { "Label3", "Toolkit::Label", "Frame4", "Dimension Y :", { 75, 525, 975, 195 }, true },
        { "TxtDimY", "Toolkit::TextBox", "Frame4", "", { 1110, 480, 915, 285 }, false },
        { "CmdCancel", "QPushButton", "Frame4", "&Annuler", { 2040, 480, 990, 285 }, false },
        { "LblCount", "Toolkit::Label", "", "", { 3120, 1515, 1425, 195 }, true },
        { "LblCountSelect", "Toolkit::Label", "", "", { 3120, 1710, 3120, 195 }, true },
        { "LblIte", "Toolkit::Label", "", "", { 3120, 1890, 1020, 195 }, true },
        { "LblTime", "Toolkit::Label", "", "", { 3120, 2070, 780, 195 }, true },
    };
    for (const Row &row : rows) {
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromLatin1(row.kind)
                                << (*row.in ? QString::fromLatin1(row.in) : window) << row.caption
                                << row.twips << row.autoSize;
    }
}

void TstFrmCmd::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, in);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(bool, autoSize);
    QWidget *control = Control(name);
    QVERIFY(control);
    // The class name comes from the meta-object, so it carries its namespace and has to be the
    // exact class: a plain QLineEdit would not pass for Toolkit::TextBox.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QWidget *parent = control->parentWidget();
    QCOMPARE(parent == Cmd() ? QStringLiteral("FrmCmd") : parent->objectName(), in);

    auto x = [control](int t) { return Toolkit::TwipsToPixelsX(t, control); };
    auto y = [control](int t) { return Toolkit::TwipsToPixelsY(t, control); };
    // The size is the difference of two converted edges, so neighbours that share an edge in twips
    // share it in pixels whatever the rounding. At 96 dots per inch CmdSave runs from 60 to 1335
    // twips, pixels 4 to 89, and is 85 wide. The right edge is left plus width because
    // QRect::right() gives one less.
    const QRect designed(x(twips.left()), y(twips.top()),
        x(twips.left() + twips.width()) - x(twips.left()),
        y(twips.top() + twips.height()) - y(twips.top()));
    if (autoSize) {
        QCOMPARE(control->pos(), designed.topLeft());
        // The width has to follow the font and the current text, which a fixed number could not
        // express.
        QCOMPARE(control->width(), control->sizeHint().width());
    } else {
        QCOMPARE(control->geometry(), designed);
    }

    // Nothing may be cut off: the caption fits the control, the control fits its container.
    const QFontMetrics metrics(control->font());
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), caption);
        // The ampersand only marks the access key and is not drawn, so it is taken out before
        // measuring. The 6 pixels leave room for the button's border.
        QVERIFY(metrics.horizontalAdvance(QString(caption).remove('&')) + 6 <= button->width());
    } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
        QCOMPARE(frame->title(), caption);
        QVERIFY(metrics.horizontalAdvance(caption) + 12 <= frame->width());
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        if (!caption.isEmpty())
            QCOMPARE(label->text(), caption);
    } else if (auto *box = qobject_cast<QLineEdit *>(control)) {
        // The dimension boxes have no caption in the table, since they show the current terrain
        // size.
        if (!caption.isEmpty())
            QCOMPARE(box->text(), caption);
    }
    QVERIFY2(parent->rect().contains(control->geometry()),
        qPrintable(QStringLiteral("%1 leaves its container").arg(name)));
}

void TstFrmCmd::keyboardOrder()
{
    // The order is not that of the layout: the file buttons come late although they are at the
    // top, and CmdRefresh is last although it sits in the simulation frame.
    const QStringList expected
        = { "TxtFreq", "CmdFreq", "CmdRestart", "CmdSleep", "CmdContinue", "CmdErase", "CmdRandom",
              "TxtDimX", "TxtDimY", "CmdResize", "CmdCancel", "CmdSave", "CmdLoad", "CmdRefresh" };
    QStringList order;
    QWidget *widget = Cmd()->TxtFreq;
    // The focus chain is a ring, so the walk ends when it is back at TxtFreq. The size test is a
    // second way out: once 15 names are gathered against the 14 expected, the walk stops and the
    // comparison fails.
    do {
        // The chain also holds frames, labels and the window itself; only enabled widgets of this
        // window that Tab can reach are kept.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()
            && widget->window() == Cmd() && widget != Cmd())
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != Cmd()->TxtFreq && order.size() <= expected.size());
    QCOMPARE(order, expected);
}

void TstFrmCmd::labelsFollowTemplatesAfterStep()
{
    Fixture(false);
    // One step from generation 5 gives 6, and the turned blinker still has three cells.
    QTest::mouseClick(Cmd()->CmdRestart, Qt::LeftButton);
    QCOMPARE(Cmd()->LblCount->text(), QStringLiteral("3 cellule(s) active(s)"));
    QCOMPARE(Cmd()->LblIte->text(), QStringLiteral("Itération n° 6"));
    // The label has to be resized with its new text, or a longer count would be cut off.
    QCOMPARE(Cmd()->LblCount->width(), Cmd()->LblCount->sizeHint().width());
    // The step writes the zoom area's count too, with its template.
    QVERIFY(Cmd()->LblCountSelect->text().endsWith(
        QStringLiteral(" cellule(s) active(s) dans le zoom")));
}

// After each button that changes the terrain or the generation without a step, the two
// counters tell what is there now.
void TstFrmCmd::countersAreTrue_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("iteration");
    QTest::newRow("Effacer: an empty terrain at iteration 0")
        << "CmdErase" << "0 cellule(s) active(s)" << "Itération n° 0";
    QTest::newRow("Valider: an empty terrain at iteration 0")
        << "CmdResize" << "0 cellule(s) active(s)" << "Itération n° 0";
    // The fill adds a quarter of the 100 cells to the three already alive, 25 + 3 = 28, and does
    // not count as a generation.
    QTest::newRow("Répartir: the cells now alive")
        << "CmdRandom" << "28 cellule(s) active(s)" << "Itération n° 5";
}

void TstFrmCmd::countersAreTrue()
{
    QFETCH(QString, button);
    QFETCH(QString, count);
    QFETCH(QString, iteration);
    Fixture(false);
    QTest::mouseClick(Cmd()->CmdRestart, Qt::LeftButton); // the labels of a step: 3 and 6
    // Changed without telling the panel, whose label still says 6. A button passes only if it
    // writes the label again from the counter: the fill has to show 5, the two others 0.
    GenerationCount = 5;
    QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
    QCOMPARE(Cmd()->LblCount->text(), count);
    QCOMPARE(Cmd()->LblIte->text(), iteration);
}

void TstFrmCmd::accessKeysAndNames()
{
    QSet<QChar> keys;
    // The character after the ampersand is the access key: K for "O&K", s for "Pa&s à pas". Letter
    // case makes no difference to it, hence the lower case before comparing.
    for (QPushButton *button : Cmd()->findChildren<QPushButton *>()) {
        const qsizetype amp = button->text().indexOf(u'&');
        QVERIFY2(amp >= 0 && amp + 1 < button->text().size(), qPrintable(button->objectName()));
        const QChar key = button->text().at(amp + 1).toLower();
        // With a key shared by two buttons Qt finds the shortcut ambiguous and moves the focus
        // instead of clicking.
        QVERIFY2(!keys.contains(key), qPrintable(button->text()));
        keys.insert(key);
    }
    QSet<QString> names;
    for (QWidget *control : Cmd()->findChildren<QWidget *>()) {
        // A screen reader stops where Tab stops, so only those controls need a name, and each a
        // different one.
        if (!(control->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        const QString name = accessible->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty() && !names.contains(name), qPrintable(control->objectName()));
        names.insert(name);
    }
    // A text box has no caption of its own, and the label beside it is a separate widget, so these
    // names have to be given explicitly.
    QCOMPARE(Cmd()->TxtDimX->accessibleName(), QStringLiteral("Dimension X"));
    QCOMPARE(Cmd()->TxtDimY->accessibleName(), QStringLiteral("Dimension Y"));
}

void TstFrmCmd::returnInABoxApplies_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QSize>("terrain");
    // Each row also names the value that must not move: the period row keeps 10 x 10 and the
    // dimension rows keep 100000, so Return is seen to apply its own group only.
    QTest::newRow("Return in the period box means OK")
        << "TxtFreq" << "250" << 250 << QSize(10, 10);
    QTest::newRow("Return in Dimension X means Valider")
        << "TxtDimX" << "20" << 100000 << QSize(20, 10);
    QTest::newRow("Return in Dimension Y means Valider")
        << "TxtDimY" << "7" << 100000 << QSize(10, 7);
}

void TstFrmCmd::returnInABoxApplies()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(int, interval);
    QFETCH(QSize, terrain);
    Fixture(false);
    auto *edit = Control<Toolkit::TextBox>(box);
    // Only one box is typed into. For a dimension row the other one still shows 10 from the
    // fixture, and Valider reads both.
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(Cmd()->Timer1->Interval(), interval);
    QCOMPARE(QSize(Terrain.DimX(), Terrain.DimY()), terrain);
}

void TstFrmCmd::titleShowsTheMeasuredRate()
{
    Fixture(false);
    // A period of 5 ms allows at most 1000 / 5 = 200 generations a second, which is the upper
    // bound checked below.
    Cmd()->Timer1->SetInterval(5);
    QTest::mouseClick(Cmd()->CmdContinue, Qt::LeftButton);
    const QRegularExpression rate(QStringLiteral("^Commandes : (\\d+) générations/s$"));
    // The rate has to be measured over some time before the title can show it, so the test polls
    // for up to three seconds.
    QTRY_VERIFY_WITH_TIMEOUT(rate.match(Cmd()->windowTitle()).hasMatch(), 3000);
    const int shown = rate.match(Cmd()->windowTitle()).captured(1).toInt();
    QVERIFY2(shown >= 1 && shown <= 200, qPrintable(Cmd()->windowTitle()));
    QTest::mouseClick(Cmd()->CmdSleep, Qt::LeftButton);
    // No rate may stay in the title of a stopped simulation.
    QCOMPARE(Cmd()->windowTitle(), QStringLiteral("Commandes"));
}

void TstFrmCmd::clockLabel()
{
    const QRegularExpression clock(QStringLiteral("^Heure : [0-2]\\d:[0-5]\\d:[0-5]\\d$"));
    QTRY_VERIFY_WITH_TIMEOUT(clock.match(Cmd()->LblTime->text()).hasMatch(), 3000);
}

void TstFrmCmd::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("runningAfter");
    // The numbers in the rows carry the suffix ll because Qt Test wants the exact type of the
    // column; a plain int would be refused when the row is built.
    QTest::addColumn<qint64>("generation");
    QTest::addColumn<qint64>("live");
    // Rows start from generation 5 with three live cells, so 6 means one step, 5 means none and 0
    // means a reset.
    QTest::newRow("Pas à pas steps once, stopped") << "CmdRestart" << false << false << 6ll << 3ll;
    QTest::newRow("Pas à pas steps once, keeps running")
        << "CmdRestart" << true << true << 6ll << 3ll;
    QTest::newRow("Pause stops") << "CmdSleep" << true << false << 5ll << 3ll;
    QTest::newRow("Continuer starts") << "CmdContinue" << false << true << 5ll << 3ll;
    QTest::newRow("Effacer stops and empties") << "CmdErase" << true << false << 0ll << 0ll;
    QTest::newRow("Répartir adds a quarter, keeps running")
        << "CmdRandom" << true << true << 5ll << 28ll;
    QTest::newRow("Rafraichir changes nothing") << "CmdRefresh" << true << true << 5ll << 3ll;
    QTest::newRow("Annuler changes nothing") << "CmdCancel" << true << true << 5ll << 3ll;
    QTest::newRow("OK keeps the run state") << "CmdFreq" << true << true << 5ll << 3ll;
    // Valider is no shortcut for an unchanged size: it clears the terrain and stops the simulation
    // all the same.
    QTest::newRow("Valider with the same size empties and stops")
        << "CmdResize" << true << false << 0ll << 0ll;
}

void TstFrmCmd::buttons()
{
    QFETCH(QString, button);
    QFETCH(bool, running);
    QFETCH(bool, runningAfter);
    QFETCH(qint64, generation);
    QFETCH(qint64, live);
    // The boxes still hold the fixture's values, so OK applies 100000 and Valider applies 10 x 10
    // without any typing.
    Fixture(running);
    QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
    QCOMPARE(Cmd()->Timer1->Enabled(), runningAfter);
    QCOMPARE(GenerationCount, generation);
    QCOMPARE(Terrain.LiveCount(), live);
    QCOMPARE(Terrain.DimX(), 10);
    QCOMPARE(Terrain.DimY(), 10);
}

void TstFrmCmd::timerTickSteps()
{
    Fixture(false);
    Cmd()->TxtFreq->setText(QStringLiteral("1"));
    QTest::mouseClick(Cmd()->CmdFreq, Qt::LeftButton);
    QTest::mouseClick(Cmd()->CmdContinue, Qt::LeftButton);
    // From generation 5 this takes at least three ticks, so a timer that fires only once does not
    // pass.
    QTRY_VERIFY(GenerationCount >= 8);
    QTest::mouseClick(Cmd()->CmdSleep, Qt::LeftButton);
    const qint64 stopped = GenerationCount;
    // Twenty periods of 1 ms go by with events running; a timer still on would step within them.
    WaitEventsFor(20);
    QCOMPARE(GenerationCount, stopped);
}

void TstFrmCmd::noStepWhileLoading()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The load dialog lists the files of this folder, so pointing it at the temporary one keeps
    // files from elsewhere out of the test.
    Files::SetProgramDirectory(dir.path());
    QFile list(dir.filePath(QStringLiteral("broken.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("not a list of cells\n");
    list.close();

    Fixture(true);
    // Replaces the fixture's long period, so that ticks really compete with the load.
    Cmd()->Timer1->SetInterval(1);
    // The steps wait in order, one for each box, and have to be in place before the click that
    // opens the first.
    TestSupport::BoxDriver boxes;
    boxes.Then([](QWidget *box) {
        auto *dialog = qobject_cast<FrmLoadFile *>(box);
        QVERIFY(dialog);
        // The list shows an entry made from the file name, not the name itself, so EntryFor is
        // needed to find it.
        const QList<QListWidgetItem *> items = dialog->Lst->findItems(
            FrmLoadFile::EntryFor(QStringLiteral("broken.txt")), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        dialog->Lst->setCurrentItem(items.front());
        dialog->CmdOpen->click();
    });
    // The failure's message comes while the load is under way; the 1 ms timer keeps ticking
    // the whole time the box stays open, and must not step the terrain.
    qint64 generationAtMessage = -1;
    qint64 generationAfterWait = -1;
    boxes.Then([&](QWidget *box) {
        generationAtMessage = GenerationCount;
        // The message stays open for 40 ms, about forty ticks, before OK is pressed. The box is
        // captured by value because the outer lambda, and its parameter with it, is gone by then;
        // as the timer's context it also cancels the call if it is destroyed first.
        QTimer::singleShot(40, box, [&, box] {
            generationAfterWait = GenerationCount;
            TestSupport::BoxDriver::FindButton(box, QStringLiteral("OK"))->click();
        });
    });
    QTest::mouseClick(Cmd()->CmdLoad, Qt::LeftButton);
    // Put back before the checks, because a failing comparison returns at once and would leave the
    // next tests in this folder.
    Files::SetProgramDirectory({});
    QCOMPARE(boxes.Seen().size(), 2);
    QVERIFY(generationAtMessage >= 5); // the dialog itself lets the simulation run
    QCOMPARE(generationAfterWait, generationAtMessage);
    QCOMPARE(GenerationCount, generationAtMessage);
    // The simulation was running before, so a load that failed leaves it stopped.
    QVERIFY(!Cmd()->Timer1->Enabled());
}

// A picture import lets pending events run once, and a save waits at its questions: a click
// queued meanwhile on the panel or in the zoom window is dropped, not run inside the command.
void TstFrmCmd::queuedClickDroppedDuringCommand_data()
{
    QTest::addColumn<bool>("load"); // else a save, the click arriving at the BMP question
    QTest::addColumn<QString>("target"); // a panel button, or "zoom" for a cell of the zoom
    QTest::addColumn<QString>("chosen"); // the file a load chooses
    const QString bmp = QStringLiteral("glider.bmp");
    QTest::newRow("picture import, Enregistrer") << true << "CmdSave" << bmp;
    QTest::newRow("picture import, Charger") << true << "CmdLoad" << bmp;
    QTest::newRow("pattern file, Enregistrer") << true << "CmdSave" << "glider.rle";
    QTest::newRow("save, Effacer") << false << "CmdErase" << bmp;
    QTest::newRow("save, Répartir aléatoirement") << false << "CmdRandom" << bmp;
    QTest::newRow("save, Pas à pas") << false << "CmdRestart" << bmp;
    QTest::newRow("save, a zoom cell") << false << "zoom" << bmp;
}

void TstFrmCmd::queuedClickDroppedDuringCommand()
{
    QFETCH(bool, load);
    QFETCH(QString, target);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Files::SetProgramDirectory(dir.path());
    Fixture(false);
    FrmLoupe *zoom = FrmLoupe::Instance();
    if (target == QLatin1String("zoom")) {
        zoom->show();
        // The click on the zoom is placed by the geometry of an image, so the images have to exist
        // first; they may come only after the window is shown.
        QTRY_VERIFY(zoom->Img.UBound() >= 1);
    }
    // Called from inside a box's step, so the click enters the queue while the command is running.
    // Cell (5, 5) is the middle of the blinker: a click that got through would show in the saved
    // file.
    const auto clickTarget = [&] {
        if (target == QLatin1String("zoom"))
            PostClick(zoom, zoom->Img.Geometry(ZoomImageOf(5, 5)).center());
        else
            PostClick(Control(target), QPoint(5, 5));
    };
    // Taken before the command runs, as the terrain the saved file is compared with.
    const TerrainArray blinker = Terrain.Copy();
    // The picture: a 4 x 3 glider, not the blinker.
    TerrainArray glider(4, 3);
    for (const auto &[x, y] : { std::pair { 1, 0 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } })
        glider.Set(x, y, true);
    const QString picture = dir.filePath(QStringLiteral("glider.bmp"));
    {
        // The braces close the file and so write it out before it is read back and loaded.
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Codec::EncodeBmp(Codec::ExportImage(glider)));
    }
    const QByteArray pictureBytes = FileBytes(picture);
    // The same glider as a pattern file, which the load dialog lists beside the saves; its
    // bounded plane is the picture's size.
    {
        QFile file(dir.filePath(QStringLiteral("glider.rle")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // In the pattern b is a dead cell, o a live one and $ ends a row: "bo" gives (1, 0), "2bo"
        // gives (2, 1) and "3o" gives (0, 2) to (2, 2), the five cells set above. P4,3 bounds the
        // plane to 4 x 3.
        file.write("x = 3, y = 3, rule = B3/S23:P4,3\nbo$2bo$3o!\n");
    }

    TestSupport::BoxDriver boxes;
    if (load) {
        boxes.Then([&](QWidget *box) {
            auto *dialog = qobject_cast<FrmLoadFile *>(box);
            if (!dialog)
                return CloseAnyBox(box);
            const QList<QListWidgetItem *> items = dialog->Lst->findItems(
                FrmLoadFile::EntryFor(chosen), Qt::MatchExactly);
            if (items.size() == 1)
                dialog->Lst->setCurrentItem(items.front());
            // Posted before the file is opened: the click is already queued when the load lets
            // events run.
            clickTarget();
            dialog->CmdOpen->click();
        });
    } else {
        // A save asks three things in turn: a name, whether to write a picture, whether to
        // compress. The click arrives at the second, where the box's own event loop delivers it.
        boxes.Answer(QStringLiteral("OK"), QStringLiteral("snap"));
        boxes.Then([&](QWidget *box) {
            clickTarget();
            PressAfterQueue(box, QStringLiteral("Non"));
        });
        boxes.Answer(QStringLiteral("Oui"));
    }
    // Spare steps, left unused when things go right. If the click does run a command, its boxes
    // are closed here and show up in the list of titles.
    for (int i = 0; i < 4; ++i)
        boxes.Then(CloseAnyBox);
    QTest::mouseClick(load ? Cmd()->CmdLoad : Cmd()->CmdSave, Qt::LeftButton);
    QCoreApplication::processEvents(); // anything still queued runs now, outside the command
    Files::SetProgramDirectory({});
    zoom->hide();

    QStringList titles;
    // Titles are compared first, since an extra box tells most directly that a click got through.
    for (const TestSupport::SeenBox &box : boxes.Seen())
        titles << box.title;
    if (load) {
        QCOMPARE(titles, QStringList { QStringLiteral("Charger une sauvegarde") });
        QCOMPARE(Terrain.DimX(), 4);
        QCOMPARE(Terrain.LiveCount(), 5);
        // A save that slipped in could have written over the picture, so its bytes have to be the
        // same as before.
        QCOMPARE(FileBytes(picture), pictureBytes);
        // Hidden files are listed too, so a temporary file left in the folder would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { "glider.bmp", "glider.rle" }));
    } else {
        QCOMPARE(titles,
            (QStringList { QStringLiteral("Enregistrer le tableau"), QStringLiteral("Enregistrer"),
                QStringLiteral("Compression ?") }));
        // The second argument follows the answer about compression: 2 after "Oui", 1 after "Non".
        // The name was typed without an ending; the save adds it.
        QCOMPARE(
            FileBytes(dir.filePath(QStringLiteral("snap.kox"))), Codec::WriteSaveFile(blinker, 2));
        QCOMPARE(GenerationCount, 5);
    }
}

// The simulation runs on while the save asks for a name; from the name to the end of the
// command it stands still, so the file holds the generation the name was given at.
void TstFrmCmd::ticksStopAtTheSaveName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Files::SetProgramDirectory(dir.path());
    Fixture(true);
    Cmd()->Timer1->SetInterval(1);
    // Four readings: when the name box opens, when the name is given, when the next question
    // opens, and 40 ms later. The first two have to differ, the last two have to be equal.
    qint64 atInputBox = -1;
    qint64 atName = -1;
    qint64 atQuestion = -1;
    qint64 afterQuestion = -1;
    TerrainArray asked;
    TestSupport::BoxDriver boxes;
    boxes.Then([&](QWidget *box) {
        atInputBox = GenerationCount;
        // Forty periods pass with the box open, time enough for the simulation to move on before
        // the name is given.
        QTimer::singleShot(40, box, [&, box] {
            atName = GenerationCount;
            qobject_cast<QInputDialog *>(box)->setTextValue(QStringLiteral("running"));
            TestSupport::BoxDriver::FindButton(box, QStringLiteral("OK"))->click();
        });
    });
    boxes.Then([&](QWidget *box) {
        atQuestion = GenerationCount;
        // Copied while the question is open, so the file can be compared cell by cell and not by
        // generation alone.
        asked = Terrain.Copy();
        QTimer::singleShot(40, box, [&, box] {
            afterQuestion = GenerationCount;
            TestSupport::BoxDriver::FindButton(box, QStringLiteral("Non"))->click();
        });
    });
    boxes.Answer(QStringLiteral("Non"));
    for (int i = 0; i < 4; ++i)
        boxes.Then(CloseAnyBox);
    QTest::mouseClick(Cmd()->CmdSave, Qt::LeftButton);
    const QByteArray saved = FileBytes(dir.filePath(QStringLiteral("running.kox")));
    Files::SetProgramDirectory({});
    // No events run between the end of the command and this line, so the counter still holds the
    // command's last value when it is compared below.
    Cmd()->Timer1->SetEnabled(false);

    QCOMPARE(boxes.Seen().size(), 3);
    QVERIFY(atName > atInputBox);
    // Not strictly equal, since a tick may still come between reading the counter and the end of
    // the name box.
    QVERIFY(atQuestion >= atName);
    QCOMPARE(afterQuestion, atQuestion);
    QCOMPARE(GenerationCount, atQuestion);
    QCOMPARE(saved, Codec::WriteSaveFile(asked, 1));
}

// The writing runs on a worker: the window repaints and timers tick meanwhile, but the
// simulation's ticks do not step and clicks are dropped, so the file holds the terrain as it
// was when the writing began.
void TstFrmCmd::longSaveLeavesTheWindowAlive_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("save file") << false;
    QTest::newRow("picture") << true;
}

void TstFrmCmd::longSaveLeavesTheWindowAlive()
{
    QFETCH(bool, picture);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Files::SetProgramDirectory(dir.path());
    Fixture(true);
    Cmd()->Timer1->SetInterval(1);
    FrmLoupe *zoom = FrmLoupe::Instance();
    zoom->show();
    QTRY_VERIFY(zoom->Img.UBound() >= 1);

    // In place before the save starts, so the writing can't be over before the callback has had
    // its look.
    TestSupport::HeldWorker held;
    int paintsWhileHeld = 0;
    struct PaintCount : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } paintCount;
    paintCount.count = &paintsWhileHeld;
    // Both flags start at the value that fails, so the test can't pass if the callback never sees
    // a progress box.
    bool boxShown = false;
    bool cancelOffered = true;
    qint64 generationAtStart = -1;
    TerrainArray atStart;
    TestSupport::WhileWorking watch([&](int tick) {
        // The reference state is taken at the first tick, when the save's questions are over. The
        // filter goes in here as well, so paints from before the writing are not counted.
        if (tick == 1) {
            generationAtStart = GenerationCount;
            atStart = Terrain.Copy();
            Cmd()->CmdErase->installEventFilter(&paintCount);
            Cmd()->CmdErase->update();
            PostClick(Cmd()->CmdErase, QPoint(5, 5));
            PostClick(zoom, zoom->Img.Geometry(ZoomImageOf(5, 4)).center());
        }
        // Looked for at each tick, as the box may not be up yet at the first. A save offers no
        // "Annuler", unlike the random fill.
        if (QWidget *box = TestSupport::ShownProgressBox()) {
            boxShown = true;
            cancelOffered = TestSupport::BoxDriver::FindButton(box, "Annuler") != nullptr;
        }
        // Twenty ticks show that timers go on while the work is held; from then on it may finish.
        if (tick >= 20)
            held.Release();
    });
    TestSupport::BoxDriver boxes;
    boxes.Answer(QStringLiteral("OK"), QStringLiteral("held"));
    // "Oui" to the picture question ends the questions, "Non" leads on to compression, hence two
    // boxes for a picture and three for a save file.
    boxes.Answer(picture ? QStringLiteral("Oui") : QStringLiteral("Non"));
    if (!picture)
        boxes.Answer(QStringLiteral("Oui"));
    for (int i = 0; i < 4; ++i)
        boxes.Then(CloseAnyBox);
    QTest::mouseClick(Cmd()->CmdSave, Qt::LeftButton);
    // Read directly after the command returns, before any event can run and change them.
    const qint64 generationAtEnd = GenerationCount;
    const TerrainArray atEnd = Terrain.Copy();
    // Stopped before the events below are processed: a tick among them would step the terrain and
    // look like a click that ran late.
    Cmd()->Timer1->SetEnabled(false);
    QCoreApplication::processEvents(); // a click kept back would run now
    const TerrainArray afterwards = Terrain.Copy();
    Cmd()->CmdErase->removeEventFilter(&paintCount);
    zoom->hide();
    const QString written = dir.filePath(picture ? "held.bmp" : "held.kox");
    const QByteArray bytes = FileBytes(written);
    Files::SetProgramDirectory({});

    QVERIFY(watch.Ticks() >= 20);
    QVERIFY(paintsWhileHeld >= 1);
    QVERIFY(boxShown);
    QVERIFY(!cancelOffered);
    QCOMPARE(boxes.Seen().size(), picture ? 2 : 3);
    QCOMPARE(generationAtEnd, generationAtStart);
    // Terrains are compared through their save format, which covers size and cells in one
    // comparison.
    QCOMPARE(Codec::WriteSaveFile(atEnd, 1), Codec::WriteSaveFile(atStart, 1));
    QCOMPARE(Codec::WriteSaveFile(afterwards, 1), Codec::WriteSaveFile(atStart, 1));
    QCOMPARE(atStart.LiveCount(), 3);
    // QImage compares the pixel format too, so both pictures are first brought to the same one.
    if (picture)
        QCOMPARE(QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_Mono),
            Codec::ExportImage(atStart).convertToFormat(QImage::Format_Mono));
    else
        QCOMPARE(bytes, Codec::WriteSaveFile(atStart, 2));
}

// The fill runs off this thread: ticks and clicks meanwhile do nothing, and its "Annuler", or
// a "Non" to the question of the history, leaves the terrain, the generation and the history as
// they were, and the steps after it right although the fill went through the plane of two
// generations back.
void TstFrmCmd::randomFillOffTheInterfaceThread_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("decline");
    QTest::newRow("filled") << false << false;
    QTest::newRow("cancelled") << true << false;
    QTest::newRow("not undoable, declined") << false << true;
}

void TstFrmCmd::randomFillOffTheInterfaceThread()
{
    QFETCH(bool, cancel);
    QFETCH(bool, decline);
    Fixture(true);
    Cmd()->Timer1->SetInterval(1);
    // The blinker's tile repeats: the step takes it from the plane of two generations back.
    for (int step = 0; step < 4; ++step)
        NextGeneration();
    const QByteArray blinker = Codec::WriteSaveFile(Terrain, 1);
    // A second terrain, stepped by itself further down, tells what the real one should look like
    // after a fill that was given up.
    TerrainArray reference = Terrain.Copy();
    // With room for only 16 bytes the history can't keep what would undo the fill, so the program
    // has to ask whether to go on.
    if (decline)
        SetHistoryLimits(EditHistory::MaxLevels, 16);
    const std::size_t undoLevels = History().UndoLevels();
    TestSupport::BoxDriver boxes;
    if (decline)
        boxes.Answer(QStringLiteral("Non"));

    TestSupport::HeldWorker held;
    bool cancelOffered = false;
    bool acted = false;
    qint64 generationWhileHeld = -1;
    TestSupport::WhileWorking watch([&](int tick) {
        if (tick == 1) {
            generationWhileHeld = GenerationCount;
            PostClick(Cmd()->CmdErase, QPoint(5, 5));
            PostClick(Cmd()->CmdRestart, QPoint(5, 5));
        }
        QWidget *box = TestSupport::ShownProgressBox();
        // Waits until the box is up and twenty ticks have passed, so the 1 ms timer and the two
        // posted clicks have had their chance to interfere.
        if (!box || tick < 20 || acted)
            return;
        acted = true; // the fill; what follows it (readying the first step) is not asked
        QAbstractButton *button = TestSupport::BoxDriver::FindButton(box, "Annuler");
        cancelOffered = button != nullptr;
        // Pressed while the worker is still held, so the cancel is in place before the fill can
        // finish.
        if (cancel && button)
            button->click();
        held.Release();
    });
    QTest::mouseClick(Cmd()->CmdRandom, Qt::LeftButton);
    const qint64 generationAtEnd = GenerationCount;
    const QByteArray atEnd = Codec::WriteSaveFile(Terrain, 1);
    const bool running = Cmd()->Timer1->Enabled();
    Cmd()->Timer1->SetEnabled(false);

    // The limits belong to the shared history, so they are restored before a failing check can
    // leave the test.
    if (decline)
        SetHistoryLimits(EditHistory::MaxLevels, EditHistory::MaxBytes);

    QVERIFY(watch.Ticks() >= 20);
    QVERIFY(cancelOffered);
    // Neither the ticks nor the queued "Pas à pas" counted as a step.
    QCOMPARE(generationAtEnd, generationWhileHeld);
    QVERIFY(running);
    QCOMPARE(boxes.Seen().size(), decline ? 1 : 0);
    if (cancel || decline) {
        QCOMPARE(atEnd, blinker);
        QCOMPARE(History().UndoLevels(), undoLevels);
        // A blinker repeats every two steps, so three steps go through both of its shapes and back
        // into the first.
        for (int step = 0; step < 3; ++step) {
            NextGeneration();
            reference.Step(1, 0);
            QCOMPARE(Codec::WriteSaveFile(Terrain, 1), Codec::WriteSaveFile(reference, 1));
        }
    } else {
        // A quarter of the 100 cells placed, on top of the blinker's three.
        QCOMPARE(Terrain.LiveCount(), 3 + 25);
        // A full history drops its oldest entry for the new one, so the number of levels does not
        // grow past the maximum.
        QCOMPARE(History().UndoLevels(), std::min(undoLevels + 1, EditHistory::MaxLevels));
    }
}

void TstFrmCmd::period_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("interval"); // -1: refused
    // The sign is dropped, so a negative number counts as its absolute value.
    QTest::newRow("-40 gives 40") << "-40" << false << 40;
    // The number ends at the comma, leaving 12, while the point in the next row is a decimal point
    // and 12.6 is rounded to 13.
    QTest::newRow("12,6 gives 12") << "12,6" << true << 12;
    QTest::newRow("12.6 gives 13") << "12.6" << false << 13;
    // 0.4 rounds to 0, and 0 is below the smallest period of 1.
    QTest::newRow("0.4 would give no ticks: refused") << "0.4" << false << -1;
    QTest::newRow("0 refused") << "0" << true << -1;
    // Halves go to the even neighbour: 2.5 down to 2 and, in the next row, 3.5 up to 4.
    QTest::newRow("2.5 gives 2") << "2.5" << true << 2;
    QTest::newRow("3.5 gives 4") << "3.5" << false << 4;
    QTest::newRow("letters refused") << "rapide" << false << -1;
    QTest::newRow("empty refused") << "" << true << -1;
    // Blanks in front are skipped and reading stops at the first character that is not part of the
    // number.
    QTest::newRow("blanks and units") << "  250 ms" << false << 250;
    // The largest 32-bit signed integer is still accepted; one more, in the next row, is not.
    QTest::newRow("largest accepted") << "2147483647" << false << 2147483647;
    QTest::newRow("beyond 32 bits refused") << "2147483648" << true << -1;
    // Cut to 32 bits this would be 5, a valid period, so the range has to be checked before the
    // number is narrowed.
    QTest::newRow("2^32 + 5 refused") << "4294967301" << false << -1;
    // Larger than a double can hold, about 1.8e308, so reading it overflows.
    QTest::newRow("huge exponent refused") << "1e400" << true << -1;
}

void TstFrmCmd::period()
{
    QFETCH(QString, text);
    QFETCH(bool, running);
    QFETCH(int, interval);
    Fixture(running);
    Cmd()->Timer1->SetInterval(100000);
    Cmd()->TxtFreq->setText(text);
    TestSupport::BoxDriver boxes;
    // Queued for accepted rows too, where it has to be still pending afterwards: that is how the
    // absence of a box is checked.
    boxes.Answer(QStringLiteral("OK"));
    QTest::mouseClick(Cmd()->CmdFreq, Qt::LeftButton);
    // The typed text stays as it is in both cases: after "-40" the timer has 40 and the box still
    // says -40.
    QCOMPARE(Cmd()->TxtFreq->text(), text);
    QCOMPARE(Cmd()->Timer1->Enabled(), running);
    if (interval < 0) {
        QCOMPARE(boxes.Seen().size(), 1);
        const TestSupport::SeenBox &box = boxes.Seen().front();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Période refusée"));
        QVERIFY(box.text.contains(QStringLiteral("de 1 à 2147483647")));
        QCOMPARE(box.buttons, QStringList { QStringLiteral("OK") });
        QCOMPARE(Cmd()->Timer1->Interval(), 100000);
    } else {
        QCOMPARE(boxes.Pending(), 1); // no box
        QCOMPARE(Cmd()->Timer1->Interval(), interval);
    }
    // Some rows leave a timer running at a few milliseconds, which would step the terrain during
    // later tests.
    Cmd()->Timer1->SetEnabled(false);
}

// A box belongs to the window it comes from: no task-bar button of its own, centred on it.
void TstFrmCmd::boxBelongsToItsWindow()
{
    Fixture(false);
    Cmd()->move(300, 300); // away from the screen's edges, which would push the box aside
    Show();
    Cmd()->TxtFreq->setText(QStringLiteral("0"));
    TestSupport::BoxDriver boxes;
    QWidget *owner = nullptr;
    QPoint centre;
    // Owner and position are read while the box is open, since it may be gone when the click
    // returns.
    boxes.Then([&](QWidget *box) {
        owner = box->parentWidget();
        centre = box->frameGeometry().center();
        TestSupport::BoxDriver::FindButton(box, QStringLiteral("OK"))->click();
    });
    QTest::mouseClick(Cmd()->CmdFreq, Qt::LeftButton);
    // QCOMPARE needs the same type on both sides, hence the cast to QWidget.
    QCOMPARE(owner, static_cast<QWidget *>(Cmd()));
    // Placed over the panel (a box that grows to fit its text once shown moves off the middle).
    QVERIFY(Cmd()->frameGeometry().contains(centre));
}

// A refused period keeps the one before: "Continuer" then advances at it.
void TstFrmCmd::zeroPeriodKeepsThePrevious()
{
    Fixture(false);
    Cmd()->TxtFreq->setText(QStringLiteral("1"));
    QTest::mouseClick(Cmd()->CmdFreq, Qt::LeftButton);
    Cmd()->TxtFreq->setText(QStringLiteral("zéro"));
    TestSupport::BoxDriver boxes;
    boxes.Answer(QStringLiteral("OK"));
    QTest::mouseClick(Cmd()->CmdFreq, Qt::LeftButton);
    QCOMPARE(boxes.Seen().size(), 1);
    QCOMPARE(Cmd()->Timer1->Interval(), 1);
    QTest::mouseClick(Cmd()->CmdContinue, Qt::LeftButton);
    // Only the 1 ms period set first gets past 5 in time; with the fixture's 100000 the first tick
    // would come long after the wait ends.
    QTRY_VERIFY(GenerationCount > 5);
    Cmd()->Timer1->SetEnabled(false);
}

void TstFrmCmd::resize_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<int>("dimX");
    QTest::addColumn<int>("dimY");
    QTest::newRow("20 by 30") << "20"
                              << "30" << 20 << 30;
    QTest::newRow("blanks around") << " 7 "
                                   << "8" << 7 << 8;
    QTest::newRow("one by one") << "1"
                                << "1" << 1 << 1;
    // The largest side allowed, with a width of 1 so that the terrain has only 32767 cells and
    // needs little memory.
    QTest::newRow("one column of the largest height") << "1"
                                                      << "32767" << 1 << 32767;
}

void TstFrmCmd::resize()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(int, dimX);
    QFETCH(int, dimY);
    // Running at the start, so that the stop can be seen.
    Fixture(true);
    Cmd()->TxtDimX->setText(x);
    Cmd()->TxtDimY->setText(y);
    QTest::mouseClick(Cmd()->CmdResize, Qt::LeftButton);
    QCOMPARE(Terrain.DimX(), dimX);
    QCOMPARE(Terrain.DimY(), dimY);
    QCOMPARE(Terrain.LiveCount(), 0);
    QCOMPARE(GenerationCount, 0);
    QVERIFY(!Cmd()->Timer1->Enabled());
    // The boxes are written again from the accepted numbers: " 7 " comes back as "7".
    QCOMPARE(Cmd()->TxtDimX->text(), QString::number(dimX));
    QCOMPARE(Cmd()->TxtDimY->text(), QString::number(dimY));
}

void TstFrmCmd::cancelRestoresBoxes()
{
    Fixture(true);
    // One value that would be accepted and one that would not: Annuler puts back the terrain's
    // size without judging either.
    Cmd()->TxtDimX->setText(QStringLiteral("77"));
    Cmd()->TxtDimY->setText(QStringLiteral("abc"));
    QTest::mouseClick(Cmd()->CmdCancel, Qt::LeftButton);
    QCOMPARE(Cmd()->TxtDimX->text(), QStringLiteral("10"));
    QCOMPARE(Cmd()->TxtDimY->text(), QStringLiteral("10"));
    QCOMPARE(Terrain.LiveCount(), 3);
    QCOMPARE(GenerationCount, 5);
    QVERIFY(Cmd()->Timer1->Enabled());
}

void TstFrmCmd::dimensionRefused_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("letters") << "abc"
                             << "10";
    // Unlike a period, a dimension is not rounded.
    QTest::newRow("fraction") << "12.5"
                              << "10";
    QTest::newRow("empty") << ""
                           << "10";
    QTest::newRow("zero") << "0"
                          << "10";
    QTest::newRow("negative") << "-5"
                              << "10";
    // One above the largest side, 32767.
    QTest::newRow("one too large") << "32768"
                                   << "10";
    QTest::newRow("far too large") << "99999999999"
                                   << "10";
    // The width is fine, and 1e3 would be 1000 if exponents were read, so the row shows that one
    // bad box refuses both.
    QTest::newRow("only the height wrong") << "10"
                                           << "1e3";
    QTest::newRow("both wrong") << "x"
                                << "y";
}

void TstFrmCmd::dimensionRefused()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    Fixture(true);
    Cmd()->TxtDimX->setText(x);
    Cmd()->TxtDimY->setText(y);
    TestSupport::BoxDriver boxes;
    boxes.Answer(QStringLiteral("OK"));
    QTest::mouseClick(Cmd()->CmdResize, Qt::LeftButton);
    // One box even when both dimensions are wrong, not one for each.
    QCOMPARE(boxes.Seen().size(), 1);
    const TestSupport::SeenBox &box = boxes.Seen().front();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Dimensions refusées"));
    QVERIFY(box.text.contains(QStringLiteral("32767")));
    // A refusal has to come before anything is touched: size, cells, generation and timer are
    // those of the fixture.
    QCOMPARE(Terrain.DimX(), 10);
    QCOMPARE(Terrain.DimY(), 10);
    QCOMPARE(Terrain.LiveCount(), 3);
    QCOMPARE(GenerationCount, 5);
    QVERIFY(Cmd()->Timer1->Enabled());
    // What was typed stays in the boxes, so the user can correct it.
    QCOMPARE(Cmd()->TxtDimX->text(), x);
    QCOMPARE(Cmd()->TxtDimY->text(), y);
}

void TstFrmCmd::terrainTooLargeForMemoryRefused()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address-space limit that makes the allocation fail breaks the sanitizer");
#else
    Fixture(true);
    // Both sides are within the range, so the refusal can only come from the memory, not from the
    // check of the numbers.
    Cmd()->TxtDimX->setText(QStringLiteral("32767"));
    Cmd()->TxtDimY->setText(QStringLiteral("32767"));
    TestSupport::BoxDriver boxes;
    boxes.Answer(QStringLiteral("OK"));
    {
        // Room for the message box, not for the 270 MB of a 32767 x 32767 terrain.
        const TestSupport::AddressSpaceLimit limit(std::uint64_t(128) << 20);
        // Without the limit in force the resize might succeed, and the test would then say nothing
        // about a failed allocation.
        QVERIFY(limit.Active());
        QTest::mouseClick(Cmd()->CmdResize, Qt::LeftButton);
    }

    QCOMPARE(boxes.Seen().size(), 1);
    QCOMPARE(boxes.Seen().front().icon, QMessageBox::Warning);
    QVERIFY(boxes.Seen().front().text.contains(QStringLiteral("mémoire")));
    QCOMPARE(Terrain.DimX(), 10);
    QCOMPARE(Terrain.LiveCount(), 3);
    QCOMPARE(GenerationCount, 5);
    QVERIFY(Cmd()->Timer1->Enabled());
#endif
}

void TstFrmCmd::selectAllOnFocus_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("before"); // the control the Tab key leaves
    QTest::addColumn<bool>("byMouse");
    // CmdRefresh is the last stop in the Tab order, so Tab goes round to the first, TxtFreq. The
    // other two keyboard rows leave the control directly before the box.
    QTest::newRow("TxtFreq by keyboard") << "TxtFreq"
                                         << "CmdRefresh" << false;
    QTest::newRow("TxtFreq by mouse") << "TxtFreq"
                                      << "" << true;
    QTest::newRow("TxtDimX by keyboard") << "TxtDimX"
                                         << "CmdRandom" << false;
    QTest::newRow("TxtDimX by mouse") << "TxtDimX"
                                      << "" << true;
    QTest::newRow("TxtDimY by keyboard") << "TxtDimY"
                                         << "TxtDimX" << false;
    QTest::newRow("TxtDimY by mouse") << "TxtDimY"
                                      << "" << true;
}

void TstFrmCmd::selectAllOnFocus()
{
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(bool, byMouse);
    // A widget gets the keyboard focus only in an active window, and an earlier test may have left
    // another window in front.
    Show();
    auto *textBox = Control<QLineEdit>(box);
    textBox->setText(QStringLiteral("123456"));
    if (byMouse) {
        // The focus is taken away first, because a click in a box that already has it would not
        // bring a focus change.
        Cmd()->CmdRestart->setFocus();
        // A click in the middle of the text normally puts the cursor there and clears the
        // selection, so this shows that the selection survives the release of the button.
        QTest::mouseClick(textBox, Qt::LeftButton, {}, QPoint(textBox->width() / 2, 5));
    } else {
        Control(before)->setFocus();
        QTest::keyClick(Control(before), Qt::Key_Tab);
    }
    QTRY_VERIFY(textBox->hasFocus());
    QCOMPARE(textBox->selectedText(), QStringLiteral("123456"));
    // Typing replaces what is selected; without the selection the new digits would be added to
    // 123456.
    QTest::keyClicks(textBox, QStringLiteral("42"));
    QCOMPARE(textBox->text(), QStringLiteral("42"));
}

// Creates the application object and runs the tests. The generated meta-object code has to be
// included after it because the class is defined in this source file and not in a header.
QTEST_MAIN(TstFrmCmd)
#include "tst_frmcmd.moc"
