// The step against a plain reference: a random small terrain and a random sequence of edits,
// resizes, clears, thread counts and steps; after every step each cell and the live count
// must be what the rule gives, whatever the thread count and whatever the engine skipped.

#include "FuzzSupport.h"
#include "MdlGame.h"

#include <cstdint>
#include <vector>

namespace {

using Fuzz::Bytes;

// The rule read literally from the cells before the step: dead beyond the border.
std::vector<bool> Reference(const MdlGame::TerrainArray &terrain)
{
    const int dimX = terrain.DimX(), dimY = terrain.DimY();
    std::vector<bool> next(std::size_t(dimX) * std::size_t(dimY));
    for (int x = 0; x < dimX; ++x)
        for (int y = 0; y < dimY; ++y) {
            int neighbours = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if ((dx || dy) && terrain.Contains(x + dx, y + dy)
                        && terrain.Get(x + dx, y + dy))
                        ++neighbours;
            next[std::size_t(x) * std::size_t(dimY) + std::size_t(y)]
                = neighbours == 3 || (neighbours == 2 && terrain.Get(x, y));
        }
    return next;
}

// Up to 130 cells each way: across the engine's 64-cell tiles and their edges.
int Dimension(Bytes &bytes)
{
    return int(bytes.Next() % 130) + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes bytes(data, size);
    MdlGame::ResizeTerrain(Dimension(bytes), Dimension(bytes));
    MdlGame::SetStepThreads(1);
    for (int op = 0; op < 400 && !bytes.Empty(); ++op) {
        MdlGame::TerrainArray &terrain = MdlGame::Terrain;
        switch (bytes.Next() % 8) {
        case 0:
        case 1:
        case 2: { // toggle a cell, or a short run of cells down a column
            const int x = int(bytes.Next() % unsigned(terrain.DimX()));
            const int y = int(bytes.Next() % unsigned(terrain.DimY()));
            const int run = int(bytes.Next() % 8) + 1;
            for (int i = 0; i < run && y + i < terrain.DimY(); ++i)
                terrain.Set(x, y + i, !terrain.Get(x, y + i));
            break;
        }
        case 3:
            MdlGame::ResizeTerrain(Dimension(bytes), Dimension(bytes));
            break;
        case 4:
            if (bytes.Next() % 4 == 0)
                MdlGame::ClearTerrain();
            break;
        case 5:
            MdlGame::SetStepThreads(int(bytes.Next() % 8) + 1);
            break;
        default: { // one to four steps, each checked
            const int steps = int(bytes.Next() % 4) + 1;
            for (int s = 0; s < steps; ++s) {
                const std::vector<bool> expected = Reference(MdlGame::Terrain);
                MdlGame::NextGeneration();
                const MdlGame::TerrainArray &after = MdlGame::Terrain;
                std::int64_t live = 0;
                for (int x = 0; x < after.DimX(); ++x)
                    for (int y = 0; y < after.DimY(); ++y) {
                        const bool want
                            = expected[std::size_t(x) * std::size_t(after.DimY()) + std::size_t(y)];
                        FUZZ_CHECK(after.Get(x, y) == want);
                        live += want;
                    }
                FUZZ_CHECK(after.LiveCount() == live);
            }
            break;
        }
        }
    }
    return 0;
}
