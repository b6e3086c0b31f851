#include "Toolkit.h"
#include "ViewsFixture.h"

#include <QTest>
#include <QWheelEvent>
#include <limits>

using namespace MdlGame;
using Picture = ImageArray::Picture;

namespace {

const QRgb White = 0xFFFFFFFF;
const QRgb Black = 0xFF000000;

QPoint CentreOf(int index)
{
    return FrmLoupe::Instance()->Img.Geometry(index).center();
}

// The image's top-left pixel, where a cell picture has its frame.
QPoint Img0Corner(int index)
{
    return FrmLoupe::Instance()->Img.Geometry(index).topLeft();
}

QList<Picture> Pictures()
{
    const ImageArray &img = FrmLoupe::Instance()->Img;
    QList<Picture> pictures;
    for (int i = 0; i <= img.UBound(); ++i)
        pictures << img.PictureOf(i);
    return pictures;
}

// What image i must show: its cell of the zoom area, or the outside look past the terrain.
Picture Expected(int i)
{
    const qint64 columns = qint64(ZoomArea.Width) + 1;
    const qint64 x = i % columns + qint64(ZoomArea.Left);
    const qint64 y = i / columns + qint64(ZoomArea.Top);
    if (!Terrain.Contains(x, y))
        return Picture::Outside;
    return Terrain.Get(int(x), int(y)) ? Picture::On : Picture::Off;
}

QList<Picture> ExpectedPictures()
{
    QList<Picture> pictures;
    for (int i = 0; i <= FrmLoupe::Instance()->Img.UBound(); ++i)
        pictures << Expected(i);
    return pictures;
}

} // namespace

class TestFrmLoupe : public QObject
{
    Q_OBJECT

    ViewsHost host;

private slots:
    void initTestCase()
    {
        FrmLoupe *zoom = FrmLoupe::Instance();
        QCOMPARE(zoom->Timer1.interval(), 1000);
        QVERIFY(zoom->Timer1.isActive());
        QCOMPARE(zoom->Img.UBound(), 0);
        QCOMPARE(zoom->Img.PictureOf(0), Picture::None);
        QCOMPARE(zoom->windowTitle(), QStringLiteral("Zoom"));
        zoom->show();
        FrmLarge::Instance()->show();
    }
    void init() { ResetViews(100, 100, 31, 5); }

    void cellPicturesAreFramedSquares()
    {
        const FrmLoupe *zoom = FrmLoupe::Instance();
        for (const QImage *picture : { &zoom->ImgOff, &zoom->ImgOn }) {
            QCOMPARE(picture->size(), QSize(16, 16));
            QVERIFY(!picture->hasAlphaChannel());
        }
        const QPoint frame[] = { { 0, 0 }, { 15, 0 }, { 0, 15 }, { 15, 15 }, { 7, 0 }, { 0, 9 } };
        const QPoint square[] = { { 1, 1 }, { 14, 1 }, { 1, 14 }, { 14, 14 }, { 7, 8 } };
        for (const QPoint p : frame) {
            QCOMPARE(zoom->ImgOff.pixel(p), White);
            QCOMPARE(zoom->ImgOn.pixel(p), Black);
        }
        for (const QPoint p : square) {
            QCOMPARE(zoom->ImgOff.pixel(p), Black);
            QCOMPARE(zoom->ImgOn.pixel(p), White);
        }
    }

