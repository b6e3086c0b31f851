/*
 * Drives the overview window, and for keys, focus and closing the zoom window too, through real Qt
 * events and compares the outcome with the shared state: ZoomArea, Terrain and the outline Sh. The
 * windows are single instances shown once and kept for the whole run, so init() resets the terrain
 * and grid before each test and data row. Input tests send an event, then check ZoomArea, Sh and
 * what a RecordingPanel noted. Paint tests fill the terrain from a fixed seed or by hand, then
 * check pixels, either in a grabbed picture or, through StoredMatches, in the window's backing
 * store.
 */
#include "ViewsFixture.h"

#include "Form.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

using namespace MdlGame;

// Lets the mouse test's data table carry the event type as a column, which QFETCH then reads back
// by the same type.
Q_DECLARE_METATYPE(QEvent::Type)

namespace {

// These constants carry full alpha, so a pixel equals one of them only if its alpha is 255 as
// well.
const QRgb White = 0xFFFFFFFF;
const QRgb Black = 0xFF000000;
// The colour expected of the outline; being neither White nor Black, it can't be mistaken for a
// cell.
const QRgb Grey = qRgb(119, 119, 119);

// Repaints the whole overview (unless told not to) and compares what its backing store then
// holds, pixel by pixel, with the terrain under the outline; says where the first difference
// lies.
bool StoredMatches(FrmLarge *overview, bool repaint = true)
{
    // With repaint false the store is judged as earlier paints left it, which lets a caller test
    // that a repaint came by itself.
    if (repaint)
        overview->Form_Paint();
    // Paint events are queued, so they have to be delivered before the store is read.
    QCoreApplication::processEvents();
    // The cast holds only while the backing store paints on a QImage, as Qt's raster store does.
    // Pixels are then compared with cells one to one, so callers need a scale of one cell a pixel
    // and a device pixel ratio of 1.
    const QImage stored = *static_cast<QImage *>(overview->backingStore()->paintDevice());
    const QRect outline = overview->Sh.Bounds();
    // For an outline one or two pixels wide or high nothing is left inside: inner is then not
    // valid, and the whole outline counts as border.
    const QRect inner = outline.adjusted(1, 1, -1, -1);
    for (int y = 0; y < overview->height(); ++y)
        for (int x = 0; x < overview->width(); ++x) {
            // The order of the cases matters: the border hides the cells beneath it, then come the
            // cells, and what lies past the terrain stays black.
            QRgb expected = Black;
            if (outline.contains(x, y) && !(inner.isValid() && inner.contains(x, y)))
                expected = Grey;
            else if (MdlGame::Terrain.Contains(x, y))
                expected = MdlGame::Terrain.Get(x, y) ? White : Black;
            // The store's format may leave the alpha byte undefined, so it is forced to opaque
            // before the comparison.
            if ((stored.pixel(x, y) | 0xFF000000) != expected) {
                qWarning(
                    "pixel %d, %d holds %08x instead of %08x", x, y, stored.pixel(x, y), expected);
                return false;
            }
        }
    return true;
}

} // namespace

class TestFrmLarge : public QObject
{
    Q_OBJECT

    ViewsHost host;

private slots:
    // Runs once before the tests; the windows must be visible to receive paint, focus and close
    // events.
    void initTestCase()
    {
        FrmLarge::Instance()->show();
        FrmLoupe::Instance()->show();
    }
    // QtTest calls this before each data row as well as each plain test, so no row sees cells or a
    // zoom area left by the one before. The last two arguments are the zoom grid's columns and
    // rows.
    void init() { ResetViews(100, 100, 1, 1); }

