/*
 * Keeps a sparse copy of a terrain and restores it or compares it with another. A live tile is
 * stored as its index, a mask of its non-zero columns and those columns' words, all tiles' words
 * running on in one list. That list has no offsets, so restoring and matching must take tiles and
 * columns in the order in which Of stored them, advancing one word per mask bit.
 */
#include "Snapshot.h"

#include <algorithm>
#include <bit>

namespace MdlGame {

namespace {

constexpr int Tile = 64;

// Rounds up, so a partial tile counts: 64 cells give 1 tile, 65 give 2.
int TilesAcross(int dim)
{
    return (dim + Tile - 1) / Tile;
}

// The 64 words of a tile, one per column, bit y % 64 (zero past the terrain's edges).
void ReadTile(const TerrainArray &terrain, int tx, int ty, std::uint64_t *words)
{
    const std::uint64_t *row = terrain.WordRow(ty) + tx * Tile;
    std::copy_n(row, Tile, words);
}

// Bit x is set when column x has a live cell, so the popcount is the number of words to store.
std::uint64_t LiveColumns(const std::uint64_t *words)
{
    std::uint64_t columns = 0;
    for (int x = 0; x < Tile; ++x)
        columns |= std::uint64_t(words[x] != 0) << x;
    return columns;
}

// Calls visit(index, words, columns) for every tile with live cells, in index order.
template <typename Visit> void ForEachLiveTile(const TerrainArray &terrain, Visit visit)
{
    const int across = TilesAcross(terrain.DimX()), down = TilesAcross(terrain.DimY());
    std::uint64_t words[Tile];
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            // A zero population spares reading the tile's 64 words.
            if (terrain.TilePopulation(tx, ty) == 0)
                continue;
            ReadTile(terrain, tx, ty, words);
            if (const std::uint64_t columns = LiveColumns(words))
                visit(std::uint32_t(ty) * std::uint32_t(across) + std::uint32_t(tx), words, columns);
        }
}

// A tile costs 12 bytes and a non-zero column 8: 10 tiles with 200 such columns take 1720 bytes on
// top of the object.
std::size_t BytesFor(std::size_t tiles, std::size_t words)
{
    return sizeof(TerrainSnapshot) + tiles * (sizeof(std::uint32_t) + sizeof(std::uint64_t))
        + words * sizeof(std::uint64_t);
}

} // namespace

TerrainSnapshot TerrainSnapshot::Of(const TerrainArray &terrain)
{
    // Counted first, so that the copy takes its exact size at once: growing it would need
    // room for two.
    std::size_t tiles = 0, words = 0;
    ForEachLiveTile(terrain, [&](std::uint32_t, const std::uint64_t *, std::uint64_t columns) {
        ++tiles;
        words += std::size_t(std::popcount(columns));
    });
    TerrainSnapshot snapshot;
    snapshot.dimX_ = terrain.DimX();
    snapshot.dimY_ = terrain.DimY();
    snapshot.tiles_.reserve(tiles);
    snapshot.columns_.reserve(tiles);
    snapshot.words_.reserve(words);
    ForEachLiveTile(terrain, [&](std::uint32_t index, const std::uint64_t *tile, std::uint64_t columns) {
        snapshot.tiles_.push_back(index);
        snapshot.columns_.push_back(columns);
        for (int x = 0; x < Tile; ++x)
            if (tile[x] != 0)
                snapshot.words_.push_back(tile[x]);
    });
    return snapshot;
}

// Takes the same walk as Of's counting pass, so the size is known without allocating a copy.
std::size_t TerrainSnapshot::BytesOf(const TerrainArray &terrain)
{
    std::size_t tiles = 0, words = 0;
    ForEachLiveTile(terrain, [&](std::uint32_t, const std::uint64_t *, std::uint64_t columns) {
        ++tiles;
        words += std::size_t(std::popcount(columns));
    });
    return BytesFor(tiles, words);
}

std::size_t TerrainSnapshot::Bytes() const
{
    return sizeof(*this) + tiles_.capacity() * sizeof(std::uint32_t)
        + (columns_.capacity() + words_.capacity()) * sizeof(std::uint64_t);
}

void TerrainSnapshot::RestoreInto(TerrainArray &terrain) const
{
    // Only live tiles are written below, so the others must be emptied first. The terrain needs
    // the snapshot's dimensions, as the indices are decoded with dimX_.
    terrain.Clear();
    const int across = TilesAcross(dimX_);
    const std::uint64_t *next = words_.data();
    std::uint64_t words[Tile];
    for (std::size_t t = 0; t < tiles_.size(); ++t) {
        // A clear bit gives a zero column and leaves the cursor where it is.
        for (int x = 0; x < Tile; ++x)
            words[x] = columns_[t] >> x & 1 ? *next++ : 0;
        // With 3 tiles across, index 7 is column 1 of row 2, so x0 is 64.
        const int x0 = int(tiles_[t] % std::uint32_t(across)) * Tile;
        const int ty = int(tiles_[t] / std::uint32_t(across));
        // The last tile is cut at the edge: with dimX_ 100 and x0 64, 36 columns are written.
        terrain.WriteWords(ty, x0, std::min(Tile, dimX_ - x0), words);
    }
}

bool TerrainSnapshot::Matches(const TerrainArray &terrain) const
{
    if (terrain.DimX() != dimX_ || terrain.DimY() != dimY_)
        return false;
    std::size_t kept = 0; // the next tile of the snapshot
    const std::uint64_t *next = words_.data();
    bool equal = true;
    ForEachLiveTile(terrain, [&](std::uint32_t index, const std::uint64_t *tile, std::uint64_t columns) {
        // The walk cannot be stopped from here, so after a difference the remaining tiles are
        // passed over.
        if (!equal)
            return;
        // Equal masks also guarantee that the snapshot holds one word for each non-zero column
        // read below.
        if (kept == tiles_.size() || tiles_[kept] != index || columns_[kept] != columns) {
            equal = false;
            return;
        }
        for (int x = 0; x < Tile; ++x)
            if (tile[x] != 0 && tile[x] != *next++) {
                equal = false;
                return;
            }
        ++kept;
    });
    // Tiles left over in the snapshot are ones where the terrain has no live cell.
    return equal && kept == tiles_.size();
}

} // namespace MdlGame
