#pragma once

#include "Terrain.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Patterns::Detail {

// Calls visit(y, row) for every row from the top, row[x] being 1 for a live cell. The terrain's
// columns are contiguous, so rows are gathered a band at a time: walking a row straight through
// the terrain would touch one memory page per cell.
template <typename Visit>
void ForEachRow(const MdlGame::TerrainArray &terrain, Visit visit)
{
    constexpr int Band = 64;
    const int dimX = terrain.DimX(), dimY = terrain.DimY();
    std::vector<std::uint8_t> band(std::size_t(dimX) * Band);
    for (int top = 0; top < dimY; top += Band) {
        const int rows = std::min(Band, dimY - top);
        for (int x = 0; x < dimX; ++x) {
            const MdlGame::Cell *column = terrain.Column(x) + top;
            for (int r = 0; r < rows; ++r)
                band[std::size_t(r) * dimX + x] = column[r].Current != MdlGame::False;
        }
        for (int r = 0; r < rows; ++r)
            visit(top + r, band.data() + std::size_t(r) * dimX);
    }
}

} // namespace Patterns::Detail
