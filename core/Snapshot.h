#pragma once

// A copy of the terrain's live cells, kept for undo, for the reset to the last edit and for
// confirming a repeat: one bit per cell in tiles of 64 x 64, only the tiles with live cells and
// in them only the columns with live cells.

#include "Terrain.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace MdlGame {

class TerrainSnapshot
{
public:
    TerrainSnapshot() = default;
    static TerrainSnapshot Of(const TerrainArray &terrain);
    // The Bytes() of Of(terrain), found without copying anything.
    static std::size_t BytesOf(const TerrainArray &terrain);

    int DimX() const { return dimX_; }
    int DimY() const { return dimY_; }
    // Memory held, for the history's budget.
    std::size_t Bytes() const;
    // The terrain must have the snapshot's dimensions; every cell's Current is set from it.
    void RestoreInto(TerrainArray &terrain) const;
    // Compares in place: no second copy is made.
    bool Matches(const TerrainArray &terrain) const;
    bool operator==(const TerrainSnapshot &) const = default;

private:
    int dimX_ = 0;
    int dimY_ = 0;
    std::vector<std::uint32_t> tiles_; // tile indices (row of tiles * tiles per row + column)
    std::vector<std::uint64_t> columns_; // per tile: bit x % 64 set when column x has live cells
    std::vector<std::uint64_t> words_; // those columns' words in order: bit y % 64
};

} // namespace MdlGame
