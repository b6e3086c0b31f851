#include "FillDraws.h"
#include "MdlGame.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace MdlGame {

namespace {

SecondsClock seedClock;

void Advance(int dimX, int dimY, int &x, int &y)
{
    if (++x > dimX - 1) {
        x = 0;
        if (++y > dimY - 1)
            y = 0;
    }
}

// The literal placements on the cells of Cells (the current plane, or the spare one).
template <class Cells>
bool PlaceEach(Cells &cells, std::int64_t first, std::int64_t end, const FillDraws &draws)
{
    const int dimX = draws.DimX(), dimY = draws.DimY();
    for (std::int64_t k = first; k < end; ++k) {
        const int x0 = draws.StartX(k);
        const int y0 = draws.StartY(k);
        int x = x0;
        int y = y0;
        Advance(dimX, dimY, x, y);
        while (cells.Get(x, y)) {
            Advance(dimX, dimY, x, y);
            if (x == x0 && y == y0)
                return false;
        }
        cells.SetAlive(x, y);
    }
    return true;
}

struct CurrentCells
{
    TerrainArray &terrain;
    bool Get(int x, int y) const { return terrain.Get(x, y); }
    void SetAlive(int x, int y) { terrain.Set(x, y, true); }
};

struct SpareCells
{
    TerrainArray &terrain;
    bool Get(int x, int y) const { return terrain.SpareGet(x, y); }
    void SetAlive(int x, int y) { terrain.SpareSetAlive(x, y); }
};

enum class Quota { Placed, StartsOver, Stopped };

// One fill into the terrain's spare plane, from its cells or, after a start-over, from none.
Quota PlaceQuota(TerrainArray &terrain, bool onEmpty, const std::atomic<bool> *stop)
{
    const int dimX = terrain.DimX();
    const int dimY = terrain.DimY();
    const double quota = double(std::int64_t(dimX) * dimY) / 4.0;
    const auto placements = std::int64_t(std::floor(quota));
    const FillDraws draws(std::bit_cast<std::uint32_t>(SecondsSinceMidnight()), dimX, dimY);
    // While no scan can find every other cell alive, the order of the placements does not
    // matter, and they are made in one pass; otherwise one by one, for the start-over. A fill
    // on an empty terrain never gets there.
    const std::int64_t live = onEmpty ? 0 : terrain.LiveCount();
    if (live + placements < std::int64_t(terrain.CellCount()) - 1)
        return terrain.PlaceInSpare(placements, draws,
                   { .threads = StepThreads(), .onEmpty = onEmpty, .stop = stop })
            ? Quota::Placed
            : Quota::Stopped;
    terrain.CopyToSpare();
    SpareCells cells { terrain };
    for (std::int64_t k = 0; k < placements; k += 0x10000) {
        if (stop && *stop)
            return Quota::Stopped;
        if (!PlaceEach(cells, k, std::min<std::int64_t>(placements, k + 0x10000), draws))
            return Quota::StartsOver;
    }
    return Quota::Placed;
}

} // namespace

bool PlaceOneByOne(
    TerrainArray &terrain, std::int64_t first, std::int64_t end, const FillDraws &draws)
{
    CurrentCells cells { terrain };
    return PlaceEach(cells, first, end, draws);
}

float SecondsSinceMidnight()
{
    if (seedClock)
        return seedClock();
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    const auto fraction = duration<double>(now - system_clock::from_time_t(seconds)).count();
    return float(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction);
}

void SetRandomSeedClock(SecondsClock clock)
{
    seedClock = std::move(clock);
}

void RandomFill()
{
    // A fill that starts over begins on an empty terrain, where it cannot start over again.
    while (PlaceQuota(Terrain, false, nullptr) == Quota::StartsOver) {
        Terrain.DiscardSpare();
        ClearTerrain();
    }
    Terrain.CommitSpare();
    RefreshViews();
}

RandomFillResult RandomFillOf(TerrainArray &terrain, const std::atomic<bool> *stop)
{
    RandomFillResult fill;
    for (;;)
        switch (PlaceQuota(terrain, fill.startsOver > 0, stop)) {
        case Quota::Placed:
            fill.complete = true;
            return fill;
        case Quota::Stopped:
            return fill;
        case Quota::StartsOver:
            ++fill.startsOver;
            break;
        }
}

void ApplyRandomFill(const RandomFillResult &fill)
{
    if (!fill.complete) {
        Terrain.DiscardSpare();
        return;
    }
    Terrain.CommitSpare();
    for (int i = 0; i < fill.startsOver; ++i) {
        RefreshViews();
        GenerationCount = 0;
    }
    RefreshViews();
}

void ResizeTerrain(int dimX, int dimY)
{
    if (dimX < 1 || dimY < 1)
        throw std::invalid_argument("terrain dimensions must be at least 1");
    ReplaceTerrain(TerrainArray(dimX, dimY));
}

void ReplaceTerrain(TerrainArray &&terrain)
{
    Terrain = std::move(terrain);
    CurrentHost().FitZoomArea();
}

} // namespace MdlGame
