#include "Terrain.h"

#include <cstdlib>
#include <new>

namespace MdlGame {

TerrainArray::TerrainArray(int dimX, int dimY)
    : dimX_(dimX)
    , dimY_(dimY)
    , cells_(static_cast<Cell *>(std::calloc(std::size_t(dimX) * std::size_t(dimY), sizeof(Cell))))
{
    // calloc: all-zero bytes are two False flags, and a huge terrain's untouched pages stay
    // unmapped until first written.
    if (!cells_)
        throw std::bad_alloc();
}

std::int64_t TerrainArray::LiveCount() const
{
    std::int64_t live = 0;
    const Cell *cell = Data();
    for (std::size_t i = 0, n = CellCount(); i < n; ++i)
        live += cell[i].Current != False;
    return live;
}

} // namespace MdlGame

namespace MdlGame {

void TerrainArray::Free::operator()(Cell *cells) const
{
    std::free(cells);
}

} // namespace MdlGame
