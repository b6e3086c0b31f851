#pragma once

// What every fuzz target shares: a check that aborts with a message (so libFuzzer records the
// input), and a comparison of two terrains' live cells.

#include "MdlGame.h"
#include "Terrain.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace Fuzz {

// The fuzzer's input read a byte at a time, zeros once it runs out: every input, however short,
// describes a whole case.
class Bytes
{
public:
    Bytes(const std::uint8_t *data, std::size_t size)
        : data_(data)
        , size_(size)
    { }
    bool Empty() const { return at_ >= size_; }
    unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned Next16() { return Next() << 8 | Next(); }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The largest terrain a target lets a reader build where the input's length does not bound it
// (a cell list's or a pattern's stated size, run-length picture data): past 4 M cells, where
// the large-picture and large-terrain paths begin, yet small enough for the fuzzer to go on.
// The readers themselves accept up to 32767 x 32767.
constexpr long long MaxCells = 1 << 26;

inline bool SameLiveCells(const MdlGame::TerrainArray &a, const MdlGame::TerrainArray &b)
{
    if (a.DimX() != b.DimX() || a.DimY() != b.DimY())
        return false;
    for (int x = 0; x < a.DimX(); ++x)
        for (int y = 0; y < a.DimY(); ++y)
            if (a.Get(x, y) != b.Get(x, y))
                return false;
    return true;
}

// The live cells of a terrain in a terrain of its own, which later reads cannot change.
inline MdlGame::TerrainArray CopyOfCells(const MdlGame::TerrainArray &terrain)
{
    MdlGame::TerrainArray copy(terrain.DimX(), terrain.DimY());
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int y = 0; y < terrain.DimY(); ++y)
            copy.Set(x, y, terrain.Get(x, y));
    return copy;
}

// Sets a known terrain before each input, so "unchanged" can be checked after a refusal.
inline void ResetTerrain()
{
    MdlGame::ResizeTerrain(3, 2);
    MdlGame::Terrain.Set(1, 1, true);
}

} // namespace Fuzz
