/*
 * Drives the zoom window with synthetic mouse events and checks which terrain cells end up alive.
 * Drag sends a press, the moves and a release through Send, at pixels that CentreOfCell works out,
 * and LiveCells turns the terrain into text for the comparison. The tests share one terrain and
 * one FrmLoupe, so init resets the views before every test and every data row.
 */
#include "ViewsFixture.h"

#include <QMouseEvent>
#include <QTest>

using namespace MdlGame;

namespace {

QPoint CentreOfCell(int column, int row)
{
    return QPoint(column * FrmLoupe::CellPitch + 8, row * FrmLoupe::CellPitch + 8);
}

void Send(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // A move is not caused by a button, so it carries NoButton here and the held one in buttons.
    // On release, buttons is already empty, as it describes the state after the event.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A press at the first point, one move per further point (however far apart), a release at the
// last one.
void Drag(const QList<QPoint> &points)
{
    FrmLoupe *zoom = FrmLoupe::Instance();
    Send(zoom, QEvent::MouseButtonPress, points.front(), Qt::LeftButton);
    for (const QPoint &point : points.mid(1))
        Send(zoom, QEvent::MouseMove, point, Qt::LeftButton);
    Send(zoom, QEvent::MouseButtonRelease, points.back(), Qt::NoButton);
}

QString LiveCells()
{
    // Goes row by row, so expected strings must list cells in that order, whatever the direction
    // of the drag.
    QStringList cells;
    for (int y = 0; y < Terrain.DimY(); ++y)
        for (int x = 0; x < Terrain.DimX(); ++x)
            if (Terrain.Get(x, y))
                cells << QStringLiteral("%1,%2").arg(x).arg(y);
    return cells.join(' ');
}

} // namespace

class TestZoomDrag : public QObject
{
    Q_OBJECT

    ViewsHost host;

private slots:
    void initTestCase() { FrmLoupe::Instance()->show(); }
    // A 20 x 10 grid on a 100 x 100 terrain, zoom area at the top-left corner.
    void init() { ResetViews(100, 100, 20, 10); }

    void dragPaintsEveryCellCrossed_data()
    {
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QString>("alive"); // cells alive before the drag
        QTest::addColumn<QString>("cells"); // after
        QTest::newRow("one jump along a row: nothing skipped")
            << QList<QPoint> { CentreOfCell(1, 1), CentreOfCell(9, 1) } << ""
            << "1,1 2,1 3,1 4,1 5,1 6,1 7,1 8,1 9,1";
        QTest::newRow("one jump down a column")
            << QList<QPoint> { CentreOfCell(3, 0), CentreOfCell(3, 4) } << ""
            << "3,0 3,1 3,2 3,3 3,4";
        // The segment passes from row 0 to row 1 while in column 2, so both 2,0 and 2,1 are
        // painted.
        QTest::newRow("a shallow slope: every cell the segment passes through")
            << QList<QPoint> { CentreOfCell(0, 0), CentreOfCell(4, 1) } << ""
            << "0,0 1,0 2,0 2,1 3,1 4,1";
        // The press fixes the value to paint. If each crossing toggled instead, 3,2 would end up
        // dead again.
        QTest::newRow("back and forth paints once, the pressed cell included")
            << QList<QPoint> { CentreOfCell(2, 2), CentreOfCell(4, 2), CentreOfCell(2, 2) } << ""
            << "2,2 3,2 4,2";
        // 1,1 is alive, so the drag kills 3,1 and 5,1 on its way; 7,1 lies beyond its end and
        // stays.
        QTest::newRow("pressing a live cell paints dead cells")
            << QList<QPoint> { CentreOfCell(1, 1), CentreOfCell(5, 1) } << "1,1 3,1 5,1 7,1"
            << "7,1";
        // The terrain has 100 columns, so cells 20 to 25 exist; it is the 20-column window that
        // stops the painting at 19.
        QTest::newRow("leaving the window paints up to its edge")
            << QList<QPoint> { CentreOfCell(17, 0), CentreOfCell(25, 0) } << ""
            << "17,0 18,0 19,0";
    }
    void dragPaintsEveryCellCrossed()
    {
        QFETCH(QList<QPoint>, points);
        QFETCH(QString, alive);
        QFETCH(QString, cells);
        // Without SkipEmptyParts an empty list would split into one empty part, which reads as
        // cell 0,0 and brings it to life.
        for (const QString &cell : alive.split(' ', Qt::SkipEmptyParts))
            SetAlive(cell.section(',', 0, 0).toInt(), cell.section(',', 1, 1).toInt());
        FrmLoupe::Instance()->RefreshTerrain();
        Drag(points);
        QCOMPARE(LiveCells(), cells);
        // The zoom shows each painted cell at once.
        const FrmLoupe *zoom = FrmLoupe::Instance();
        // UBound is the last index, hence <=. Images run 20 to a row, so image 45 is column 5, row
        // 2; this matches terrain coordinates only while the zoom area is at 0,0.
        for (int i = 0; i <= zoom->Img.UBound(); ++i) {
            const bool on = Terrain.Get(i % 20, i / 20);
            QCOMPARE(zoom->Img.PictureOf(i), on ? ImageArray::Picture::On : ImageArray::Picture::Off);
        }
    }

    void aClickStillToggles()
    {
        QTest::mouseClick(FrmLoupe::Instance(), Qt::LeftButton, {}, CentreOfCell(4, 3));
        QCOMPARE(LiveCells(), QStringLiteral("4,3"));
        // A move within the pressed cell is still a click.
        Drag({ CentreOfCell(4, 3), CentreOfCell(4, 3) + QPoint(5, 5) });
        // Builds on the first click: the pressed cell is alive now, so the second click kills it.
        QCOMPARE(LiveCells(), QString());
    }
};

QTEST_MAIN(TestZoomDrag)
#include "tst_zoomdrag.moc"
