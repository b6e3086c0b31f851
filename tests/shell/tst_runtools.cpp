/*
 * Drives the running program through its own windows and globals and checks undo, redo, reset, the
 * counters, the memory budget of the history, the shortcuts and the population plot. Most checks
 * act by clicks on the zoom window and the panel's buttons, then compare what the terrain and the
 * labels show. The table-driven cases pass short action strings to Do, which stores named states
 * that the case compares with the final one. Main() runs once for the whole class, so terrain,
 * history and windows are shared: init() brings them back to a fixed state before each row, and a
 * check that shrinks a limit relies on it.
 */
#include "AddressSpaceLimit.h"
#include "Analysis.h"
#include "BoxDriver.h"
#include "Commands.h"
#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoadFile.h"
#include "FrmLoupe.h"
#include "FrmPopulation.h"
#include "Main.h"
#include "PatternExchange.h"
#include "MdlGame.h"
#include "RunTools.h"
#include "ProgramFolder.h"
#include "Toolkit.h"
#include "ZoomArea.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace MdlGame;

namespace {

// Everything an undo must bring back, read straight from the terrain and the windows.
struct Observed
{
    int dimX;
    int dimY;
    // Listed column by column, x first and then y, as Observe scans. The comparison is of ordered
    // lists, so an expected list written by hand must follow the same order.
    QList<QPoint> live;
    qint64 generation;
    int zoomLeft;
    int zoomTop;
    // Pixels per cell. With it in the comparison, an undo that restores the cells but leaves
    // another zoom level counts as a difference.
    int zoomPitch;
    QStringList texts; // dimension boxes and labels
    bool operator==(const Observed &) const = default;
};

// Reads the terrain cell by cell rather than through its live count, so that the labels are
// compared with independent facts. The scan covers every cell, which is slow on a very large
// terrain: call it when the terrain is small.
Observed Observe()
{
    // Aggregate initialisation follows the order of the members in Observed. A member added or
    // moved there must be added or moved here too; the two empty braces are the lists filled
    // below.
    Observed seen { Terrain.DimX(), Terrain.DimY(), {}, GenerationCount, ZoomArea.Left,
        ZoomArea.Top, FrmLoupe::Instance()->Img.Pitch(), {} };
    for (int x = 0; x < Terrain.DimX(); ++x)
        for (int y = 0; y < Terrain.DimY(); ++y)
            if (Terrain.Get(x, y))
                seen.live << QPoint(x, y);
    const FrmCmd *panel = FrmCmd::Instance();
    seen.texts << panel->TxtDimX->text() << panel->TxtDimY->text() << panel->LblCount->text()
               << panel->LblIte->text() << panel->LblCountSelect->text();
    return seen;
}

// Builds the text QTest prints when two states differ. The caller owns the result: QTest frees it
// with delete[], which matches the allocation by qstrdup.
char *Describe(const Observed &seen)
{
    QStringList cells;
    // The first twelve cells are enough to recognise a pattern; the total before them tells how
    // many there are. A random fill would otherwise flood the message.
    for (const QPoint &p : seen.live.mid(0, 12))
        cells << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return qstrdup(qPrintable(
        QStringLiteral("%1 x %2, %3 live (%4), generation %5, zoom at %6,%7 by %8 pixels, %9")
            .arg(seen.dimX)
            .arg(seen.dimY)
            .arg(seen.live.size())
            .arg(cells.join(' '))
            .arg(seen.generation)
            .arg(seen.zoomLeft)
            .arg(seen.zoomTop)
            .arg(seen.zoomPitch)
            .arg(seen.texts.join(" | "))));
}

// A click on the zoom window's image of cell (x, y).
void Click(int x, int y)
{
    // The images are numbered row by row from the area's top left, and Width is the last column's
    // offset, hence the + 1. With Left and Top 0 and a Width of 39, cell (5, 2) is image 2 * 40 +
    // 5 = 85.
    FrmLoupe::Instance()->Img_Click(
        std::int16_t((y - ZoomArea.Top) * (ZoomArea.Width + 1) + (x - ZoomArea.Left)));
}

// The centre of cell "x,y" in the zoom window's client area.
QPoint PixelOf(const QString &cell)
{
    const QStringList xy = cell.split(',');
    const int pitch = FrmLoupe::Instance()->Img.Pitch();
    // The half pitch moves the point from the cell's corner to its middle, away from the borders
    // with its neighbours. At a pitch of 16 with the area at (0, 0), "6,2" gives (6 * 16 + 8, 2 *
    // 16 + 8) = (104, 40).
    return QPoint((xy[0].toInt() - ZoomArea.Left) * pitch + pitch / 2,
        (xy[1].toInt() - ZoomArea.Top) * pitch + pitch / 2);
}

// The live cells the zoom window's images show.
qint64 LiveCellsShownInZoom()
{
    const ImageArray &images = FrmLoupe::Instance()->Img;
    qint64 count = 0;
    // UBound is the last valid index, not the number of images, so the loop includes it. Each
    // comparison adds 1 or 0.
    for (std::int32_t i = 0; i <= images.UBound(); ++i)
        count += images.PictureOf(i) == ImageArray::Picture::On;
    return count;
}

// Delivers the event synchronously: the window has handled it when this returns, and no timer
// fires in between. The buttons argument is what is held after the event, so a release passes
// Qt::NoButton while a move during a drag passes Qt::LeftButton.
void SendMouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    FrmLoupe *zoom = FrmLoupe::Instance();
    // A move is caused by no button, so its own button must be Qt::NoButton even while the left
    // one is held; press and release name the left button as their cause.
    QMouseEvent event(type, QPointF(at), zoom->mapToGlobal(QPointF(at)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(zoom, &event);
}

} // namespace

namespace QTest {
// Must be declared before the first QCOMPARE on Observed, since that is what instantiates toString
// for the type.
template <>
char *toString(const Observed &seen)
{
    return Describe(seen);
}
} // namespace QTest

class TestRunTools : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Runs one action of a sequence: "click X,Y", "drag X,Y X,Y ..." (pressed on the first
    // cell, moved through the others, released on the last; "tick" between two cells lets the
    // running simulation compute a generation), "paste" (a row of three), "step N", "run"
    // (starts the simulation), "erase", "random", "dims WxH" (typed into the boxes),
    // "validate", "return" (pressed in the first dimension box), "load NAME", "undo N",
    // "redo N", "reset", "zoom X,Y" (moves the zoom area), "key NAME" (an arrow key in the
    // overview), "zoomin" and "zoomout" (Ctrl+plus and Ctrl+minus), "refresh", "mark NAME".
    void Do(const QString &action, QMap<QString, Observed> &marks)
    {
        // The action is split at single spaces; a second space would yield an empty word and shift
        // the argument.
        const QStringList words = action.split(' ');
        const QString verb = words[0];
        const QString arg = words.value(1);
        // A missing or non-numeric argument counts as 1, so "undo" is one undo and "undo 3" three.
        // Arguments such as "5,5" also convert to 0 and become 1, which does no harm because those
        // verbs don't read count.
        const int count = arg.toInt() > 0 ? arg.toInt() : 1;
        FrmCmd *panel = FrmCmd::Instance();
        if (verb == "click") {
            const QStringList xy = arg.split(',');
            Click(xy[0].toInt(), xy[1].toInt());
        } else if (verb == "drag") {
            const QStringList cells = words.mid(1);
            // Kept to prove at the end that the drag changed something; a drag that missed the
            // window would otherwise let a row with an undo pass for nothing.
            const Observed before = Observe();
            SendMouse(QEvent::MouseButtonPress, PixelOf(cells.front()), Qt::LeftButton);
            for (const QString &cell : cells.mid(1)) {
                if (cell == "tick") {
                    QVERIFY(panel->Timer1->Enabled());
                    // The wait is relative to the count at this point, so it needs a generation
                    // computed after the last move. QTRY_VERIFY runs the event loop, which is what
                    // lets the simulation's timer fire while the button is held.
                    const qint64 generation = GenerationCount;
                    QTRY_VERIFY(GenerationCount > generation);
                } else {
                    SendMouse(QEvent::MouseMove, PixelOf(cell), Qt::LeftButton);
                }
            }
            // The release goes to the last word of the action, so a drag has to end with a cell
            // and not with "tick".
            SendMouse(QEvent::MouseButtonRelease, PixelOf(cells.back()), Qt::NoButton);
            QVERIFY(Observe().live != before.live);
        } else if (verb == "run") {
            // The number acts as an interval: 1 makes generations follow quickly, while
            // countersWhileRunning uses 100000 to keep the timer from ticking. CmdFreq has to be
            // clicked for the text to take effect.
            panel->TxtFreq->setText("1");
            panel->CmdFreq->click();
            panel->CmdContinue->click();
        } else if (verb == "clicks") {
            // Clicks different cells in rows of ten from (0, 0), so that every click is an edit of
            // its own. "clicks 32" fills rows 0 to 2 and then (0, 3) and (1, 3).
            for (int i = 0; i < count; ++i)
                Click(i % 10, i / 10);
        } else if (verb == "step") {
            // Each click on CmdRestart computes one generation at once, without the timer and
            // whether or not the simulation runs.
            for (int i = 0; i < count; ++i)
                panel->CmdRestart->click();
        } else if (verb == "erase") {
            panel->CmdErase->click();
        } else if (verb == "random") {
            panel->CmdRandom->click();
        } else if (verb == "dims") {
            const QStringList wh = arg.split('x');
            // Fills the boxes without applying them: the terrain keeps its size until "validate"
            // or "return" follows.
            panel->TxtDimX->setText(wh[0]);
            panel->TxtDimY->setText(wh[1]);
        } else if (verb == "validate") {
            panel->CmdResize->click();
        } else if (verb == "return") {
            QTest::keyClick(panel->TxtDimX, Qt::Key_Return);
        } else if (verb == "key") {
            // Any name other than Right, Left or Up is taken as Down.
            const Qt::Key key = arg == "Right" ? Qt::Key_Right
                : arg == "Left"              ? Qt::Key_Left
                : arg == "Up"                ? Qt::Key_Up
                                             : Qt::Key_Down;
            QTest::keyClick(FrmLarge::Instance(), key);
        } else if (verb == "zoomin" || verb == "zoomout") {
            const int pitch = FrmLoupe::Instance()->Img.Pitch();
            QTest::keyClick(FrmLoupe::Instance(), verb == "zoomin" ? Qt::Key_Plus : Qt::Key_Minus,
                Qt::ControlModifier);
            // A level that cannot change any further fails here, so a row never goes on with a
            // zoom it believes it has changed.
            QVERIFY(FrmLoupe::Instance()->Img.Pitch() != pitch);
        } else if (verb == "refresh") {
            panel->CmdRefresh->click();
        } else if (verb == "type") {
            panel->TxtDimX->setText(arg);
        } else if (verb == "zoom") {
            const QStringList xy = arg.split(',');
            // Writes the global area directly, bypassing the windows; FitZoomArea then has to
            // adjust it to the terrain and the window.
            ZoomArea.Left = xy[0].toInt();
            ZoomArea.Top = xy[1].toInt();
            FitZoomArea();
        } else if (verb == "load") {
            TestSupport::BoxDriver driver;
            // The handler has to be registered before LoadFile opens its dialog, because LoadFile
            // returns only when the dialog is done with. The captures by reference hold since
            // driver and arg both outlive that call.
            driver.Then([&](QWidget *box) {
                auto *dialog = qobject_cast<FrmLoadFile *>(box);
                const auto items = dialog->Lst->findItems(FrmLoadFile::EntryFor(arg), Qt::MatchExactly);
                if (items.size() == 1)
                    dialog->Lst->setCurrentItem(items.front());
                dialog->CmdOpen->click();
            });
            LoadFile();
            // Nothing pending means the dialog did appear and the handler ran.
            QCOMPARE(driver.Pending(), 0);
        } else if (verb == "paste") {
            const std::int64_t before = Terrain.LiveCount();
            QVERIFY(PastePattern("x = 3, y = 1\n3o!"));
            // The count grows by exactly three only where the three target cells were dead, so a
            // row must not paste over live cells.
            QCOMPARE(Terrain.LiveCount(), before + 3);
        } else if (verb == "undo") {
            for (int i = 0; i < count; ++i)
                UndoEdit();
        } else if (verb == "redo") {
            for (int i = 0; i < count; ++i)
                RedoEdit();
        } else if (verb == "reset") {
            ResetToLastEdit();
        } else if (verb == "mark") {
            // The same name used twice keeps the later state.
            marks[arg] = Observe();
        } else {
            QFAIL(qPrintable("unknown action " + action));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The folder and its pattern files must exist before Main() runs and before a row asks
        // LoadFile for them by name.
        Files::SetProgramDirectory(dir.path());
        QFile list(dir.filePath("pair.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The format is the width, the height, then one "x,y" line per live cell: here a terrain
        // of 12 x 7 with (1, 1) and (2, 1) alive.
        list.write("12\n7\n1,1\n2,1\n");
        list.close();
        // A glider gun of 36 cells from (2, 2), wider than the zoom window at 16 pixels a cell.
        QFile gun(dir.filePath("gun.txt"));
        QVERIFY(gun.open(QIODevice::WriteOnly));
        gun.write("60\n30\n");
        const int cells[][2] = { { 24, 0 }, { 22, 1 }, { 24, 1 }, { 12, 2 }, { 13, 2 }, { 20, 2 },
            { 21, 2 }, { 34, 2 }, { 35, 2 }, { 11, 3 }, { 15, 3 }, { 20, 3 }, { 21, 3 }, { 34, 3 },
            { 35, 3 }, { 0, 4 }, { 1, 4 }, { 10, 4 }, { 16, 4 }, { 20, 4 }, { 21, 4 }, { 0, 5 },
            { 1, 5 }, { 10, 5 }, { 14, 5 }, { 16, 5 }, { 17, 5 }, { 22, 5 }, { 24, 5 }, { 10, 6 },
            { 16, 6 }, { 24, 6 }, { 11, 7 }, { 15, 7 }, { 12, 8 }, { 13, 8 } };
        for (const auto &cell : cells)
            gun.write(QByteArray::number(cell[0] + 2) + ',' + QByteArray::number(cell[1] + 2) + '\n');
        gun.close();
        SetProgramEnd([] { });
        Main();
        // The zoom window lays out its grid of cells shortly after it is created.
        QTRY_VERIFY(ZoomArea.Width > 0 && ZoomArea.Height > 0);
    }

    void init()
    {
        // A preceding case may have left a budget of a few bytes, with which the resize below
        // could stop to ask a question. The full limits therefore come first.
        SetHistoryLimits(EditHistory::MaxLevels, EditHistory::MaxBytes);
        FrmCmd *panel = FrmCmd::Instance();
        // Stops a simulation that the preceding case left running, before anything else is reset.
        panel->CmdSleep->click();
        panel->TxtFreq->setText("100");
        panel->CmdFreq->click();
        panel->TxtDimX->setText("100");
        panel->TxtDimY->setText("100");
        // Resizing also empties the terrain, even when the dimensions stay the same, so each row
        // starts without live cells.
        panel->CmdResize->click();
        FrmLoupe::Instance()->SetPitch(FrmLoupe::CellPitch, QPoint(0, 0));
        ZoomArea.Left = ZoomArea.Top = 0;
        FitZoomArea();
        // Repeated after the resize so that the history starts out empty. The row "undo past the
        // first edit does nothing" depends on it: its surplus undos must find no level from the
        // setup.
        SetHistoryLimits(EditHistory::MaxLevels, EditHistory::MaxBytes);
    }

    void sequences_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("expected"); // the mark the state must equal at the end

        QTest::newRow("a click undone") << QStringList { "mark A", "click 5,5", "undo" } << "A";
        QTest::newRow("a click undone and redone")
            << QStringList { "click 5,5", "mark B", "undo", "redo" } << "B";
        // A is marked at generation 3 and the later steps reach generation 8. One undo has to
        // return both the cell (9, 9) and the generation to the mark, without stopping at the
        // steps in between.
        QTest::newRow("generations run since are dropped with the edit")
            << QStringList { "click 1,2", "click 2,2", "click 3,2", "step 3", "mark A",
                   "click 9,9", "step 5", "undo" }
            << "A";
        // If each generation were a level, two undos would only go from generation 7 to 5. As they
        // are not, they take back the clicks on (3, 2) and (2, 2) and end at A.
        QTest::newRow("generations alone are no undo step")
            << QStringList { "click 1,2", "mark A", "click 2,2", "click 3,2", "step 7", "undo 2" }
            << "A";
        QTest::newRow("erase undone brings back the count and the labels")
            << QStringList { "click 1,2", "click 2,2", "click 3,2", "step 4", "mark A", "erase",
                   "undo" }
            << "A";
        QTest::newRow("random fill undone") << QStringList { "mark A", "random", "undo" } << "A";
        QTest::newRow("random fill redone")
            << QStringList { "random", "mark B", "undo", "redo" } << "B";
        // A zoom area starting at (40, 30) lies outside a 30 x 20 terrain, so the resize has to
        // move it, and the undo has to move it back along with the cells.
        QTest::newRow("resize undone: dimensions, boxes, zoom area")
            << QStringList { "zoom 40,30", "click 45,35", "mark A", "dims 30x20", "validate", "undo" }
            << "A";
        QTest::newRow("resize redone")
            << QStringList { "click 45,35", "dims 30x20", "validate", "mark B", "undo", "redo" }
            << "B";
        // "type" changes the box without validating it. The undo must write 100 over the 77,
        // although the terrain's dimensions never changed.
        QTest::newRow("boxes typed in before an edit give way to the dimensions at its undo")
            << QStringList { "mark A", "type 77", "click 1,1", "undo" } << "A";
        QTest::newRow("a random fill, then a smaller terrain, undone: the boxes tell 100 again")
            << QStringList { "random", "mark A", "dims 20x20", "validate", "undo" } << "A";
        QTest::newRow("the zoom level comes back with the edit undone")
            << QStringList { "load gun.txt", "zoomout", "mark A", "click 40,20", "zoomin", "undo" }
            << "A";
        QTest::newRow("the zoom level comes back with the edit redone")
            << QStringList { "zoomout", "click 40,20", "mark B", "undo", "zoomin", "redo" }
            << "B";
        QTest::newRow("load undone")
            << QStringList { "click 50,50", "mark A", "load pair.txt", "undo" } << "A";
        QTest::newRow("load redone")
            << QStringList { "load pair.txt", "mark B", "undo", "redo" } << "B";
        QTest::newRow("paste undone") << QStringList { "click 1,1", "mark A", "paste", "undo" } << "A";
        QTest::newRow("paste redone")
            << QStringList { "paste", "mark B", "undo", "redo" } << "B";
        QTest::newRow("a drag undone as one step")
            << QStringList { "click 1,1", "mark A", "drag 2,2 6,2 6,5", "undo" } << "A";
        QTest::newRow("a drag redone as one step")
            << QStringList { "drag 2,2 6,2 6,5", "mark B", "undo", "redo" } << "B";
        QTest::newRow("a click after a drag is a step of its own")
            << QStringList { "drag 2,2 6,2", "mark B", "click 9,9", "undo" } << "B";
        QTest::newRow("a drag and the click after it undone together")
            << QStringList { "mark A", "drag 2,2 6,2", "click 9,9", "undo 2" } << "A";
        // The row waits for nothing between the mark and the press, so A is the state the press
        // starts from. The two ticks make generations pass while the button is held, yet a single
        // undo must drop them together with all the drawn cells.
        QTest::newRow("a drag during a run: one step, generations since dropped")
            << QStringList { "drag 1,2 3,2", "run", "mark A",
                   "drag 10,10 14,10 tick 14,14 tick 10,14", "undo" }
            << "A";
        QTest::newRow("a new edit drops what could be redone")
            << QStringList { "click 1,1", "undo", "click 2,2", "mark B", "redo" } << "B";
        QTest::newRow("undo past the first edit does nothing")
            << QStringList { "mark A", "click 1,1", "undo 3" } << "A";
        QTest::newRow("redo without undo does nothing")
            << QStringList { "click 1,1", "mark B", "redo" } << "B";
        // The click on (60, 60) and the 32 that follow would make 33 levels. The oldest, the empty
        // terrain, is dropped, so 40 undos stop at A instead of going back to nothing.
        QTest::newRow("32 levels, the oldest dropped")
            << QStringList { "click 60,60", "mark A", "clicks 32", "undo 40" } << "A";
        // The last edit was made at generation 2, so the reset returns to 2 and not to 0.
        QTest::newRow("reset brings back the last edit with its generation")
            << QStringList { "click 1,2", "click 2,2", "click 3,2", "step 2", "click 8,8", "mark A",
                   "step 9", "reset" }
            << "A";
        // The reset discards five generations but records them as a level first; the undo returns
        // to generation 5.
        QTest::newRow("reset is undone like an edit")
            << QStringList { "click 1,2", "click 2,2", "click 3,2", "step 5", "mark B", "reset",
                   "undo" }
            << "B";
        QTest::newRow("reset without generations since does nothing")
            << QStringList { "click 1,2", "step 3", "click 4,4", "mark A", "reset" } << "A";
        // After the undo, the state gone back to becomes the starting point of the run, not the
        // later state that held (7, 7).
        QTest::newRow("undo brings back what a reset then starts from")
            << QStringList { "click 1,2", "click 2,2", "click 3,2", "mark A", "click 7,7",
                   "undo", "step 3", "reset" }
            << "A";
    }
    void sequences()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, expected);
        QMap<QString, Observed> marks;
        for (const QString &action : actions) {
            Do(action, marks);
            // A failing QVERIFY inside Do returns from Do alone. Without this check the remaining
            // actions would run on a state that is already wrong.
            if (QTest::currentTestFailed())
                return;
        }
        // Reading a missing key with [] would insert an empty state, so a misspelt mark is
        // reported here as what it is.
        QVERIFY(marks.contains(expected));
        QCOMPARE(Observe(), marks[expected]);
        // Rows that start the simulation must end with it stopped by their undo.
        QVERIFY(!FrmCmd::Instance()->Timer1->Enabled());
    }

    // After every change the three counters tell the state as it is: the terrain's live count,
    // the generation (except that a die-out leaves the number of the step in which the pattern
    // died until the next change) and the live cells the zoom window shows; the boxes tell the
    // terrain's dimensions.
    void countersTellTheState_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QSize>("dims");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("iteration");
        const QSize fresh(100, 100);
        // The five cells of a glider, well inside the area the zoom window shows, so both counts
        // are 5.
        const QStringList glider { "click 1,0", "click 2,1", "click 0,2", "click 1,2", "click 2,2" };
        const QStringList blinker { "click 1,2", "click 2,2", "click 3,2" };

        QTest::newRow("a click tells all three at once") << QStringList { "click 5,5" } << fresh << 1 << 1 << 0;
        // The drag has to fill in the cells between two mouse positions: (2, 2) to (6, 2) is five
        // cells, and going on to (6, 5) adds three, which makes 8.
        QTest::newRow("a drag") << QStringList { "drag 2,2 6,2 6,5" } << fresh << 8 << 8 << 0;
        QTest::newRow("a paste") << QStringList { "click 1,1", "paste" } << fresh << 4 << 4 << 0;
        QTest::newRow("a paste undone") << QStringList { "click 1,1", "paste", "undo" } << fresh << 1 << 1 << 0;
        QTest::newRow("a glider, a random fill, undone: the glider's five")
            << (glider + QStringList { "random", "undo" }) << fresh << 5 << 5 << 0;
        // The undo takes back more than the step: the last edit was the third click, so two cells
        // remain, at generation 0.
        QTest::newRow("a blinker of three clicks, a step, undone: the two cells before the third")
            << (blinker + QStringList { "step", "undo" }) << fresh << 2 << 2 << 0;
        QTest::newRow("redo") << QStringList { "click 1,1", "click 2,2", "undo", "redo" } << fresh << 2 << 2 << 0;
        QTest::newRow("reset to the last edit")
            << (blinker + QStringList { "step 3", "reset" }) << fresh << 3 << 3 << 0;
        QTest::newRow("a gun loaded, a click at the smaller level, undone at the larger")
            << QStringList { "load gun.txt", "zoomout", "click 40,20", "zoomin", "undo" }
            << QSize(60, 30) << 36 << 36 << 0;
        QTest::newRow("a change of level tells the zoom's count")
            << QStringList { "load gun.txt", "zoomout" } << QSize(60, 30) << 36 << 36 << 0;
        // The arrow moves the area one column to the right. Cell (0, 0) drops out of view while
        // (1, 1) stays, so the terrain counts 2 and the zoom 1.
        QTest::newRow("a move of the zoom area tells the zoom's count")
            << QStringList { "click 0,0", "click 1,1", "key Right" } << fresh << 2 << 1 << 0;
        // Return applies whatever the boxes say. If the undo had left 20 in them, this would
        // shrink the terrain again; with 100 restored it gives an empty 100 x 100.
        QTest::newRow("a random fill, 20 x 20, undone: the next Return keeps 100 x 100")
            << QStringList { "random", "dims 20x20", "validate", "undo", "return" } << fresh << 0
            << 0 << 0;
        // The lone cell dies in step 1. GenerationCount is already back at 0 then, while the label
        // still says 1, hence an expected iteration of 1.
        QTest::newRow("a die-out keeps the step in which the pattern died")
            << QStringList { "click 5,5", "step" } << fresh << 0 << 0 << 1;
        QTest::newRow("a die-out, then a mere refresh: still the dying step")
            << QStringList { "click 5,5", "step", "refresh" } << fresh << 0 << 0 << 1;
        QTest::newRow("a die-out, then a click: the generation again")
            << QStringList { "click 5,5", "step", "click 7,7" } << fresh << 1 << 1 << 0;
        QTest::newRow("a die-out, then a move of the zoom area: the generation again")
            << QStringList { "click 5,5", "step", "key Down" } << fresh << 0 << 0 << 0;
    }
    void countersTellTheState()
    {
        QFETCH(QStringList, actions);
        QFETCH(QSize, dims);
        QFETCH(int, count);
        QFETCH(int, zoom);
        QFETCH(int, iteration);
        QMap<QString, Observed> marks;
        for (const QString &action : actions) {
            Do(action, marks);
            if (QTest::currentTestFailed())
                return;
        }
        const FrmCmd *panel = FrmCmd::Instance();
        QCOMPARE(QSize(Terrain.DimX(), Terrain.DimY()), dims);
        QCOMPARE(panel->TxtDimX->text(), QString::number(dims.width()));
        // The boxes are compared as text, because the next validation takes its dimensions from
        // them.
        QCOMPARE(panel->TxtDimY->text(), QString::number(dims.height()));
        // The row's numbers are the state's own.
        QCOMPARE(Observe().live.size(), count);
        QCOMPARE(LiveCellsShownInZoom(), qint64(zoom));
        // GenerationCount itself, back to 0 after a die-out.
        QCOMPARE(GenerationCount, 0);
        QCOMPARE(panel->LblCount->text(), QStringLiteral("%1 cellule(s) active(s)").arg(count));
        QCOMPARE(panel->LblCountSelect->text(),
            QStringLiteral("%1 cellule(s) active(s) dans le zoom").arg(zoom));
        QCOMPARE(panel->LblIte->text(), QStringLiteral("Itération n° %1").arg(iteration));
    }

