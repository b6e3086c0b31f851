// Whole frames as the simulation timer makes them: the step, then both views repainted into
// their offscreen buffers; the zoom window's refresh alone; the zoom-area fit of a huge terrain.

#include "BenchSupport.h"
#include "DesktopScreen.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "MdlGame.h"
#include "ZoomArea.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace MdlGame;

namespace {

// The shell's host without the panel: the repaints and the fit are the views' own.
class ViewsHost : public Host
{
public:
    void PaintOverview() override { FrmLarge::Instance()->Form_Paint(); }
    void RefreshZoom() override { FrmLoupe::Instance()->RefreshTerrain(); }
    void FitZoomArea() override { MdlGame::FitZoomArea(); }
};

// Both views repaint on the next pass of the event loop; a frame ends when that pass is done.
void Flush()
{
    QCoreApplication::processEvents();
}

void Prepare(QSize zoomWindow, int dim)
{
    FrmLoupe *loupe = FrmLoupe::Instance();
    loupe->setFixedSize(zoomWindow);
    ResizeTerrain(dim, dim);
    loupe->Timer1_Timer();
    Bench::FillSoup(Terrain);
    RefreshViews();
    Flush();
}

std::string Name(const char *what, int dim, QSize zoom)
{
    return std::string(what) + " " + Bench::Size(dim, dim) + " zoom "
        + Bench::Size(zoom.width(), zoom.height());
}

void AddFrames(int dim, QSize zoom, double maxMs)
{
    // The literal step on 32767 x 32767 would need 4 GiB and seconds per frame: compared with
    // the literal frame at 4096 x 4096 instead.
    const std::string literal = Name("frame literal", std::min(dim, 4096), zoom);
    const double cells = double(dim) * dim;
    if (dim <= 4096)
        Bench::Add({ .name = literal, .cells = cells }, [=](benchmark::State &state) {
        Prepare(zoom, dim);
        // The literal step on the storage as first specified, the views drawing the terrain.
        Bench::LiteralTerrain cells(dim, dim);
        Bench::FillSoup(cells);
        for (auto _ : state) {
            Bench::LiteralStep(cells);
            RefreshViews();
            Flush();
        }
    })->Iterations(dim > 1000 ? 5 : 50);
    Bench::Add({ .name = Name("frame", dim, zoom), .cells = cells, .baseline = literal, .maxMs = maxMs },
        [=](benchmark::State &state) {
            Prepare(zoom, dim);
            // The first two steps map both planes' fresh memory page by page, once per terrain.
            for (int i = 0; i < 2; ++i)
                NextGeneration();
            Flush();
            for (auto _ : state) {
                NextGeneration();
                Flush();
            }
        });
}

// The step alone on the frame's terrain: what the window would reach if drawing cost nothing.
void StepAlone(benchmark::State &state, int dim)
{
    Prepare(QSize(1920, 1080), dim);
    for (int i = 0; i < 2; ++i)
        Terrain.Step(StepThreads());
    for (auto _ : state)
        benchmark::DoNotOptimize(Terrain.Step(StepThreads()));
}

// The cells change between two refreshes, as they do after a step.
void ZoomRefresh(benchmark::State &state, QSize zoom)
{
    Prepare(zoom, 1000);
    for (auto _ : state) {
        state.PauseTiming();
        Terrain.Step(StepThreads());
        state.ResumeTiming();
        FrmLoupe::Instance()->RefreshTerrain();
        Flush();
    }
}

// The overview alone: the whole window redrawn from the terrain.
void OverviewRepaint(benchmark::State &state, int dim)
{
    Prepare(QSize(512, 512), dim);
    for (auto _ : state) {
        FrmLarge::Instance()->Form_Paint();
        Flush();
    }
}

void FitAfterResize(benchmark::State &state, int dim)
{
    Prepare(QSize(512, 512), 100);
    for (auto _ : state) {
        state.PauseTiming();
        ResizeTerrain(dim, dim);
        state.ResumeTiming();
        FitZoomArea();
        Flush();
        state.PauseTiming();
        ResizeTerrain(100, 100);
        state.ResumeTiming();
        FitZoomArea();
        Flush();
    }
}

} // namespace

int main(int argc, char **argv)
{
    const Bench::DesktopSizedScreen screen;
    QApplication app(argc, argv);
    ViewsHost host;
    InstallHost(&host);
    FrmLarge::Instance()->show();
    FrmLoupe::Instance()->show();

    // --peak-memory DIM FRAMES: the frames alone, then the peak resident memory, for a terrain
    // of that size with both windows shown (the zoom window at 1920 x 1080).
    if (argc == 4 && std::strcmp(argv[1], "--peak-memory") == 0) {
        Prepare(QSize(1920, 1080), std::atoi(argv[2]));
        for (int i = 0, frames = std::atoi(argv[3]); i < frames; ++i) {
            NextGeneration();
            Flush();
        }
        std::printf("views %sx%s, %s frames: %s\n", argv[2], argv[2], argv[3],
            Bench::PeakResident().c_str());
        InstallHost(nullptr);
        return 0;
    }

    for (QSize zoom : { QSize(512, 512), QSize(1920, 1080) }) {
        AddFrames(100, zoom, 0);
        AddFrames(1000, zoom, 3);
        AddFrames(4096, zoom, 60);
        if (zoom.width() == 1920)
            AddFrames(32767, zoom, 16.7);
    }
    const std::string step = "step alone " + Bench::Size(32767, 32767);
    Bench::Add({ .name = step }, [](benchmark::State &s) { StepAlone(s, 32767); });
    for (int dim : { 1000, 4096, 32767 })
        Bench::Add({ .name = "overview repaint " + Bench::Size(dim, dim) },
            [dim](benchmark::State &s) { OverviewRepaint(s, dim); });
    Bench::Add({ .name = "zoom refresh 1920x1080", .maxMs = 2 },
        [](benchmark::State &s) { ZoomRefresh(s, QSize(1920, 1080)); });
    Bench::Add({ .name = "FitZoomArea 32767x32767 and back" },
        [](benchmark::State &s) { FitAfterResize(s, 32767); });
    const int status = Bench::Main(argc, argv);
    const QSize size = FrmLarge::Instance()->screen()->size();
    std::printf("screen %dx%d, overview window in the last case %dx%d\n", size.width(),
        size.height(), FrmLarge::Instance()->width(), FrmLarge::Instance()->height());
    InstallHost(nullptr);
    return status;
}
