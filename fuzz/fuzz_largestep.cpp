// The step on large sparse terrains, where it shares its work between threads: from 1024
// changed tiles the step runs its rows on the pool, and from 4096 edited tiles (or all of
// them, when the hashes come back on) so does the rehash of the tiles. The bytes choose the
// terrain's size, where cells go (one at a time, as a stamp repeated over a lattice of tiles,
// or scattered from a seed), the thread count and the steps. After every step every cell, the
// dead border and the live count must be what the rule gives, and the terrain's hash that of
// a terrain built afresh with the same cells.

#include "Analysis.h"
#include "FuzzSupport.h"
#include "MdlGame.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

using Fuzz::Bytes;

// Live cells as x << 32 | y, sorted.
using Cells = std::vector<std::uint64_t>;

std::uint64_t Key(std::int64_t x, std::int64_t y)
{
    return std::uint64_t(x) << 32 | std::uint64_t(y);
}

// Every live cell of the terrain, read a column word at a time, so that a cell alive where the
// reference has none is seen wherever it is.
Cells LiveCells(const MdlGame::TerrainArray &terrain)
{
    Cells cells;
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int wy = 0; wy < terrain.WordRows(); ++wy)
            for (std::uint64_t word = terrain.Word(x, wy); word != 0; word &= word - 1)
                cells.push_back(Key(x, 64 * std::int64_t(wy) + std::countr_zero(word)));
    return cells;
}

bool DeadBorder(const MdlGame::TerrainArray &terrain)
{
    const int lastRow = terrain.WordRows() - 1;
    const int rowsInLast = terrain.DimY() - 64 * lastRow;
    for (int wy = 0; wy <= lastRow; ++wy)
        if (terrain.Word(-1, wy) != 0 || terrain.Word(terrain.DimX(), wy) != 0)
            return false;
    if (rowsInLast < 64)
        for (int x = 0; x < terrain.DimX(); ++x)
            if (terrain.Word(x, lastRow) >> rowsInLast)
                return false;
    return true;
}

// The rule read literally, dead beyond the border: a cell with three live neighbours is born,
// one with two or three survives. Only cells next to a live one can be alive after.
Cells Reference(const Cells &live, int dimX, int dimY)
{
    Cells neighbours;
    neighbours.reserve(live.size() * 8);
    for (const std::uint64_t cell : live) {
        const std::int64_t x = std::int64_t(cell >> 32), y = std::int64_t(cell & 0xFFFFFFFF);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if ((dx || dy) && x + dx >= 0 && x + dx < dimX && y + dy >= 0 && y + dy < dimY)
                    neighbours.push_back(Key(x + dx, y + dy));
    }
    std::sort(neighbours.begin(), neighbours.end());
    Cells next;
    for (std::size_t i = 0; i < neighbours.size();) {
        std::size_t j = i;
        while (j < neighbours.size() && neighbours[j] == neighbours[i])
            ++j;
        const std::size_t count = j - i;
        if (count == 3
            || (count == 2 && std::binary_search(live.begin(), live.end(), neighbours[i])))
            next.push_back(neighbours[i]);
        i = j;
    }
    return next;
}

// At most 32 M cells (4 MiB a plane): from 32 x 2 tiles to 8192 tiles and more, in either
// direction, last tiles of any width.
constexpr std::int64_t MaxTerrainCells = std::int64_t(1) << 25;
// Beyond this the reference costs too much for the fuzzer to go on.
constexpr std::int64_t MaxLive = std::int64_t(1) << 17;

void Resize(Bytes &bytes)
{
    const int wide = 2048 + int(bytes.Next16() % 6145);
    const int narrowest = 128, narrow = int(MaxTerrainCells / wide);
    const int other = narrowest + int(bytes.Next16() % unsigned(narrow - narrowest + 1));
    if (bytes.Next() & 1)
        MdlGame::ResizeTerrain(other, wide);
    else
        MdlGame::ResizeTerrain(wide, other);
}

void Toggle(MdlGame::TerrainArray &terrain, std::int64_t x, std::int64_t y)
{
    if (terrain.Contains(x, y))
        terrain.Set(int(x), int(y), !terrain.Get(int(x), int(y)));
}

