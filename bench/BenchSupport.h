#pragma once

// What every benchmark binary shares: 25 % soups, the literal step as the baseline, and a
// closing table with each case's time per cell or per frame, its ratio to the baseline and
// its target.

#include "Terrain.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Bench {

struct Case
{
    std::string name {};
    // Cells per iteration for a time per cell update; 0 for a time per operation.
    double cells = 0;
    // The case this one is compared with, if any.
    std::string baseline {};
    double minRatio = 0; // target: at least this many times faster than the baseline
    double maxMs = 0; // target: at most this many milliseconds per iteration
};

benchmark::internal::Benchmark *Add(const Case &c, std::function<void(benchmark::State &)> body);
int Main(int argc, char **argv);

// The storage as first specified: two 16-bit flags (Next, Current) per cell, column after column.
class LiteralTerrain
{
public:
    struct Cell
    {
        std::int16_t Next = 0;
        std::int16_t Current = 0;
    };
    LiteralTerrain(int dimX, int dimY);
    int DimX() const { return dimX_; }
    int DimY() const { return dimY_; }
    Cell &At(int x, int y) { return cells_[std::size_t(x) * std::size_t(dimY_) + std::size_t(y)]; }
    bool Contains(std::int64_t x, std::int64_t y) const
    {
        return x >= 0 && y >= 0 && x < dimX_ && y < dimY_;
    }

private:
    int dimX_, dimY_;
    std::vector<Cell> cells_;
};

// Every cell alive with probability 1/4, the same cells for the same seed in both storages.
void FillSoup(MdlGame::TerrainArray &terrain, std::uint64_t seed = 2026);
void FillSoup(LiteralTerrain &terrain, std::uint64_t seed = 2026);

// The step as first written: two full passes, eight bounds-tested neighbour reads per cell.
std::int64_t LiteralStep(LiteralTerrain &terrain);

std::string Size(int dimX, int dimY);

// The process's peak resident memory so far, as /proc reports it ("VmHWM: ... kB").
std::string PeakResident();

} // namespace Bench
