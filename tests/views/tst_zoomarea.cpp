/*
 * Checks how the zoom area and the overview window follow the size of the terrain. Qt Test runs a
 * slot once for each row built by the slot of the same name plus _data. A test sets the global
 * Terrain or ZoomArea, calls FitZoomArea or ResizeTerrain, then reads the result from the globals
 * and from the shared FrmLarge window. That window outlives a test, so its position, scale and
 * title suffix carry over to the next one unless they are set again.
 */
#include "ViewsFixture.h"

#include <QScreen>
#include <QTest>

using namespace MdlGame;

class TestZoomArea : public QObject
{
    Q_OBJECT

    ViewsHost host;

private slots:
    // The last column shown is Left + Width itself, so the highest Left that fits is columns - 1 -
    // Width: 100 - 1 - 30 = 69. Where that is negative, as in 20 - 1 - 30 = -11, Left is 0 and the
    // area still reaches past the terrain.
    void farEdgesComeBackIntoTheTerrain_data()
    {
        QTest::addColumn<QSize>("terrain");
        QTest::addColumn<QRect>("zoom"); // Left, Top, Width, Height
        QTest::addColumn<QPoint>("expected"); // Left, Top
        QTest::newRow("Width 30 at Left 80 on 100 columns ends on column 99")
            << QSize(100, 100) << QRect(80, 0, 30, 10) << QPoint(69, 0);
        QTest::newRow("Width 30 at Left 69 already ends on column 99")
            << QSize(100, 100) << QRect(69, 0, 30, 10) << QPoint(69, 0);
        QTest::newRow("20 columns under Width 30 give Left 0, not -11")
            << QSize(20, 100) << QRect(4, 0, 30, 10) << QPoint(0, 0);
        QTest::newRow("a negative Left is raised to 0")
            << QSize(100, 100) << QRect(-5, 0, 30, 10) << QPoint(0, 0);
        QTest::newRow("Height 30 at Top 80 on 100 rows ends on row 99")
            << QSize(100, 100) << QRect(0, 80, 10, 30) << QPoint(0, 69);
        QTest::newRow("7 rows under Height 30 give Top 0, not -24")
            << QSize(100, 7) << QRect(0, 3, 10, 30) << QPoint(0, 0);
        QTest::newRow("both edges at once")
            << QSize(50, 40) << QRect(45, 38, 10, 5) << QPoint(39, 34);
    }
    void farEdgesComeBackIntoTheTerrain()
    {
        QFETCH(QSize, terrain);
        QFETCH(QRect, zoom);
        QFETCH(QPoint, expected);
        Terrain = TerrainArray(terrain.width(), terrain.height());
        // ZoomArea takes Width and Height first, the reverse of the QRect in the table. Both
        // globals must be set before FitZoomArea, which has no arguments to work from.
        ZoomArea = { zoom.width(), zoom.height(), zoom.x(), zoom.y() };
        FitZoomArea();
        QCOMPARE(ZoomArea.Left, expected.x());
        QCOMPARE(ZoomArea.Top, expected.y());
        // Only the position may change: an area larger than the terrain keeps its size.
        QCOMPARE(ZoomArea.Width, zoom.width());
        QCOMPARE(ZoomArea.Height, zoom.height());
        // The outline must follow as well. Its numbers equal those of the zoom area only at one
        // cell a pixel; at a coarser scale they are divided by it.
        const RectangleOutline &sh = FrmLarge::Instance()->Sh;
        QCOMPARE(sh.Left(), float(expected.x()));
        QCOMPARE(sh.Top(), float(expected.y()));
        QCOMPARE(sh.Width(), float(zoom.width()));
        QCOMPARE(sh.Height(), float(zoom.height()));
    }

    // The overview shows every cell: DimX by DimY pixels inside, the last column included.
    void overviewFitsTheWholeTerrain_data()
    {
        QTest::addColumn<QSize>("terrain");
        QTest::newRow("100 x 100 at start-up") << QSize(100, 100);
        QTest::newRow("tall and narrow") << QSize(37, 250);
        QTest::newRow("one cell") << QSize(1, 1);
    }
    void overviewFitsTheWholeTerrain()
    {
        QFETCH(QSize, terrain);
        // Has to exist before ResizeTerrain to catch the texts. The one-entry lists below also
        // fail if a dimension is written twice.
        RecordingPanel panel;
        ZoomArea = { 0, 0, 0, 0 };
        ResizeTerrain(terrain.width(), terrain.height());
        FrmLarge *overview = FrmLarge::Instance();
        QCOMPARE(overview->size(), terrain);
        QCOMPARE(overview->minimumSize(), terrain); // the user cannot resize it
        QCOMPARE(overview->maximumSize(), terrain);
        QCOMPARE(panel.txtDimX, QStringList { QString::number(terrain.width()) });
        QCOMPARE(panel.txtDimY, QStringList { QString::number(terrain.height()) });
    }