    // While the simulation runs, steps come faster than a display shows them: the counters are
    // written at most once a frame, at the latest state, and at once when the simulation stops.
    void countersWhileRunning()
    {
        FrmCmd *panel = FrmCmd::Instance();
        Click(1, 2);
        Click(2, 2);
        Click(3, 2);
        // The simulation must count as running, for that is when label writes are held back, but
        // its timer must not add generations to those counted here.
        panel->TxtFreq->setText("100000");
        panel->CmdFreq->click();
        panel->CmdContinue->click(); // on, but too slow ever to tick here
        const auto shown = [panel] {
            return QStringList { panel->LblCount->text(), panel->LblIte->text(),
                panel->LblCountSelect->text() };
        };
        // Computed anew at each call, from the terrain, the counter and the zoom's images, in the
        // wording of the labels.
        const auto truth = [] {
            return QStringList { QStringLiteral("%1 cellule(s) active(s)").arg(Terrain.LiveCount()),
                QStringLiteral("Itération n° %1").arg(GenerationCount),
                QStringLiteral("%1 cellule(s) active(s) dans le zoom").arg(LiveCellsShownInZoom()) };
        };
        int behind = 0;
        for (int i = 0; i < 10; ++i) {
            panel->CmdRestart->click();
            // Counts the steps after which the labels lag behind. Ten steps without a turn of the
            // event loop come faster than frames do, so at least one must lag.
            behind += shown() != truth();
        }
        QVERIFY(behind > 0);
        // Waits with the event loop running, which lets the held-back write happen without another
        // step.
        QTRY_COMPARE(shown(), truth());
        panel->CmdRestart->click();
        panel->CmdRestart->click();
        // Stopping has to write what is outstanding at once: the next comparison doesn't wait. The
        // count is then the 10 steps of the loop plus these 2.
        panel->CmdSleep->click();
        QCOMPARE(shown(), truth());
        QCOMPARE(GenerationCount, 12);

        // A die-out while running: the labels tell the dying step as soon as the timer stops.
        panel->CmdErase->click();
        Click(5, 5);
        panel->CmdContinue->click();
        panel->CmdRestart->click(); // a lone cell dies at once
        // The die-out itself stops the timer; no button was pressed for it.
        QVERIFY(!panel->Timer1->Enabled());
        QCOMPARE(GenerationCount, 0);
        QCOMPARE(shown(),
            (QStringList { "0 cellule(s) active(s)", "Itération n° 1",
                "0 cellule(s) active(s) dans le zoom" }));
    }

