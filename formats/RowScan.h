#pragma once

#include "RowBand.h"
#include "Terrain.h"

namespace Patterns::Detail {

// Calls visit(y, row) for every row from the top, row[x] being 1 for a live cell.
template <typename Visit>
void ForEachRow(const MdlGame::TerrainArray &terrain, Visit visit)
{
    Codec::RowBandReader rows(terrain);
    for (int y = 0; y < terrain.DimY(); ++y)
        visit(y, rows.Row(y));
}

} // namespace Patterns::Detail
