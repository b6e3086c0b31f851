#include "FillDraws.h"
#include "MdlGame.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <ctime>
#include <algorithm>
#include <stdexcept>

namespace MdlGame {

namespace {

SecondsClock seedClock;

void Advance(const TerrainArray &terrain, int &x, int &y)
{
    if (++x > terrain.DimX() - 1) {
        x = 0;
        if (++y > terrain.DimY() - 1)
            y = 0;
    }
}

// One fill from the quota on; false when a scan came back to its start cell. A stop request
// ends it early, the terrain then only partly filled.
bool PlaceQuota(TerrainArray &terrain, const std::atomic<bool> *stop)
{
    const int dimX = terrain.DimX();
    const int dimY = terrain.DimY();
    const double quota = double(std::int64_t(dimX) * dimY) / 4.0;
    const auto placements = std::int64_t(std::floor(quota));
    const FillDraws draws(std::bit_cast<std::uint32_t>(SecondsSinceMidnight()), dimX, dimY);
    // While no scan can find every other cell alive, the order of the placements does not
    // matter, and they are made in one pass; otherwise one by one, for the start-over.
    if (terrain.LiveCount() + placements < std::int64_t(terrain.CellCount()) - 1) {
        if (!(stop && *stop))
            terrain.PlaceInScanOrder(placements, draws, StepThreads());
        return true;
    }
    for (std::int64_t k = 0; k < placements; k += 0x10000) {
        if (stop && k > 0 && *stop)
            return true;
        if (!PlaceOneByOne(terrain, k, std::min<std::int64_t>(placements, k + 0x10000), draws))
            return false;
    }
    return true;
}

} // namespace

bool PlaceOneByOne(
    TerrainArray &terrain, std::int64_t first, std::int64_t end, const FillDraws &draws)
{
    for (std::int64_t k = first; k < end; ++k) {
        const int x0 = draws.StartX(k);
        const int y0 = draws.StartY(k);
        int x = x0;
        int y = y0;
        Advance(terrain, x, y);
        while (terrain.Get(x, y)) {
            Advance(terrain, x, y);
            if (x == x0 && y == y0)
                return false;
        }
        terrain.Set(x, y, true);
    }
    return true;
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
    while (!PlaceQuota(Terrain, nullptr))
        ClearTerrain();
    RefreshViews();
}

RandomFillResult RandomFillOf(const TerrainArray &terrain, const std::atomic<bool> *stop)
{
    RandomFillResult fill { terrain.Copy(), 0 };
    while (!PlaceQuota(fill.terrain, stop)) {
        fill.terrain = TerrainArray(terrain.DimX(), terrain.DimY());
        ++fill.startsOver;
    }
    return fill;
}

void ApplyRandomFill(RandomFillResult &&fill)
{
    Terrain = std::move(fill.terrain);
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