    void undoStopsTheSimulation()
    {
        Click(3, 3);
        FrmCmd::Instance()->CmdContinue->click();
        // No event loop turns between the start and this undo, so what is undone is the click, on
        // a simulation that is switched on.
        UndoEdit();
        QVERIFY(!FrmCmd::Instance()->Timer1->Enabled());
        QVERIFY(Observe().live.isEmpty());
    }

    // Memory is the other limit: the oldest levels go first.
    void byteBudgetDropsOldest()
    {
        Click(9, 9);
        // Every state below has one tile with one column of live cells: they are all as large.
        const std::size_t one = CaptureState().Bytes();
        // Room for three states. The extra half absorbs small differences in size without letting
        // a fourth one in.
        SetHistoryLimits(EditHistory::MaxLevels, 3 * one + one / 2);
        for (int i = 0; i < 6; ++i)
            Click(9, i);
        // The six clicks record states of 1 to 6 live cells, counting (9, 9). The budget keeps the
        // last three, those with 4, 5 and 6, so three undos end at 4 cells.
        QCOMPARE(History().UndoLevels(), std::size_t(3));
        QVERIFY(History().Bytes() <= 3 * one + one / 2);
        UndoEdit();
        UndoEdit();
        UndoEdit();
        QCOMPARE(Observe().live.size(), 4);
        UndoEdit(); // nothing older is kept
        QCOMPARE(Observe().live.size(), 4);
        // The reset point, taken at the run's first generation, counts against the budget.
        for (int i = 0; i < 3; ++i)
            Click(9, 10 + i);
        QCOMPARE(History().UndoLevels(), std::size_t(3));
        // The first generation takes a reset point as large as a level. Three levels and the reset
        // point make four states against a budget of 3.5, so the oldest level goes.
        FrmCmd::Instance()->CmdRestart->click();
        QCOMPARE(History().UndoLevels(), std::size_t(2));
    }