// The same small shape toggled at every point of a lattice: a few bytes reach thousands of
// tiles.
void Stamp(Bytes &bytes, MdlGame::TerrainArray &terrain)
{
    const unsigned shape = bytes.Next16(); // 4 x 4 cells, bit 4 y + x
    const int x0 = int(bytes.Next16() % unsigned(terrain.DimX()));
    const int y0 = int(bytes.Next16() % unsigned(terrain.DimY()));
    const int dx = 5 + int(bytes.Next() % 124), dy = 5 + int(bytes.Next() % 124);
    int stamps = 0;
    for (std::int64_t x = x0; x < terrain.DimX() && stamps < 20000; x += dx)
        for (std::int64_t y = y0; y < terrain.DimY() && stamps < 20000; y += dy, ++stamps)
            for (int bit = 0; bit < 16; ++bit)
                if (shape >> bit & 1)
                    Toggle(terrain, x + bit % 4, y + bit / 4);
}

// Cells drawn from a seed the bytes give.
void Scatter(Bytes &bytes, MdlGame::TerrainArray &terrain)
{
    std::uint64_t state = bytes.Next16() * 0x9E3779B97F4A7C15ull + 1;
    const int count = 64 * (int(bytes.Next()) + 1);
    for (int i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        Toggle(terrain, std::int64_t(state % std::uint64_t(terrain.DimX())),
            std::int64_t((state >> 32) % std::uint64_t(terrain.DimY())));
    }
}

void CheckHashOfSameCells(const Cells &cells, int threads)
{
    MdlGame::TerrainArray &terrain = MdlGame::Terrain;
    MdlGame::TerrainArray afresh(terrain.DimX(), terrain.DimY());
    for (const std::uint64_t cell : cells)
        afresh.Set(int(cell >> 32), int(cell & 0xFFFFFFFF), true);
    FUZZ_CHECK(terrain.Hash(threads) == afresh.Hash(threads));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes bytes(data, size);
    Resize(bytes);
    MdlGame::SetStepThreads(1 + int(bytes.Next() % 8));
    MdlGame::RestartAnalysis();
    for (int op = 0; op < 64 && !bytes.Empty(); ++op) {
        MdlGame::TerrainArray &terrain = MdlGame::Terrain;
        switch (bytes.Next() % 8) {
        case 0: { // one cell
            const int x = int(bytes.Next16() % unsigned(terrain.DimX()));
            const int y = int(bytes.Next16() % unsigned(terrain.DimY()));
            Toggle(terrain, x, y);
            MdlGame::RestartAnalysis();
            break;
        }
        case 1:
            Stamp(bytes, terrain);
            MdlGame::RestartAnalysis();
            break;
        case 2:
            Scatter(bytes, terrain);
            MdlGame::RestartAnalysis();
            break;
        case 3:
            MdlGame::SetStepThreads(1 + int(bytes.Next() % 8));
            break;
        case 4:
            if (bytes.Next() % 8 == 0) {
                Resize(bytes);
                MdlGame::RestartAnalysis();
            }
            break;
        default: { // one to four steps, each checked
            const int steps = int(bytes.Next() % 4) + 1;
            for (int s = 0; s < steps; ++s) {
                const Cells before = LiveCells(MdlGame::Terrain);
                if (std::int64_t(before.size()) > MaxLive)
                    return 0;
                const int dimX = MdlGame::Terrain.DimX(), dimY = MdlGame::Terrain.DimY();
                const Cells expected = Reference(before, dimX, dimY);
                MdlGame::NextGeneration();
                const MdlGame::TerrainArray &after = MdlGame::Terrain;
                FUZZ_CHECK(after.DimX() == dimX && after.DimY() == dimY);
                FUZZ_CHECK(LiveCells(after) == expected);
                FUZZ_CHECK(DeadBorder(after));
                FUZZ_CHECK(after.LiveCount() == std::int64_t(expected.size()));
                if (s == steps - 1)
                    CheckHashOfSameCells(expected, MdlGame::StepThreads());
            }
            break;
        }
        }
    }
    return 0;
}
