#include "Analysis.h"
#include "MdlGame.h"
#include "ThreadPool.h"

#include <algorithm>
#include <atomic>

namespace MdlGame {

TerrainArray Terrain;
std::int64_t GenerationCount = 0;

namespace {
std::atomic<int> stepThreads { 0 }; // 0: all hardware threads
}

void SetStepThreads(int threads)
{
    stepThreads = std::clamp(threads, 1, 256);
}

int StepThreads()
{
    int threads = stepThreads.load(std::memory_order_relaxed);
    if (threads == 0) [[unlikely]] {
        // Kept as if set, so that a generation does not ask the pool for it again.
        int unset = 0;
        threads = HardwareThreads();
        if (!stepThreads.compare_exchange_strong(unset, threads))
            threads = unset;
    }
    return threads;
}

std::int64_t ComputeGeneration()
{
    // The same generation as counting all eight neighbours of every cell into Next and then
    // copying Next into Current, computed only where the terrain still changes.
    const int threads = StepThreads();
    AnalyseBeforeStep(threads);
    const std::int64_t live = Terrain.Step(threads);
    ++GenerationCount;
    AnalyseAfterStep(GenerationCount, live, threads);
    return live;
}

void NextGeneration()
{
    const std::int64_t live = ComputeGeneration();
    Host &host = CurrentHost();
    host.SetLblCount(live);
    host.SetLblIte(GenerationCount);
    if (live == 0) {
        ClearTerrain();
        host.SwitchTimer1Off();
    }
    RefreshViews();
}

void RefreshViews()
{
    Host &host = CurrentHost();
    host.PaintOverview();
    host.RefreshZoom();
}

void ClearTerrain()
{
    Terrain.Clear();
    RefreshViews();
    GenerationCount = 0;
}

void ShowCounters()
{
    Host &host = CurrentHost();
    host.SetLblCount(Terrain.LiveCount());
    host.SetLblIte(GenerationCount);
}

} // namespace MdlGame