    // The copy that confirms a repeat comes out of the same budget: the oldest levels make room
    // for it; when even that is not enough, the repeat goes unreported rather than the budget
    // exceeded.
    void copyForTheRepeatCountsInTheBudget_data()
    {
        QTest::addColumn<double>("states"); // the budget, in states of the terrain below
        QTest::addColumn<int>("levelsLeft"); // while the copy is held
        QTest::addColumn<bool>("settles");
        // Two levels and the reset point make 3 states, which fit in 3.5. The copy would be the
        // fourth, so one level has to go and one is left.
        QTest::newRow("room once the oldest level goes") << 3.5 << 1 << true;
        // The reset point alone already costs the single level its place. Adding the copy would
        // need 2 states out of 1.5, with nothing left to drop, so no settling is reported.
        QTest::newRow("no room beside the reset point") << 1.5 << 0 << false;
    }
    void copyForTheRepeatCountsInTheBudget()
    {
        QFETCH(double, states);
        QFETCH(int, levelsLeft);
        QFETCH(bool, settles);
        // A blinker in each of the 16 x 16 tiles of the terrain: every state below, and the copy,
        // about as large, the window's texts a small part of it.
        FrmCmd *panel = FrmCmd::Instance();
        panel->TxtDimX->setText("1024");
        panel->TxtDimY->setText("1024");
        panel->CmdResize->click();
        // Cells are set directly below, without a click to record them, so the edit has to be
        // opened by hand first.
        QVERIFY(BeginEdit());
        // One blinker every 64 cells gives 16 x 16 of them. Starting at 1 leaves room for the
        // turn: the row (1..3, 1) becomes the column (2, 0..2).
        for (int x = 1; x < 1024; x += 64)
            for (int y = 1; y < 1024; y += 64)
                for (int i = 0; i < 3; ++i)
                    Terrain.Set(x + i, y, true);
        const std::size_t one = CaptureState().Bytes();
        // Makes sure that the terrain dominates the size of a state; otherwise the fractions of
        // the budget in the rows would not mean what they say.
        QVERIFY(TerrainSnapshot::BytesOf(Terrain) > one * 9 / 10);
        const auto budget = std::size_t(states * double(one));
        SetHistoryLimits(EditHistory::MaxLevels, budget);
        Click(9, 9);
        // The second click takes the cell away again. That makes two edits and leaves nothing but
        // blinkers, which repeat from generation 0 with period 2.
        Click(9, 9);
        QCOMPARE(History().UndoLevels(), std::size_t(budget >= 2 * one ? 2 : 1));
        for (int step = 1; step <= 6; ++step) {
            panel->CmdRestart->click();
            // Checked after every step, since the budget must hold while the copy is taken and
            // held, not just at the end.
            QVERIFY(History().Bytes() + History().Reserved() <= budget);
            if (step == 2 || step == 3) // the copy is held from generation 2 to 4
                QCOMPARE(History().UndoLevels(), std::size_t(levelsLeft));
        }
        QCOMPARE(Settled().has_value(), settles);
        if (settles)
            QCOMPARE(*Settled(), (Settling { 0, 2 }));
        QVERIFY(History().Reserved() < 2 * one); // the reset point alone
        // The reset point is what must survive in both rows, even when every undo level has been
        // given up for it.
        ResetToLastEdit();
        QCOMPARE(GenerationCount, 0);
    }

