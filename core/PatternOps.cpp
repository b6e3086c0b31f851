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

// One fill from the quota on; false when a scan came back to its start cell.
bool PlaceQuota()
{
    const int dimX = Terrain.DimX();
    const int dimY = Terrain.DimY();
    const double quota = double(std::int64_t(dimX) * dimY) / 4.0;
    generator.seed(std::bit_cast<std::uint32_t>(SecondsSinceMidnight()));
    for (std::int64_t placement = 1; placement <= quota; ++placement) {
        const double r1 = Draw();
        const double r2 = Draw();
        const int x0 = int(std::floor(r1 * (dimX - 1)));
        const int y0 = int(std::floor(r2 * (dimY - 1)));
        int x = x0;
        int y = y0;
        Advance(Terrain, x, y);
        while (Terrain.Get(x, y)) {
            Advance(Terrain, x, y);
            if (x == x0 && y == y0)
                return false;
        }
        Terrain.Set(x, y, true);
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
    while (!PlaceQuota())
        ClearTerrain();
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
