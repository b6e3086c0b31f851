// Shows the overview and the zoom window on a random soup, placed as the program places them,
// and steps a few generations. With --measure [side], times the full redraws instead, on a
// side x side soup (4096 by default).

#include "ViewsFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {

// Mean wall time of one run: 50 runs in 100,000,000 ns give 100 ms / 50 = 2 ms. repeats must be
// above 0.
double Milliseconds(const std::function<void()> &work, int repeats)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < repeats; ++i)
        work();
    return clock.nsecsElapsed() / 1e6 / repeats;
}

int Measure(int side)
{
    FrmLoupe *zoom = FrmLoupe::Instance();
    FrmLarge *overview = FrmLarge::Instance();
    MdlGame::ResizeTerrain(side, side);
    MdlGame::RandomFill();
    zoom->show();
    overview->show();
    zoom->setFixedSize(1920, 1080);
    zoom->Timer1_Timer();
    // Delivers the pending show and resize events now, so that they do not fall into the timed
    // runs.
    QApplication::processEvents();
    std::printf("zoom grid %d x %d images, overview %d x %d at 1:%d\n", MdlGame::ZoomArea.Width + 1,
        MdlGame::ZoomArea.Height + 1, overview->width(), overview->height(), overview->Scale());
    const double refresh = Milliseconds([&] { zoom->RefreshTerrain(); }, 50);
    // repaint paints before it returns, whereas update would merge the 50 requests into fewer
    // paints.
    const double zoomPaint = Milliseconds([&] { zoom->repaint(); }, 50);
    const double overviewPaint = Milliseconds([&] { overview->repaint(); }, 20);
    bool toggle = false;
    const double changedZoom = Milliseconds(
        [&] {
            // Left alternates between 1 and 0, so each refresh meets a shifted picture, unlike the
            // first timing, where nothing changes between runs.
            MdlGame::ZoomArea.Left = (toggle = !toggle) ? 1 : 0;
            zoom->RefreshTerrain();
            zoom->repaint();
        },
        50);
    std::printf("zoom RefreshTerrain %.2f ms, zoom full repaint %.2f ms, both after a move %.2f "
                "ms, overview full repaint %.2f ms\n",
        refresh, zoomPaint, changedZoom, overviewPaint);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ViewsHost host;
    QLabel label(QStringLiteral("%1 cellule(s) active(s) dans l'agrandissement"));
    host.countSelect = [&label](std::int64_t count) {
        label.setText(QStringLiteral("%1 cellule(s) active(s) dans le zoom").arg(count));
    };
    const QStringList arguments = app.arguments();
    // "--measure 1000" gives side 1000, and a bare "--measure" gives 4096. Returns without
    // entering the event loop.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--measure")); at >= 0)
        return Measure(at + 1 < arguments.size() ? arguments[at + 1].toInt() : 4096);

    MdlGame::ResizeTerrain(100, 100);
    MdlGame::RandomFill();
    FrmLarge *overview = FrmLarge::Instance();
    FrmLoupe *zoom = FrmLoupe::Instance();
    label.setWindowTitle(QStringLiteral("Panneau (remplaçant)"));
    label.resize(400, 60);
    label.show();
    overview->show();
    zoom->show();
    // Lets the windows appear first, as frameGeometry includes the title bar and borders only once
    // the system has added them.
    QApplication::processEvents();
    zoom->setGeometry(0, 0, 512, 512);
    label.move(0, zoom->frameGeometry().height());
    overview->move(zoom->frameGeometry().width(), 0);

    int steps = 0;
    QTimer stepper;
    // Ticks 1 to 5 each step one generation and the sixth stops the timer. The captured locals
    // stay alive because main waits in exec.
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (++steps <= 5)
            MdlGame::NextGeneration();
        else
            stepper.stop();
    });
    QTimer::singleShot(1500, [&] {
        MdlGame::ZoomArea.Left = 20;
        MdlGame::ZoomArea.Top = 30;
        // The outline is moved by hand to match ZoomArea; the same numbers fit because the
        // overview shows 100 x 100 at one cell a pixel.
        overview->Sh.SetLeft(20);
        overview->Sh.SetTop(30);
        stepper.start(200);
    });
    return app.exec();
}