    // The origin expected is pointer minus half the size, then kept within 0 and 99 - size on this
    // 100 x 100 terrain. X 10 with Width 30 gives 10 - 15 = -5, so 0; X 95 gives 80, so 99 - 30 =
    // 69.
    void mouseCentresTheZoomAreaWithTheLeftButtonAlone_data()
    {
        QTest::addColumn<QEvent::Type>("type");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::MouseButtons>("held");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("zoom"); // Width, Height
        QTest::addColumn<QPoint>("expected"); // ZoomArea Left, Top
        QTest::addColumn<QPointF>("outline"); // Sh Left, Top
        QTest::addColumn<bool>("moved");
        const QEvent::Type press = QEvent::MouseButtonPress;
        const QEvent::Type move = QEvent::MouseMove;
        const QEvent::Type release = QEvent::MouseButtonRelease;
        const Qt::MouseButtons none = Qt::NoButton;
        QTest::newRow("press at X 10 with Width 30 stops at column 0")
            << press << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton) << QPoint(10, 50)
            << QSize(30, 20) << QPoint(0, 40) << QPointF(0, 40) << true;
        QTest::newRow("press at X 95 with Width 30 stops at column 69")
            << press << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton) << QPoint(95, 95)
            << QSize(30, 20) << QPoint(69, 79) << QPointF(69, 79) << true;
        // The outline and the zoom area part here: 50 - 31 / 2 = 34.5 stays as it is in Sh, while
        // ZoomArea needs a whole cell and takes the even neighbour. The next row, at 35.5, tells
        // this from plain rounding down.
        QTest::newRow("Width 31 at X 50: L 34.5 rounds to the even 34")
            << press << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton) << QPoint(50, 50)
            << QSize(31, 31) << QPoint(34, 34) << QPointF(34.5, 34.5) << true;
        QTest::newRow("Width 31 at X 51: L 35.5 rounds to the even 36")
            << press << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton) << QPoint(51, 51)
            << QSize(31, 31) << QPoint(36, 36) << QPointF(35.5, 35.5) << true;
        QTest::newRow("drag with the left button held")
            << move << Qt::NoButton << Qt::MouseButtons(Qt::LeftButton) << QPoint(40, 60)
            << QSize(10, 10) << QPoint(35, 55) << QPointF(35, 55) << true;
        // On a release Qt names the button that changed but no longer lists it among those held,
        // so this case has to be recognised by button, while a drag is recognised by held.
        QTest::newRow("release of the left button")
            << release << Qt::LeftButton << none << QPoint(40, 60) << QSize(10, 10)
            << QPoint(35, 55) << QPointF(35, 55) << true;
        // The far limit is 99 - 130 = -31, below the near limit 0; the near one has to win or Left
        // would turn negative.
        QTest::newRow("a zoom area wider than the terrain stays at column 0")
            << press << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton) << QPoint(50, 50)
            << QSize(130, 10) << QPoint(0, 45) << QPointF(0, 45) << true;
        QTest::newRow("right press changes nothing")
            << press << Qt::RightButton << Qt::MouseButtons(Qt::RightButton) << QPoint(50, 50)
            << QSize(10, 10) << QPoint(0, 0) << QPointF(0, 0) << false;
        QTest::newRow("right drag changes nothing")
            << move << Qt::NoButton << Qt::MouseButtons(Qt::RightButton) << QPoint(50, 50)
            << QSize(10, 10) << QPoint(0, 0) << QPointF(0, 0) << false;
        QTest::newRow("middle press changes nothing")
            << press << Qt::MiddleButton << Qt::MouseButtons(Qt::MiddleButton) << QPoint(50, 50)
            << QSize(10, 10) << QPoint(0, 0) << QPointF(0, 0) << false;
        QTest::newRow("move with no button changes nothing")
            << move << Qt::NoButton << none << QPoint(50, 50) << QSize(10, 10) << QPoint(0, 0)
            << QPointF(0, 0) << false;
        // Left must be the only button held: testing whether it is among the held ones would let
        // this drag through.
        QTest::newRow("drag with left and right held changes nothing")
            << move << Qt::NoButton << (Qt::LeftButton | Qt::RightButton) << QPoint(50, 50)
            << QSize(10, 10) << QPoint(0, 0) << QPointF(0, 0) << false;
    }
    void mouseCentresTheZoomAreaWithTheLeftButtonAlone()
    {
        QFETCH(QEvent::Type, type);
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::MouseButtons, held);
        QFETCH(QPoint, pointer);
        QFETCH(QSize, zoom);
        QFETCH(QPoint, expected);
        QFETCH(QPointF, outline);
        QFETCH(bool, moved);
        ZoomArea.Width = zoom.width();
        ZoomArea.Height = zoom.height();
        FitZoomArea(); // Sh at 0, 0
        // Created after FitZoomArea, so that the count below holds only what the mouse event
        // causes.
        RecordingPanel panel;
        FrmLarge *overview = FrmLarge::Instance();
        // Built by hand because the rows need exact pairs of button and held buttons. sendEvent
        // delivers it before returning, so the checks can follow without waiting.
        QMouseEvent event(
            type, pointer, overview->mapToGlobal(QPointF(pointer)), button, held, Qt::NoModifier);
        QApplication::sendEvent(overview, &event);
        QCOMPARE(ZoomArea.Left, expected.x());
        QCOMPARE(ZoomArea.Top, expected.y());
        QCOMPARE(overview->Sh.Left(), float(outline.x()));
        QCOMPARE(overview->Sh.Top(), float(outline.y()));
        // One entry in countSelect stands for one refresh of the zoom window, so a second,
        // needless refresh fails the row too.
        QCOMPARE(panel.countSelect.size(), moved ? 1 : 0); // the zoom window was redrawn
    }

    // The step is five cells only when Shift is the sole modifier; with Ctrl or Alt added it falls
    // back to one. Both windows must answer the arrows alike, hence the inZoomWindow column.
    void arrowKeysMoveTheZoomArea_data()
    {
        QTest::addColumn<bool>("inZoomWindow");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QRect>("zoom"); // Left, Top, Width, Height before
        QTest::addColumn<QPoint>("expected"); // Left, Top after
        QTest::addColumn<bool>("refreshed");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        const QRect middle(10, 10, 30, 30);
        QTest::newRow("Right moves one column")
            << false << int(Qt::Key_Right) << none << middle << QPoint(11, 10) << true;
        QTest::newRow("Left moves one column")
            << false << int(Qt::Key_Left) << none << middle << QPoint(9, 10) << true;
        QTest::newRow("Up moves one row")
            << false << int(Qt::Key_Up) << none << middle << QPoint(10, 9) << true;
        QTest::newRow("Shift+Down moves five rows")
            << false << int(Qt::Key_Down) << shift << middle << QPoint(10, 15) << true;
        QTest::newRow("Ctrl+Shift+Down moves one row")
            << false << int(Qt::Key_Down) << (Qt::ShiftModifier | Qt::ControlModifier) << middle
            << QPoint(10, 11) << true;
        QTest::newRow("Alt+Shift+Right moves one column")
            << false << int(Qt::Key_Right) << (Qt::ShiftModifier | Qt::AltModifier) << middle
            << QPoint(11, 10) << true;
        QTest::newRow("Ctrl+Left moves one column")
            << false << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier) << middle
            << QPoint(9, 10) << true;
        QTest::newRow("Shift+Up three rows from the top stops at row 0")
            << false << int(Qt::Key_Up) << shift << QRect(10, 3, 30, 30) << QPoint(10, 0) << true;
        // Left 69 with Width 30 already ends at column 99, the last one, so the key can't move it;
        // the refresh is expected all the same.
        QTest::newRow("Right at the far edge stays, and the zoom window is still redrawn")
            << false << int(Qt::Key_Right) << none << QRect(69, 10, 30, 30) << QPoint(69, 10)
            << true;
        QTest::newRow("Right on a terrain narrower than the zoom area keeps Left at 0")
            << false << int(Qt::Key_Right) << none << QRect(0, 0, 130, 30) << QPoint(0, 0)
            << true;
        // The limit for Top is 99 - 100 = -1 here, so 0 has to win over it as it does for Left in
        // the row above.
        QTest::newRow("Up on a terrain lower than the zoom area keeps Top at 0")
            << true << int(Qt::Key_Up) << none << QRect(5, 0, 30, 100) << QPoint(5, 0) << true;
        QTest::newRow("Page Down does nothing")
            << false << int(Qt::Key_PageDown) << none << middle << QPoint(10, 10) << false;
        QTest::newRow("a letter does nothing")
            << false << int(Qt::Key_D) << none << middle << QPoint(10, 10) << false;
        QTest::newRow("Shift+Down in the zoom window moves five rows")
            << true << int(Qt::Key_Down) << shift << middle << QPoint(10, 15) << true;
        QTest::newRow("Ctrl+Shift+Left in the zoom window moves one column")
            << true << int(Qt::Key_Left) << (Qt::ShiftModifier | Qt::ControlModifier) << middle
            << QPoint(9, 10) << true;
        QTest::newRow("a letter in the zoom window does nothing")
            << true << int(Qt::Key_X) << none << middle << QPoint(10, 10) << false;
    }
    void arrowKeysMoveTheZoomArea()
    {
        QFETCH(bool, inZoomWindow);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QRect, zoom);
        QFETCH(QPoint, expected);
        QFETCH(bool, refreshed);
        // The members are listed in the order Width, Height, Left, Top, unlike the QRect they come
        // from, which starts with the position.
        ZoomArea = { zoom.width(), zoom.height(), zoom.x(), zoom.y() };
        FrmLarge *overview = FrmLarge::Instance();
        // ZoomArea was written directly, so the outline is put at the same place by hand;
        // otherwise the rows without a move would compare Sh with a stale position.
        overview->Sh.SetLeft(float(zoom.x()));
        overview->Sh.SetTop(float(zoom.y()));
        RecordingPanel panel;
        QWidget *target = inZoomWindow ? static_cast<QWidget *>(FrmLoupe::Instance()) : overview;
        // keyClick sends a press and a release; the single refresh expected below means that the
        // release must not trigger another.
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCOMPARE(ZoomArea.Left, expected.x());
        QCOMPARE(ZoomArea.Top, expected.y());
        QCOMPARE(overview->Sh.Left(), float(expected.x()));
        QCOMPARE(overview->Sh.Top(), float(expected.y()));
        QCOMPARE(panel.countSelect.size(), refreshed ? 1 : 0);
    }

    // At k x k cells a pixel a press centres the zoom area on the cells under the pointer, and
    // the arrow keys still move it by 1 or 5 cells.
    void scaledOverviewMovesTheZoomAreaInCells()
    {
        FrmLarge *overview = FrmLarge::Instance();
        overview->move(0, 0);
        ZoomArea = { 30, 29, 0, 0 };
        ResizeTerrain(4096, 4096);
        // More than one cell a pixel is used when the terrain doesn't fit on the screen, so this
        // test needs a screen smaller than 4096 pixels in at least one direction.
        const int k = overview->Scale();
        QVERIFY(k > 1);
        RecordingPanel panel;
        QTest::mousePress(overview, Qt::LeftButton, {}, QPoint(100, 80));
        // ZoomArea counts cells and Sh counts pixels. With k = 4 the press at 100, 80 gives Left =
        // 400 - 15 = 385 and Top = 320 - 14.5 = 305.5, rounded to the even 306, while Sh.Left is
        // 385 / 4 = 96.25.
        QCOMPARE(ZoomArea.Left, int(std::nearbyint(100.0 * k - 15)));
        QCOMPARE(ZoomArea.Top, int(std::nearbyint(80.0 * k - 14.5)));
        QCOMPARE(overview->Sh.Left(), float((100.0 * k - 15) / k));
        QTest::mouseRelease(overview, Qt::LeftButton, {}, QPoint(100, 80));
        const QPoint before(ZoomArea.Left, ZoomArea.Top);
        QTest::keyClick(overview, Qt::Key_Right);
        QTest::keyClick(overview, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(QPoint(ZoomArea.Left, ZoomArea.Top), before + QPoint(1, 5));
        // One cell is only 1 / k of a pixel: with k = 4, Left 386 puts the outline at 96.5, a
        // shift that whole pixels could not show.
        QCOMPARE(overview->Sh.Left(), float(double(before.x() + 1) / k));
        // The far corner of the terrain can be reached.
        QTest::mouseClick(overview, Qt::LeftButton, {}, QPoint(overview->width() - 1, overview->height() - 1));
        // With k = 4 the last pixel stands for column 1023 * 4 = 4092; less 15 that is 4077, which
        // the limit 4095 - 30 = 4065 then cuts.
        QCOMPARE(ZoomArea.Left, 4095 - 30);
        QCOMPARE(ZoomArea.Top, 4095 - 29);
        ResizeTerrain(100, 100);
    }

    // Each row expects one counter to rise and the other to stay at 0, except Tab, which must
    // leave both alone.
    void spaceStepsAndReturnStartsOrPauses_data()
    {
        QTest::addColumn<bool>("inZoomWindow");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("startsOrPauses");
        QTest::newRow("Space in the overview") << false << int(Qt::Key_Space) << 1 << 0;
        QTest::newRow("Space in the zoom window") << true << int(Qt::Key_Space) << 1 << 0;
        QTest::newRow("Return in the overview") << false << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("keypad Enter in the zoom window") << true << int(Qt::Key_Enter) << 0 << 1;
        QTest::newRow("Tab does neither") << true << int(Qt::Key_Tab) << 0 << 0;
    }
    void spaceStepsAndReturnStartsOrPauses()
    {
        QFETCH(bool, inZoomWindow);
        QFETCH(int, key);
        QFETCH(int, steps);
        QFETCH(int, startsOrPauses);
        // An origin away from 0 and from the far edge lets a move in any direction show in the
        // last two checks.
        ZoomArea = { 10, 10, 20, 20 };
        RecordingPanel panel;
        QWidget *target = inZoomWindow ? static_cast<QWidget *>(FrmLoupe::Instance())
                                       : static_cast<QWidget *>(FrmLarge::Instance());
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(panel.steps, steps);
        QCOMPARE(panel.startsOrPauses, startsOrPauses);
        QCOMPARE(ZoomArea.Left, 20); // no move
        QCOMPARE(ZoomArea.Top, 20);
    }

    // Every cell shows, the last column and row included, on a black background.
    void paintShowsTheLastColumnAndRow()
    {
        for (const QPoint cell : { QPoint(99, 0), QPoint(0, 99), QPoint(99, 99), QPoint(98, 98) })
            SetAlive(cell.x(), cell.y());
        FrmLarge *overview = FrmLarge::Instance();
        QCOMPARE(overview->size(), QSize(100, 100));
        overview->Form_Paint();
        const QImage shown = Shot(overview);
        QCOMPARE(shown.size(), QSize(100, 100));
        QCOMPARE(shown.pixel(99, 0), White);
        QCOMPARE(shown.pixel(0, 99), White);
        QCOMPARE(shown.pixel(99, 99), White);
        QCOMPARE(shown.pixel(98, 98), White);
        // The dark neighbour of the live cell at 99, 0: a picture shifted or stretched by one
        // column would show here.
        QCOMPARE(shown.pixel(98, 0), Black);
        QCOMPARE(shown.pixel(50, 50), Black);
    }

    // The picture is built in strips and tiles; every pixel must still show its own cell, at
    // the edges of the tiles, in the columns and rows left over, and in a paint of part of the
    // window that starts off the strips.
    void paintMatchesEveryCell_data()
    {
        QTest::addColumn<QSize>("terrain");
        QTest::addColumn<QRect>("painted");
        QTest::addColumn<int>("live"); // cells alive in 65536
        QTest::newRow("1 x 1") << QSize(1, 1) << QRect() << 16384;
        QTest::newRow("7 x 5") << QSize(7, 5) << QRect() << 16384;
        QTest::newRow("63 x 3") << QSize(63, 3) << QRect() << 16384;
        QTest::newRow("517 x 515, across the tiles") << QSize(517, 515) << QRect() << 16384;
        QTest::newRow("part from 5, 3") << QSize(517, 515) << QRect(5, 3, 512, 511) << 16384;
        QTest::newRow("part of one row") << QSize(517, 515) << QRect(1, 513, 515, 1) << 16384;
        QTest::newRow("larger than the screen: k x k cells a pixel")
            << QSize(2001, 1999) << QRect() << 16384;
        QTest::newRow("4096 x 4096: k x k cells a pixel") << QSize(4096, 4096) << QRect() << 16384;
        QTest::newRow("32767 x 3: a strip") << QSize(32767, 3) << QRect() << 16384;
        // Most tiles empty, and at 1:3 blocks that straddle an empty tile and a live one.
        QTest::newRow("517 x 515, sparse") << QSize(517, 515) << QRect() << 16;
        QTest::newRow("3001 x 3001, sparse, k x k cells a pixel") << QSize(3001, 3001) << QRect() << 8;
    }
    void paintMatchesEveryCell()
    {
        QFETCH(QSize, terrain);
        QFETCH(QRect, painted);
        QFETCH(int, live);
        ResetViews(terrain.width(), terrain.height(), 1, 1);
        FrmLarge *overview = FrmLarge::Instance();
        // A negative width hides the outline, so that every pixel can be judged as a cell.
        overview->Sh.SetWidth(-1); // no outline over the cells
        std::uint32_t seed = 7;
        for (int x = 0; x < terrain.width(); ++x)
            for (int y = 0; y < terrain.height(); ++y) {
                // Unsigned overflow wraps, so the fixed seed gives the same cells on every run.
                // The upper 16 bits are used because the low bits of such a generator repeat after
                // short periods; they range over 0 to 65535, which live is measured against.
                seed = seed * 1664525u + 1013904223u;
                SetAlive(x, y, int(seed >> 16) < live);
            }
        if (!painted.isNull() && overview->devicePixelRatioF() != 1.0)
            QSKIP("at a fractional ratio a part of the window does not start on a device pixel");
        const int k = overview->Scale();
        // Rounds up so that a partly filled block still gets a pixel: 2001 cells at k = 2 give
        // (2001 + 1) / 2 = 1001 pixels.
        const auto blocks = [k](int cells) { return (cells + k - 1) / k; };
        // The whole terrain always shows, at the smallest k that fits on the screen.
        QCOMPARE(overview->size(), QSize(blocks(terrain.width()), blocks(terrain.height())));
        // Resolved only now, since the window's size follows the terrain set above and the skip
        // before it needs to know whether the row asked for a part.
        if (painted.isNull())
            painted = overview->rect();
        if (!overview->rect().contains(painted))
            QSKIP("the screen is too small for this part of the terrain at one pixel a cell");
        const QImage shown = Shot(overview, painted);
        QCOMPARE(shown.size(), painted.size());
        // A pixel is white when any cell of its k x k block lives.
        const auto anyAlive = [k](QPoint pixel) {
            // The last block may reach past the terrain, where there is no cell to read: with 2001
            // columns at k = 2, pixel 1000 covers column 2000 alone.
            for (int x = pixel.x() * k; x < std::min((pixel.x() + 1) * k, Terrain.DimX()); ++x)
                for (int y = pixel.y() * k; y < std::min((pixel.y() + 1) * k, Terrain.DimY());
                     ++y)
                    if (Terrain.Get(x, y))
                        return true;
            return false;
        };
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                // The picture starts at its own 0, 0, so the corner of the painted part is added
                // to get the pixel's place in the window.
                const QPoint cell = painted.topLeft() + QPoint(x, y);
                const bool alive = anyAlive(cell);
                if (shown.pixel(x, y) != (alive ? White : Black))
                    QFAIL(qPrintable(QStringLiteral("cell %1, %2 shows %3")
                                         .arg(cell.x())
                                         .arg(cell.y())
                                         .arg(shown.pixel(x, y), 8, 16)));
            }
    }

    // The picture painted straight into the backing store (grab() takes the other path), across
    // the tiles: after a whole-window repaint it is the terrain under the outline, whatever came
    // before it: changes of a few cells, outline moves repainted on their own or with the whole
    // window, a repaint of part of the window, the terrain shrinking and growing back.
    void repaintsLeaveTheBackingStoreRight()
    {
        ResetViews(517, 515, 1, 1);
        FrmLarge *overview = FrmLarge::Instance();
        if (overview->size() != QSize(517, 515) || overview->devicePixelRatioF() != 1.0)
            QSKIP("needs the terrain one to one in the window");
        // Lets the events of the resize go through first, so that later paints come from this
        // test's own steps.
        QCoreApplication::processEvents();
        overview->Sh.SetWidth(40);
        overview->Sh.SetHeight(30);
        std::uint32_t seed = 3;
        // Shared by the fill and the scattered changes below; dropping the 8 low bits keeps their
        // short cycles out of the remainders.
        const auto random = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int x = 0; x < 517; ++x)
            for (int y = 0; y < 515; ++y)
                SetAlive(x, y, random() % 4 == 0);
        // Sets a known good picture, against which the later steps can go wrong.
        QVERIFY(StoredMatches(overview));

        // Cells may be drawn twice or set to the state they already have, so some of these writes
        // change nothing.
        for (int i = 0; i < 200; ++i)
            SetAlive(int(random() % 517), int(random() % 515), random() % 2 == 0);
        QVERIFY(StoredMatches(overview));

        // The old outline lies over cells that do not change: once repainted on its own, once
        // in the same repaint as the whole window.
        overview->Sh.SetLeft(300);
        // Processing events here repaints the outline's move alone, before StoredMatches asks for
        // the whole window. The move to 100 further down skips this, so there both fall into one
        // repaint.
        overview->Sh.SetTop(201);
        QCoreApplication::processEvents();
        QVERIFY(StoredMatches(overview));
        overview->Sh.SetLeft(100);
        QVERIFY(StoredMatches(overview));

        // The part shows (9, 9) changed, then the cell changes back before the next repaint.
        SetAlive(9, 9, !Terrain.Get(9, 9));
        SetAlive(13, 13, !Terrain.Get(13, 13)); // outside the part
        // The part covers columns 5 to 10 and rows 3 to 9, so 9, 9 lies in its last row. Once it
        // is painted the store shows the flipped cell; a later repaint that compared only with the
        // last whole picture would see no change and leave that pixel wrong.
        overview->update(QRect(5, 3, 6, 7));
        QCoreApplication::processEvents();
        SetAlive(9, 9, !Terrain.Get(9, 9));
        QVERIFY(StoredMatches(overview));

        // The resize to 10 x 8 can't keep these cells, so they are copied first and written back
        // after the terrain has grown again.
        const TerrainArray before = Terrain.Copy();
        ResizeTerrain(10, 8);
        QVERIFY(StoredMatches(overview));
        ResizeTerrain(517, 515);
        for (int x = 0; x < 517; ++x)
            for (int y = 0; y < 515; ++y)
                Terrain.Set(x, y, before.Get(x, y));
        QVERIFY(StoredMatches(overview));
    }

    // Steps faster than the display: not every one is drawn, but the last one always shows
    // soon after, with nothing else asking for a repaint.
    void displayRateShowsTheLatestState()
    {
        ResetViews(517, 515, 1, 1);
        FrmLarge *overview = FrmLarge::Instance();
        if (overview->size() != QSize(517, 515) || overview->devicePixelRatioF() != 1.0)
            QSKIP("needs the terrain one to one in the window");
        // Starts from a store that is right, so that the final match depends only on the ten steps
        // below.
        QVERIFY(StoredMatches(overview));
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Adds 1 for a paint event and 0 for others; returning false lets the event go on
                // to the overview.
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        overview->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        for (int x = 0; x < 10; ++x) {
            SetAlive(x, 7);
            // Each step lights one more cell of row 7, so a picture of any earlier step differs
            // from the last one and can't pass for it.
            overview->PaintAtDisplayRate();
            QCoreApplication::processEvents();
        }
        // Read before the wait below, which would otherwise count as part of the steps. On a slow
        // machine each step may rightly get its own paint, so the count is checked only if the
        // loop took less than 10 ms.
        const bool withinAFrame = clock.elapsed() < 10;
        // Passing false keeps the helper from asking for a repaint; QTRY_VERIFY goes on handling
        // events until the delayed paint arrives or its time runs out.
        QTRY_VERIFY(StoredMatches(overview, false));
        overview->removeEventFilter(&counter);
        if (withinAFrame)
            QVERIFY2(counter.paints < 10, qPrintable(QString::number(counter.paints)));
    }

    // A window larger than the terrain: the terrain in the top-left corner, black elsewhere,
    // nothing left of an earlier, larger terrain.
    void smallTerrainShowsInTheCornerOnBlack()
    {
        FrmLarge *overview = FrmLarge::Instance();
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y)
                SetAlive(x, y);
        QCOMPARE(Shot(overview).pixel(50, 50), White);
        // Assigned directly instead of through ResizeTerrain, which would fit the window to the
        // new terrain.
        Terrain = TerrainArray(10, 8); // the window keeps its 100 x 100
        SetAlive(0, 0);
        SetAlive(9, 7);
        overview->Form_Paint();
        const QImage shown = Shot(overview);
        QCOMPARE(shown.pixel(0, 0), Grey); // the outline's dot lies over the corner cell
        QCOMPARE(shown.pixel(9, 7), White);
        QCOMPARE(shown.pixel(8, 7), Black);
        QCOMPARE(shown.pixel(10, 7), Black);
        QCOMPARE(shown.pixel(9, 8), Black);
        // This pixel was white in the first picture, so black shows that the old terrain was
        // painted over.
        QCOMPARE(shown.pixel(50, 50), Black);
        QCOMPARE(shown.pixel(99, 99), Black);
    }

    // Sh covers Width by Height pixels from Left, Top, drawn on the nearest pixel (ties to
    // even) when the mouse has left it on a half.
    void outlineIsAGreyRectangle_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPoint>("drawnAt");
        QTest::newRow("whole pixels") << QPointF(10, 5) << QPoint(10, 5);
        QTest::newRow("34.5 is drawn at 34") << QPointF(34.5, 34.5) << QPoint(34, 34);
        QTest::newRow("35.5 is drawn at 36") << QPointF(35.5, 35.5) << QPoint(36, 36);
    }
    void outlineIsAGreyRectangle()
    {
        QFETCH(QPointF, at);
        QFETCH(QPoint, drawnAt);
        FrmLarge *overview = FrmLarge::Instance();
        overview->Sh.SetWidth(30);
        overview->Sh.SetHeight(20);
        overview->Sh.SetLeft(float(at.x()));
        overview->Sh.SetTop(float(at.y()));
        SetAlive(drawnAt.x() + 1, drawnAt.y() + 1); // inside: the outline is transparent
        const QImage shown = Shot(overview);
        const int left = drawnAt.x(), top = drawnAt.y();
        QCOMPARE(shown.pixel(left, top), Grey);
        // The 30 pixels include both edges: drawn at 34, the border runs from column 34 to 63, and
        // column 64 is already outside.
        QCOMPARE(shown.pixel(left + 29, top), Grey);
        QCOMPARE(shown.pixel(left, top + 19), Grey);
        QCOMPARE(shown.pixel(left + 29, top + 19), Grey);
        QCOMPARE(shown.pixel(left + 15, top + 19), Grey);
        QCOMPARE(shown.pixel(left + 30, top), Black);
        QCOMPARE(shown.pixel(left, top + 20), Black);
        QCOMPARE(shown.pixel(left - 1, top), Black);
        QCOMPARE(shown.pixel(left + 1, top + 1), White);
        // A dead cell inside the outline, which shows that the interior isn't filled with white or
        // grey.
        QCOMPARE(shown.pixel(left + 2, top + 2), Black);
    }

    // No device pixel is a blend of a cell and its neighbour, whatever the pixel ratio.
    void pictureStaysCrisp()
    {
        // Live cells stand in even columns, starting at row 0 or 2 and repeating every third row,
        // so light and dark meet in both directions and any smoothing would leave a mixed colour.
        for (int x = 0; x < 100; x += 2)
            for (int y = x % 4; y < 100; y += 3)
                SetAlive(x, y);
        FrmLarge *overview = FrmLarge::Instance();
        overview->Sh.SetWidth(30);
        overview->Sh.SetHeight(20);
        // A border drawn at 34.5 without rounding would spread over two pixels and give a blended
        // grey.
        overview->Sh.SetLeft(34.5f);
        const QImage shown = DeviceShot(overview);
        // Measured in device pixels: at a ratio of 1.25 the 100 x 100 window gives a picture of
        // 125 x 125.
        QCOMPARE(shown.size(), overview->size() * shown.devicePixelRatio());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                if (pixel != White && pixel != Black && pixel != Grey)
                    QFAIL(qPrintable(QStringLiteral("device pixel %1, %2 is %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(pixel, 8, 16)));
            }
    }

    void focusAndCloseGoToTheShell_data()
    {
        QTest::addColumn<bool>("zoomWindow");
        QTest::newRow("overview") << false;
        QTest::newRow("zoom window") << true;
    }
    void focusAndCloseGoToTheShell()
    {
        QFETCH(bool, zoomWindow);
        QWidget *window = zoomWindow ? static_cast<QWidget *>(FrmLoupe::Instance())
                                     : static_cast<QWidget *>(FrmLarge::Instance());
        QList<QWidget *> remembered;
        int questions = 0;
        // Both callbacks refer to this function's local variables, so they are cleared at the end,
        // before those variables go.
        host.rememberActiveForm = [&](QWidget *form) { remembered << form; };
        host.confirmQuit = [&](std::int16_t &cancel) {
            ++questions;
            // A nonzero cancel refuses the quit; the window must then ignore the close event,
            // which makes close() return false and keeps it open for later tests.
            cancel = 1;
        };
        window->activateWindow();
        // Activation is reported by the window system some time later, so the test waits; a list
        // is kept because other windows may be reported as well.
        QTRY_VERIFY(remembered.contains(window));
        QVERIFY(!window->close());
        QCOMPARE(questions, 1);
        QVERIFY(window->isVisible());
        host.rememberActiveForm = {};
        host.confirmQuit = {};
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it brings in the moc
// code, required since the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFrmLarge)
#include "tst_frmlarge.moc"