    // The reset point goes with the next edit: it takes no room from that edit's level.
    void editAfterARunAsksNothing()
    {
        Click(1, 2);
        Click(2, 2);
        Click(3, 2);
        const std::size_t one = CaptureState().Bytes();
        // One and a half states: enough for the reset point or for one level, but not for both
        // together.
        SetHistoryLimits(EditHistory::MaxLevels, one + one / 2);
        FrmCmd::Instance()->CmdRestart->click();
        QVERIFY(History().Reserved() > one / 2);
        TestSupport::BoxDriver driver;
        // Stands ready in case the question is asked after all: the click would then be refused
        // and the check on (9, 9) would fail, instead of the run blocking on a box. One answer
        // still pending shows that no box came.
        driver.Answer("Non");
        Click(9, 9);
        QCOMPARE(driver.Pending(), 1);
        QVERIFY(Terrain.Get(9, 9));
        UndoEdit();
        QVERIFY(!Terrain.Get(9, 9));
        // The undo goes back to the state just before the click, which was reached at generation
        // 1, not to the start of the run.
        QCOMPARE(GenerationCount, 1);
    }

    void tooLargeAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("liveAfter");
        QTest::newRow("no: nothing changes") << "Non" << 1;
        QTest::newRow("yes: done, and cannot be undone") << "Oui" << 0;
    }
    void tooLargeAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, liveAfter);
        Click(2, 2);
        // Sixteen bytes are too few for any state, so the next edit cannot be recorded and has to
        // ask.
        SetHistoryLimits(EditHistory::MaxLevels, 16);
        TestSupport::BoxDriver driver;
        driver.Answer(answer);
        FrmCmd::Instance()->CmdErase->click();
        QCOMPARE(driver.Seen().size(), 1);
        QCOMPARE(driver.Seen()[0].title, "Annulation impossible");
        QVERIFY(driver.Seen()[0].text.startsWith("Cette modification ne pourra pas être annulée"));
        // The & that marks the button's shortcut letter is removed before the comparison. The
        // default must be the answer that loses nothing.
        QCOMPARE(QString(driver.Seen()[0].defaultButton).remove('&'), "Non");
        QCOMPARE(Observe().live.size(), liveAfter);
        // There must be no level to go back to in either row: after "Non" the cell (2, 2) stays,
        // after "Oui" the erased terrain stays empty.
        UndoEdit();
        QCOMPARE(Observe().live.size(), liveAfter);
    }

    // An undo that cannot have the memory for the terrain it goes back to changes nothing: the
    // level is still there for when memory allows.
    void undoWithoutMemoryKeepsTheLevel()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address-space limit that makes the allocation fail breaks the sanitizer");