    void gridFollowsTheInnerSize_data()
    {
        QTest::addColumn<QSize>("inner");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("ubound");
        QTest::newRow("16k + 15 pixels give k columns and rows")
            << QSize(16 * 5 + 15, 16 * 3 + 15) << 4 << 2 << 14;
        QTest::newRow("exact multiples of 16") << QSize(80, 48) << 4 << 2 << 14;
        QTest::newRow("full screen: 120 x 67 cells") << QSize(1920, 1080) << 119 << 66 << 8039;
        QTest::newRow("narrower than 16: no column") << QSize(15, 64) << -1 << 3 << 0;
        QTest::newRow("lower than 16: no row") << QSize(64, 15) << 3 << -1 << 0;
    }
    void gridFollowsTheInnerSize()
    {
        QFETCH(QSize, inner);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, ubound);
        FrmLoupe *zoom = FrmLoupe::Instance();
        SetAlive(0, 0);
        zoom->RefreshTerrain(); // Img(0) shows a live cell before the rebuild
        zoom->setFixedSize(inner);
        QVERIFY(zoom->Timer1.isActive());
        zoom->Timer1_Timer();
        QVERIFY(!zoom->Timer1.isActive());
        QCOMPARE(ZoomArea.Width, width);
        QCOMPARE(ZoomArea.Height, height);
        QCOMPARE(zoom->Img.UBound(), ubound);
        QCOMPARE(FrmLarge::Instance()->Sh.Width(), float(width)); // FitZoomArea ran
        // The rebuild shows the terrain at once; an empty grid leaves the template as it was.
        if (width >= 0 && height >= 0)
            QCOMPARE(Pictures(), ExpectedPictures());
        else
            QCOMPARE(Pictures(), QList<Picture> { Picture::On });
        const QRect last = zoom->Img.Geometry(ubound);
        if (ubound > 0)
            QCOMPARE(last.topLeft(), QPoint(16 * width, 16 * height));
    }

    // The program's placement and the user's drags size the window; each starts the rebuild,
    // after which the grid fills the new size.
    void windowResizesAndTheGridFollows()
    {
        FrmLoupe *zoom = FrmLoupe::Instance();
        zoom->Timer1_Timer();
        // The placement reads the frame from the window's geometry: every resize that is on its
        // way back from a real X server has to be in first.
        SettleWindowSystem();
        Toolkit::MoveForm(zoom, 0, 0, 16 * 9 + 15, 16 * 4 + 15);
        QVERIFY(zoom->Timer1.isActive());
        zoom->Timer1_Timer();
        QCOMPARE(ZoomArea.Width, 8); // nine columns of 16 pixels, Width being one less
        QCOMPARE(ZoomArea.Height, 3);
        zoom->resize(400, 300); // what a user's drag asks for
        QCOMPARE(zoom->size(), QSize(400, 300));
        QVERIFY(zoom->Timer1.isActive());
        zoom->Timer1_Timer();
        QCOMPARE(ZoomArea.Width, 400 / 16 - 1);
        QCOMPARE(ZoomArea.Height, 300 / 16 - 1);
    }

    // Ctrl+wheel at the pointer, Ctrl+plus and Ctrl+minus at the centre: 8, 16 or 32 pixels a
    // cell, the cell under the pointer (or the centre) staying where it is.
    void zoomLevelsKeepTheCellInPlace_data()
    {
        QTest::addColumn<int>("startPitch");
        QTest::addColumn<QString>("input"); // wheel+, wheel-, plus, minus, wheel+ without Ctrl
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("pitch");
        QTest::newRow("Ctrl+wheel up: 16 to 32") << 16 << "wheel+" << QPoint(200, 150) << 32;
        QTest::newRow("Ctrl+wheel down: 16 to 8") << 16 << "wheel-" << QPoint(37, 290) << 8;
        QTest::newRow("Ctrl+wheel down: 32 to 16") << 32 << "wheel-" << QPoint(330, 20) << 16;
        QTest::newRow("Ctrl+wheel up at 32 stays") << 32 << "wheel+" << QPoint(100, 100) << 32;
        QTest::newRow("Ctrl+minus at 8 stays") << 8 << "minus" << QPoint() << 8;
        QTest::newRow("Ctrl+plus: 16 to 32 at the centre") << 16 << "plus" << QPoint() << 32;
        QTest::newRow("Ctrl+minus: 16 to 8 at the centre") << 16 << "minus" << QPoint() << 8;
        QTest::newRow("the wheel alone does not zoom") << 16 << "plain wheel" << QPoint(50, 50) << 16;
    }
    void zoomLevelsKeepTheCellInPlace()
    {
        QFETCH(int, startPitch);
        QFETCH(QString, input);
        QFETCH(QPoint, at);
        QFETCH(int, pitch);
        RecordingPanel panel;
        ResetViews(500, 500, 25, 20); // 400 x 320 pixels
        FrmLoupe *zoom = FrmLoupe::Instance();
        ZoomArea.Left = 200;
        ZoomArea.Top = 150;
        QVERIFY(zoom->SetPitch(startPitch, QPoint(0, 0)) || startPitch == 16);
        const QPoint anchor = at.isNull() ? zoom->rect().center() : at;
        const QPoint cell(ZoomArea.Left + anchor.x() / startPitch, ZoomArea.Top + anchor.y() / startPitch);
        SetAlive(cell.x(), cell.y());
        zoom->RefreshTerrain();
        ShowCounters();
        if (input.contains(QLatin1String("wheel"))) {
            const int delta = input.endsWith(u'-') ? -120 : 120;
            const auto modifiers = input.startsWith(QLatin1String("plain")) ? Qt::NoModifier
                                                                           : Qt::ControlModifier;
            QWheelEvent wheel(QPointF(anchor), zoom->mapToGlobal(QPointF(anchor)), QPoint(),
                QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(zoom, &wheel);
        } else {
            QTest::keyClick(zoom, input == QLatin1String("plus") ? Qt::Key_Plus : Qt::Key_Minus,
                Qt::ControlModifier);
        }
        QCOMPARE(zoom->Img.Pitch(), pitch);
        QCOMPARE(ZoomArea.Width, 400 / pitch - 1);
        QCOMPARE(ZoomArea.Height, 320 / pitch - 1);
        QCOMPARE(QPoint(ZoomArea.Left + anchor.x() / pitch, ZoomArea.Top + anchor.y() / pitch), cell);
        // Shown at once, and a click still toggles the cell under it at this level.
        const std::optional<std::int32_t> image = zoom->Img.At(anchor);
        QVERIFY(image);
        QCOMPARE(zoom->Img.PictureOf(*image), Picture::On);
        QCOMPARE(zoom->Img.Geometry(*image).size(), QSize(pitch, pitch));
        QCOMPARE(Shot(zoom).pixel(zoom->Img.Geometry(*image).center()), White);
        QCOMPARE(panel.countSelect.last(), 1);
        QTest::mouseClick(zoom, Qt::LeftButton, {}, anchor);
        QVERIFY(!Terrain.Get(cell.x(), cell.y()));
        QTest::keyClick(zoom, Qt::Key_Right);
        QCOMPARE(QPoint(ZoomArea.Left, ZoomArea.Top).x(), cell.x() - anchor.x() / pitch + 1);
        zoom->SetPitch(FrmLoupe::CellPitch, QPoint(0, 0));
    }

    // An image index is 16-bit: a window whose grid at 8 pixels would pass 32768 images is not
    // offered that level, and one grown beyond it at 8 pixels goes up a level.
    void levelsStayWithinTheImageIndex()
    {
        FrmLoupe *zoom = FrmLoupe::Instance();
        ResetViews(1000, 1000, 31, 30);
        zoom->resize(1920, 1080); // 240 x 135 = 32400 images at 8 pixels
        zoom->Timer1_Timer();
        QVERIFY(zoom->SetPitch(8, QPoint(0, 0)));
        QCOMPARE(zoom->Img.UBound(), 240 * 135 - 1);
        zoom->resize(2048, 1100); // 256 x 137 = 35072
        zoom->Timer1_Timer();
        QCOMPARE(zoom->Img.Pitch(), 16);
        QVERIFY(!zoom->Offered(8));
        QVERIFY(!zoom->ZoomOut(QPoint(0, 0)));
        QCOMPARE(zoom->Img.Pitch(), 16);
        QCOMPARE(zoom->Img.UBound(), 128 * 68 - 1);
        ResetViews(100, 100, 31, 5);
    }

    void emptyGridCountsNothing()
    {
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        zoom->setFixedSize(15, 64);
        zoom->Timer1_Timer();
        SetAlive(0, 0);
        zoom->RefreshTerrain();
        QCOMPARE(panel.countSelect.last(), 0);
        QCOMPARE(zoom->Img.PictureOf(0), Picture::Off);
        QTest::mouseClick(zoom, Qt::LeftButton, {}, CentreOf(0));
        QVERIFY(Terrain.Get(0, 0));
    }

    void gridWithoutRowsStillShowsTheFirstCell()
    {
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        zoom->setFixedSize(64, 15);
        zoom->Timer1_Timer();
        ZoomArea.Left = 7;
        ZoomArea.Top = 9;
        SetAlive(7, 9);
        zoom->RefreshTerrain();
        QVERIFY(zoom->accessibleDescription().endsWith(", 1 cellule(s) active(s)"));
        QCOMPARE(zoom->Img.PictureOf(0), Picture::On);
    }

    void imageShowsItsCellOfTheZoomArea()
    {
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        QCOMPARE(ZoomArea.Width, 30);
        ZoomArea.Left = 10;
        ZoomArea.Top = 20;
        SetAlive(12, 21);
        SetAlive(9, 21); // left of the zoom area
        zoom->RefreshTerrain();
        QList<Picture> expected(31 * 5, Picture::Off);
        expected[33] = Picture::On;
        QCOMPARE(Pictures(), expected);
        QVERIFY(zoom->accessibleDescription().endsWith(", 1 cellule(s) active(s)"));
        const QImage shown = Shot(zoom);
        QCOMPARE(shown.pixel(2 * 16 + 8, 16 + 8), White); // column 2, row 1
        QCOMPARE(shown.pixel(2 * 16, 16), Black);
        QCOMPARE(shown.pixel(3 * 16 + 8, 16 + 8), Black);
        QCOMPARE(shown.pixel(3 * 16, 16), White); // the frames draw the grid lines
    }

    // 20 columns under a 31-column grid: the terrain sits at the grid's left, and images 20 to
    // 30 of each row lie past its edge: they look outside, count nothing and ignore clicks.
    void imagesOutsideTheTerrainLookOutside()
    {
        RecordingPanel panel;
        ResetViews(20, 100, 31, 2);
        QCOMPARE(ZoomArea.Left, 0);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 2; ++y)
                SetAlive(x, y);
        FrmLoupe *zoom = FrmLoupe::Instance();
        zoom->RefreshTerrain();
        QVERIFY(zoom->accessibleDescription().endsWith(", 40 cellule(s) active(s)"));
        QCOMPARE(zoom->Img.PictureOf(19), Picture::On);
        QCOMPARE(zoom->Img.PictureOf(20), Picture::Outside);
        QCOMPARE(zoom->Img.PictureOf(30), Picture::Outside);
        QCOMPARE(Pictures(), ExpectedPictures());

        QTest::mouseClick(zoom, Qt::LeftButton, {}, CentreOf(25));
        QCOMPARE(zoom->Img.PictureOf(25), Picture::Outside);
        QCOMPARE(Terrain.LiveCount(), 40);

        // The outside look is the window's background: neither a live nor a dead cell.
        const QImage shown = Shot(zoom);
        const QRgb background = zoom->palette().color(QPalette::Window).rgb();
        for (const QPoint p : { CentreOf(25), Img0Corner(25) })
            QCOMPARE(shown.pixel(p), background);
        QCOMPARE(shown.pixel(CentreOf(19)), White);
    }

    // Image i shows cell (i mod (Width + 1) + Left, i div (Width + 1) + Top), whatever the grid's
    // own number of columns; an image whose cell lies outside the terrain looks outside.
    void refreshShowsTheCellOfEachImage_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::newRow("inside") << 10 << 20 << 30;
        QTest::newRow("over the right and bottom edges") << 80 << 97 << 30;
        QTest::newRow("over the left and top edges") << -3 << -2 << 30;
        QTest::newRow("Width narrower than the grid") << 1 << 2 << 5;
        QTest::newRow("Width wider than the grid") << 0 << 0 << 40;
        QTest::newRow("origin at the 32-bit limit")
            << std::numeric_limits<std::int32_t>::max() - 3 << 0 << 30;
    }
    void refreshShowsTheCellOfEachImage()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        QCOMPARE(ZoomArea.Width, 30);
        QCOMPARE(zoom->Img.UBound(), 31 * 5 - 1);
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y)
                SetAlive(x, y);
        zoom->RefreshTerrain(); // every image alive before the move
        std::uint32_t seed = 11;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y) {
                seed = seed * 1664525u + 1013904223u;
                SetAlive(x, y, (seed >> 30) == 0);
            }
        ZoomArea.Left = left;
        ZoomArea.Top = top;
        ZoomArea.Width = width;
        zoom->RefreshTerrain();
        const QList<Picture> expected = ExpectedPictures();
        QCOMPARE(Pictures(), expected);
        QVERIFY(zoom->accessibleDescription().endsWith(
            QStringLiteral(", %1 cellule(s) active(s)").arg(expected.count(Picture::On))));
    }

    void twoClicksRestoreTheCell()
    {
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        ZoomArea.Left = 10;
        ZoomArea.Top = 20;
        zoom->RefreshTerrain();
        const QList<Picture> before = Pictures();
        QTest::mouseClick(zoom, Qt::LeftButton, {}, CentreOf(33));
        QVERIFY(Terrain.Get(12, 21));
        QCOMPARE(zoom->Img.PictureOf(33), Picture::On);
        QCOMPARE(Shot(zoom).pixel(CentreOf(33)), White);
        QTest::mouseClick(zoom, Qt::LeftButton, {}, CentreOf(33));
        QVERIFY(!Terrain.Get(12, 21));
        QCOMPARE(Pictures(), before);
        QCOMPARE(Terrain.LiveCount(), 0);
    }

    // The click changes the zoom area's cells: the panel's count follows at once.
    void clickTellsTheNewCount()
    {
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        SetAlive(1, 0);
        zoom->RefreshTerrain();
        ShowCounters();
        QCOMPARE(panel.countSelect, QList<qint64> { 1 });
        QTest::mouseClick(zoom, Qt::LeftButton, {}, CentreOf(0));
        QVERIFY(Terrain.Get(0, 0));
        QCOMPARE(panel.countSelect, (QList<qint64> { 1, 2 }));
    }

    // The rebuild shows the terrain at once: no image shows a dead cell where one lives.
    void rebuildShowsTheTerrainAtOnce()
    {
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        SetAlive(4, 2);
        SetAlive(40, 2); // beyond the new grid
        zoom->setFixedSize(16 * 10, 16 * 4);
        zoom->Timer1_Timer();
        QCOMPARE(zoom->Img.PictureOf(4 + 2 * 10), Picture::On);
        QCOMPARE(Pictures(), ExpectedPictures());
        QCOMPARE(panel.countSelect.last(), 1);
        QTest::mouseClick(zoom, Qt::LeftButton, {}, CentreOf(4 + 2 * 10));
        QVERIFY(!Terrain.Get(4, 2));
        QCOMPARE(zoom->Img.PictureOf(4 + 2 * 10), Picture::Off);
    }

    void rightClickDoesNotToggle()
    {
        FrmLoupe *zoom = FrmLoupe::Instance();
        QTest::mouseClick(zoom, Qt::RightButton, {}, CentreOf(5));
        QVERIFY(!Terrain.Get(5, 0));
    }

    // The real repaint, not a fresh grab: a small terrain in the corner of a large grid after a
    // resize and a random fill, shown in both views as it is.
    void repaintShowsTheTerrainAfterResizeAndFill()
    {
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        FrmLarge *overview = FrmLarge::Instance();
        zoom->move(0, 0);
        overview->move(zoom->frameGeometry().right() + 40, 0);
        QVERIFY(QTest::qWaitForWindowExposed(zoom));
        QVERIFY(QTest::qWaitForWindowExposed(overview));
        ResizeTerrain(5, 5);
        QCOMPARE(ZoomArea.Left, 0);
        QCOMPARE(ZoomArea.Top, 0);
        const QRect outline = overview->Sh.Bounds();
        const auto onOutline = [&](int x, int y) {
            return outline.contains(x, y)
                && (x == outline.left() || x == outline.right() || y == outline.top()
                    || y == outline.bottom());
        };
        for (int round = 0; round < 3; ++round) {
            RandomFill();
            RefreshViews();
            ShowCounters();
            const QImage zoomShown = Painted(zoom);
            const QImage overviewShown = Painted(overview);
            for (int x = 0; x < 5; ++x)
                for (int y = 0; y < 5; ++y) {
                    const QRgb expected = Terrain.Get(x, y) ? White : Black;
                    const QPoint centre = CentreOf((x - ZoomArea.Left) + (y - ZoomArea.Top) * 31);
                    QCOMPARE(zoomShown.pixel(centre), expected);
                    if (!onOutline(x, y))
                        QCOMPARE(overviewShown.pixel(x, y), expected);
                }
            QCOMPARE(panel.countSelect.last(), Terrain.LiveCount());
            const QRgb background = zoom->palette().color(QPalette::Window).rgb();
            QCOMPARE(zoomShown.pixel(CentreOf(5)), background); // right of the terrain
            QCOMPARE(zoomShown.pixel(CentreOf(31 * 4 + 30)), background);
        }
    }

    // What users did: after each step of the sequence (a random fill on 100 x 100 first, when
    // asked, then "Valider" with each size in turn) the zoom window shows only cells that exist,
    // counts them truly, keeps its origin at 0 or more, and every image of the terrain edits.
    void sequencesLeaveTheZoomTrue_data()
    {
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("random fill, then 20 x 20: no phantom cells")
            << true << QList<QSize> { { 20, 20 } };
        QTest::newRow("random fill, then 5 x 5: no phantom cells")
            << true << QList<QSize> { { 5, 5 } };
        QTest::newRow("random fill, then 20 x 20, then a new fill")
            << true << QList<QSize> { { 20, 20 }, { 20, 20 } };
        QTest::newRow("1 x 1, 32767 x 1, 100 x 100: origin back at 0, 0")
            << false << QList<QSize> { { 1, 1 }, { 32767, 1 }, { 100, 100 } };
    }
    void sequencesLeaveTheZoomTrue()
    {
        QFETCH(bool, fill);
        QFETCH(QList<QSize>, sizes);
        RecordingPanel panel;
        ResetViews(100, 100, 31, 30);
        if (fill)
            RandomFill();
        FrmLoupe *zoom = FrmLoupe::Instance();
        for (int i = 0; i < sizes.size(); ++i) {
            ResizeTerrain(sizes[i].width(), sizes[i].height());
            ClearTerrain();
            if (fill && i > 0)
                RandomFill();
            QVERIFY(ZoomArea.Left >= 0);
            QVERIFY(ZoomArea.Top >= 0);
            const QList<Picture> expected = ExpectedPictures();
            QCOMPARE(Pictures(), expected);
            ShowCounters(); // as "Valider" and "Répartir aléatoirement" end
            QCOMPARE(panel.countSelect.last(), expected.count(Picture::On));
        }
        const QRect outline = FrmLarge::Instance()->Sh.Bounds();
        QVERIFY(FrmLarge::Instance()->rect().contains(outline.topLeft()));
        const int last = std::min(Terrain.DimX(), 31) - 1 + 29 * 31; // bottom row, last column
        for (const int image : { 0, 1 + 31, last }) {
            const QPoint cell(image % 31 + ZoomArea.Left, image / 31 + ZoomArea.Top);
            if (!Terrain.Contains(cell.x(), cell.y()))
                continue;
            const auto before = Terrain.Get(cell.x(), cell.y());
            QTest::mouseClick(zoom, Qt::LeftButton, {}, CentreOf(image));
            QVERIFY2(Terrain.Get(cell.x(), cell.y()) != before, qPrintable(QString::number(image)));
        }
    }

    // Resizes only arm the timer; its one tick rebuilds from the size at that moment.
    void resizesLeadToOneRebuildAtTheTick()
    {
        RecordingPanel panel;
        FrmLoupe *zoom = FrmLoupe::Instance();
        QCOMPARE(zoom->Timer1.interval(), 1000);
        zoom->setFixedSize(100, 100);
        zoom->setFixedSize(16 * 7, 16 * 3);
        // Both resizes reported back (a real X server reports them later), well within the
        // second before the tick.
        SettleWindowSystem();
        QVERIFY(zoom->Timer1.isActive());
        QCOMPARE(ZoomArea.Width, 30);
        QTRY_VERIFY(!zoom->Timer1.isActive());
        QCOMPARE(ZoomArea.Width, 6);
        QCOMPARE(ZoomArea.Height, 2);
        QCOMPARE(panel.txtDimX.size(), 1); // one FitZoomArea
    }
};

QTEST_MAIN(TestFrmLoupe)
#include "tst_frmloupe.moc"
