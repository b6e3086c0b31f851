#include "MdlGame.h"

namespace MdlGame {

TerrainArray Terrain;
std::int64_t GenerationCount = 0;

namespace {

int LiveNeighbours(const TerrainArray &terrain, int x, int y)
{
    int count = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if ((dx || dy) && terrain.Contains(std::int64_t(x) + dx, std::int64_t(y) + dy)
                && terrain(x + dx, y + dy).Current == True)
                ++count;
        }
    }
    return count;
}

} // namespace

void NextGeneration()
{
    const int dimX = Terrain.DimX();
    const int dimY = Terrain.DimY();
    for (int x = 0; x < dimX; ++x) {
        for (int y = 0; y < dimY; ++y) {
            Cell &cell = Terrain(x, y);
            const int count = LiveNeighbours(Terrain, x, y);
            cell.Next = count == 2 ? cell.Current : (count == 3 ? True : False);
        }
    }
    std::int64_t live = 0;
    for (int x = 0; x < dimX; ++x) {
        for (int y = 0; y < dimY; ++y) {
            Cell &cell = Terrain(x, y);
            cell.Current = cell.Next;
            live += cell.Current == True;
        }
    }
    ++GenerationCount;
    Host &host = CurrentHost();
    host.SetLblCount(live);
    host.SetLblIte(GenerationCount);
    if (live == 0) {
        ClearTerrain();
        host.SwitchTimer1Off();
    }
    RefreshViews();
}

void RefreshViews()
{
    Host &host = CurrentHost();
    host.PaintOverview();
    host.RefreshZoom();
}

void ClearTerrain()
{
    Cell *cell = Terrain.Data();
    for (std::size_t i = 0, n = Terrain.CellCount(); i < n; ++i) {
        cell[i].Next = False;
        cell[i].Current = False;
    }
    RefreshViews();
    GenerationCount = 0;
}

} // namespace MdlGame