#else
        FrmCmd *panel = FrmCmd::Instance();
        Click(1, 1);
        panel->TxtDimX->setText("32767");
        panel->TxtDimY->setText("32767");
        panel->CmdResize->click();
        QCOMPARE(Terrain.DimX(), 32767);
        // Two cells that can be recognised when the undo finally reaches this terrain again.
        Click(5, 5);
        Click(6, 5);
        panel->TxtDimX->setText("10");
        panel->TxtDimY->setText("10");
        panel->CmdResize->click();
        Click(2, 2);
        // The end point of the two redos at the bottom, taken after the last edit of the sequence.
        const Observed small = Observe();
        const std::size_t undoLevels = History().UndoLevels(), redoLevels = History().RedoLevels();
        UndoEdit(); // to the 10 x 10 terrain as "Valider" left it
        QCOMPARE(Observe().live.size(), 0);
        const Observed before = Observe();

        TestSupport::BoxDriver driver;
        // The warning opens during the undo below, so its answer has to be registered beforehand.
        driver.Answer("OK");
        {
            // Room for the message box, not for the 270 MB of a 32767 x 32767 terrain.
            const TestSupport::AddressSpaceLimit limit(std::uint64_t(128) << 20);
            // Without an active limit the undo would simply succeed, and the checks on the warning
            // would fail for a misleading reason.
            QVERIFY(limit.Active());
            UndoEdit();
        }

        QCOMPARE(driver.Seen().size(), 1);
        QCOMPARE(driver.Seen()[0].icon, QMessageBox::Warning);
        QCOMPARE(driver.Seen()[0].title, "Annulation impossible");
        QVERIFY(driver.Seen()[0].text.contains("mémoire"));
        QCOMPARE(Observe(), before);
        // One level fewer and one redo more come from the undo that succeeded before the limit.
        // The refused one must have moved nothing between the two lists.
        QCOMPARE(History().UndoLevels(), undoLevels - 1);
        QCOMPARE(History().RedoLevels(), redoLevels + 1);

        // The limit's scope has ended, so the same undo, asked again, now finds its memory and its
        // level.
        UndoEdit();
        QCOMPARE(Terrain.DimX(), 32767);
        QCOMPARE(Terrain.DimY(), 32767);
        QCOMPARE(Terrain.LiveCount(), 2);
        QVERIFY(Terrain.Get(5, 5) && Terrain.Get(6, 5));
        QCOMPARE(panel->TxtDimX->text(), "32767"); // the terrain's, not what was typed
        // The first redo leads to the empty 10 x 10 terrain, the second to the click on (2, 2).
        RedoEdit();
        RedoEdit();
        QCOMPARE(Observe(), small);
