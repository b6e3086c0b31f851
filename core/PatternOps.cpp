#include "MdlGame.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <stdexcept>

namespace MdlGame {

namespace {

std::mt19937 generator;
SecondsClock seedClock;

// Single-precision draws from 0 included to 1 excluded: r * (DimX - 1) then always stays below
// DimX - 1, so the start cell's column is at most DimX - 2.
double Draw()
{
    return double(generator() >> 8) * (1.0 / 16777216.0);
}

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
    generator.seed(std::bit_cast<std::uint32_t>(SecondsSinceMidnight()));
    for (std::int64_t placement = 1; placement <= quota; ++placement) {
        if (stop && (placement & 0xFFFF) == 0 && *stop)
            return true;
        const double r1 = Draw();
        const double r2 = Draw();
        const int x0 = int(std::floor(r1 * (dimX - 1)));
        const int y0 = int(std::floor(r2 * (dimY - 1)));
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

} // namespace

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
