#include "ViewsFixture.h"

#include <QScreen>
#include <QTest>

using namespace MdlGame;

class TestZoomArea : public QObject
{
    Q_OBJECT

    ViewsHost host;

private slots:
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
        ZoomArea = { zoom.width(), zoom.height(), zoom.x(), zoom.y() };
        FitZoomArea();
        QCOMPARE(ZoomArea.Left, expected.x());
        QCOMPARE(ZoomArea.Top, expected.y());
        QCOMPARE(ZoomArea.Width, zoom.width());
        QCOMPARE(ZoomArea.Height, zoom.height());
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

    // One request per fit: a 32767-wide terrain stops at the screen at once.
    void terrainWiderThanTheScreenStopsAtTheScreen()
    {
        ZoomArea = { 0, 0, 0, 0 };
        ResizeTerrain(32767, 3);
        FrmLarge *overview = FrmLarge::Instance();
        const QSize room = overview->screen()->availableGeometry().size();
        QVERIFY2(overview->width() <= room.width(), qPrintable(QString::number(overview->width())));
        QVERIFY(overview->width() > 1);
        QCOMPARE(overview->height(), 3);
        ResizeTerrain(100, 100);
        QCOMPARE(overview->size(), QSize(100, 100));
    }
};

QTEST_MAIN(TestZoomArea)
#include "tst_zoomarea.moc"