#endif
    }

    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+R in each of the three windows, even from a text box.
    void keys_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("panel") << "FrmCmd";
        QTest::newRow("panel, in a text box") << "TxtFreq";
        QTest::newRow("overview") << "FrmLarge";
        QTest::newRow("zoom") << "FrmLoupe";
    }
    void keys()
    {
        QFETCH(QString, window);
        // For the text box the target is the box and not its window: a line edit has its own undo
        // on Ctrl+Z, and the program's has to win over it.
        QWidget *target = window == "FrmCmd" ? static_cast<QWidget *>(FrmCmd::Instance())
            : window == "FrmLarge"           ? static_cast<QWidget *>(FrmLarge::Instance())
            : window == "FrmLoupe"           ? static_cast<QWidget *>(FrmLoupe::Instance())
                                             : FrmCmd::Instance()->TxtFreq;
        // Qt matches shortcuts against the active window, so the keys are sent only once the
        // window is confirmed to be active.
        target->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(target->window()));
        target->setFocus();
        Click(1, 2);
        Click(2, 2);
        Click(3, 2);
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Observe().live.size(), 2);
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Observe().live.size(), 3);
        FrmCmd::Instance()->CmdRestart->click();
        QCOMPARE(GenerationCount, 1);
        QTest::keyClick(target, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(GenerationCount, 0);
        QCOMPARE(Observe().live, (QList<QPoint> { { 1, 2 }, { 2, 2 }, { 3, 2 } }));
        // The box must keep its text: neither a typed letter nor an undo of its own may have
        // reached it.
        QCOMPARE(FrmCmd::Instance()->TxtFreq->text(), "100");
    }

    void populationWindowFromEveryWindow_data() { keys_data(); }
    void populationWindowFromEveryWindow()
    {
        QFETCH(QString, window);
        // The window may still be open from the preceding row, and the wait below would then
        // succeed without the shortcut having done anything.
        PopulationWindow()->hide();
        QWidget *target = window == "FrmCmd" ? static_cast<QWidget *>(FrmCmd::Instance())
            : window == "FrmLarge"           ? static_cast<QWidget *>(FrmLarge::Instance())
            : window == "FrmLoupe"           ? static_cast<QWidget *>(FrmLoupe::Instance())
                                             : FrmCmd::Instance()->TxtFreq;
        target->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(target->window()));
        QTest::keyClick(target, Qt::Key_G, Qt::ControlModifier);
        FrmPopulation *plot = PopulationWindow();
        QTRY_VERIFY(plot->isVisible());
        QCOMPARE(plot->windowTitle(), "Population");
        // It belongs to the panel as a child and is nevertheless a window of its own, which the
        // next check confirms.
        QCOMPARE(plot->parentWidget(), FrmCmd::Instance());
        QVERIFY(plot->isWindow());
        QVERIFY(!plot->ShowsInTaskbar());
    }

    void populationWindowKeepsItsPlace()
    {
        FrmPopulation *plot = PopulationWindow();
        plot->ShowInFront();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        plot->move(plot->pos() + QPoint(37, 21));
        // Read back rather than computed, because the window system may not place the window
        // exactly where it was asked to.
        const QPoint place = plot->pos();
        plot->close();
        QVERIFY(!plot->isVisible());
        ShowPopulation();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        QTRY_COMPARE(plot->pos(), place);
    }

    // The overview's caption tells the settling until the next edit; nothing stops.
    void captionTellsTheSettling()
    {
        Click(1, 2);
        Click(2, 2);
        Click(3, 2);
        FrmCmd::Instance()->CmdContinue->click();
        // The blinker first repeats at generation 2, and the repeat is confirmed by generation 4,
        // hence four steps. They are made by hand, so the case doesn't wait on the timer.
        for (int i = 0; i < 4; ++i)
            FrmCmd::Instance()->CmdRestart->click();
        QCOMPARE(FrmLarge::Instance()->windowTitle(),
            "Vue d'ensemble : stable depuis la génération 0 (période 2)");
        QVERIFY(FrmCmd::Instance()->Timer1->Enabled());
        FrmCmd::Instance()->CmdSleep->click();
        // An edit makes the settling void, and the caption has to return to its plain form at
        // once.
        Click(8, 8);
        QCOMPARE(FrmLarge::Instance()->windowTitle(), "Vue d'ensemble");
    }

    // The plot draws the series: a one-generation spike reaches the top of its column, and the
    // settling point is marked.
    void plotShowsSpikeAndSettling()
    {
        // A lone row of three on an otherwise empty terrain: a blinker, settled at once. Then
        // a random fill, a spike of live cells for one generation.
        Click(1, 2);
        Click(2, 2);
        Click(3, 2);
        for (int i = 0; i < 5; ++i)
            FrmCmd::Instance()->CmdRestart->click();
        // Without a settling there would be no marker to look for, so this is established before
        // the drawing.
        QVERIFY(Settled());
        QImage image(600, 320, QImage::Format_RGB32);
        QPainter painter(&image);
        PopulationWindow()->Render(painter, image.size());
        // The painter has to be finished before the image's pixels are read.
        painter.end();
        int line = 0, marker = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Counts exact colours: pixels blended with the background at the edge of a stroke
                // are left out. The thresholds below are therefore loose minimums and not the
                // expected length of the lines.
                line += image.pixel(x, y) == qRgb(0x1F, 0x4E, 0x9A);
                marker += image.pixel(x, y) == qRgb(0xC0, 0x20, 0x20);
            }
        QVERIFY(line > 100);
        QVERIFY(marker > 50);
    }
};

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestRunTools)
#include "tst_runtools.moc"