    // Start-up fits before any window is shown.
    void fitsWhileTheWindowsAreHidden()
    {
        FrmLarge *overview = FrmLarge::Instance();
        overview->hide();
        ResizeTerrain(64, 48);
        QVERIFY(!overview->isVisible());
        QCOMPARE(overview->size(), QSize(64, 48));
        QCOMPARE(overview->windowTitle(), QStringLiteral("Vue d'ensemble"));
    }

    // A terrain that does not fit at one pixel a cell shows whole at k x k cells a pixel, k the
    // smallest whole number that fits in the room left of the screen's available edges.
    void terrainLargerThanTheRoomShowsScaled_data()
    {
        QTest::addColumn<QSize>("terrain");
        QTest::addColumn<QPoint>("at"); // the overview's outer top-left corner
        QTest::newRow("32767 x 3 at the origin") << QSize(32767, 3) << QPoint(0, 0);
        QTest::newRow("4096 x 4096 right of the zoom window") << QSize(4096, 4096) << QPoint(514, 0);
        QTest::newRow("3 x 32767 lower down") << QSize(3, 32767) << QPoint(0, 200);
        QTest::newRow("100 x 100 fits at 1:1") << QSize(100, 100) << QPoint(514, 0);
    }
    void terrainLargerThanTheRoomShowsScaled()
    {
        QFETCH(QSize, terrain);
        QFETCH(QPoint, at);
        ZoomArea = { 30, 29, 0, 0 };
        FrmLarge *overview = FrmLarge::Instance();
        // The room depends on where the window stands, so the move comes before the resize.
        overview->move(at);
        ResizeTerrain(terrain.width(), terrain.height());
        const QRect available = overview->screen()->availableGeometry();
        const QSize frame = overview->frameGeometry().size() - overview->size();
        // QRect::right() is the last pixel inside, hence the + 1: with available columns 0 to 1919
        // and the window at 514, 1920 - 514 = 1406 pixels are left before the frame is taken off.
        const QSize room = QSize(available.right() + 1 - std::max(at.x(), available.left()),
                               available.bottom() + 1 - std::max(at.y(), available.top()))
            - frame;
        const int k = overview->Scale();
        // Rounds up so that a partly filled last block still gets its pixel: 100 cells at k = 3
        // give 102 / 3 = 34, where plain division would lose the last cell.
        const auto blocks = [](int cells, int k) { return (cells + k - 1) / k; };
        QCOMPARE(overview->size(), QSize(blocks(terrain.width(), k), blocks(terrain.height(), k)));
        QVERIFY(overview->width() <= room.width() && overview->height() <= room.height());
        // The block count never falls as k gets smaller, so a failure at k - 1 rules out all
        // smaller scales too.
        if (k > 1) // one less would not fit
            QVERIFY(blocks(terrain.width(), k - 1) > room.width()
                || blocks(terrain.height(), k - 1) > room.height());
        QCOMPARE(overview->windowTitle(),
            k > 1 ? QStringLiteral("Vue d'ensemble (1:%1)").arg(k) : QStringLiteral("Vue d'ensemble"));
        // The outline goes through the same scale.
        QCOMPARE(overview->Sh.Width(), float(30.0 / k));
        QCOMPARE(overview->Sh.Height(), float(29.0 / k));
        ResizeTerrain(100, 100);
        QCOMPARE(overview->size(), QSize(100, 100));
        QCOMPARE(overview->windowTitle(), QStringLiteral("Vue d'ensemble"));
    }

    // Another part (the analysis) adds to the title after the scale.
    void titleTakesASuffixAfterTheScale()
    {
        FrmLarge *overview = FrmLarge::Instance();
        overview->move(0, 0);
        ZoomArea = { 0, 0, 0, 0 };
        ResizeTerrain(32767, 3);
        // Set once only: the suffix must survive the resize below, which takes the scale out of
        // the title in front of it.
        overview->SetCaptionSuffix(QStringLiteral(" : stable"));
        QCOMPARE(overview->windowTitle(),
            QStringLiteral("Vue d'ensemble (1:%1) : stable").arg(overview->Scale()));
        ResizeTerrain(100, 100);
        QCOMPARE(overview->windowTitle(), QStringLiteral("Vue d'ensemble : stable"));
        overview->SetCaptionSuffix({});
        QCOMPARE(overview->windowTitle(), QStringLiteral("Vue d'ensemble"));
    }
};

// Creates the QApplication before the test object, so the ViewsHost member is built when widgets
// are already allowed.
QTEST_MAIN(TestZoomArea)
#include "tst_zoomarea.moc"
