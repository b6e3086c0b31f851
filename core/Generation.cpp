#include "Analysis.h"
#include "MdlGame.h"
#include "ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <bit>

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
    // Before the die-out's clear: the counters then keep the generation the pattern died in.
    ShowCounters();
    if (live == 0) {
        ClearTerrain();
        CurrentHost().SwitchTimer1Off();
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
    host.ShowCounters(
        { Terrain.LiveCount(), GenerationCount, LiveCountIn(Terrain, host.ZoomCells()) });
}

// A column's 64-row words at a time: a zoom area of a few hundred columns costs a few hundred
// population counts.
std::int64_t LiveCountIn(const TerrainArray &terrain, const CellRect &rect)
{
    const std::int64_t x0 = std::max<std::int64_t>(rect.left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(rect.top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(rect.left + rect.width, terrain.DimX());
    const std::int64_t y1 = std::min<std::int64_t>(rect.top + rect.height, terrain.DimY());
    if (x0 >= x1 || y0 >= y1)
        return 0;
    std::int64_t count = 0;
    for (std::int64_t wy = y0 / 64; wy <= (y1 - 1) / 64; ++wy) {
        const std::int64_t from = std::max<std::int64_t>(y0 - 64 * wy, 0);
        const std::int64_t to = std::min<std::int64_t>(y1 - 64 * wy, 64);
        const std::uint64_t mask = (to == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << to) - 1)
            & ~((std::uint64_t(1) << from) - 1);
        for (std::int64_t x = x0; x < x1; ++x)
            count += std::popcount(terrain.Word(int(x), int(wy)) & mask);
    }
    return count;
}

} // namespace MdlGame
