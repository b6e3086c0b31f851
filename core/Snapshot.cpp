#include "Snapshot.h"

#include <algorithm>

namespace MdlGame {

namespace {

constexpr int Tile = 64;

int TilesAcross(int dim)
{
    return (dim + Tile - 1) / Tile;
}

// The 64 words of a tile, one per column, bit y % 64.
void ReadTile(const TerrainArray &terrain, int tx, int ty, std::uint64_t *words)
{
    const int x0 = tx * Tile, y0 = ty * Tile;
    const int x1 = std::min(terrain.DimX(), x0 + Tile), y1 = std::min(terrain.DimY(), y0 + Tile);
    for (int x = x0; x < x1; ++x) {
        const Cell *column = terrain.Column(x);
        std::uint64_t word = 0;
        for (int y = y0; y < y1; ++y)
            word |= std::uint64_t(column[y].Current != False) << (y - y0);
        words[x - x0] = word;
    }
    std::fill(words + (x1 - x0), words + Tile, 0);
}

} // namespace

TerrainSnapshot TerrainSnapshot::Of(const TerrainArray &terrain)
{
    TerrainSnapshot snapshot;
    snapshot.dimX_ = terrain.DimX();
    snapshot.dimY_ = terrain.DimY();
    const int across = TilesAcross(terrain.DimX()), down = TilesAcross(terrain.DimY());
    std::uint64_t words[Tile];
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            ReadTile(terrain, tx, ty, words);
            if (std::none_of(words, words + Tile, [](std::uint64_t w) { return w != 0; }))
                continue;
            snapshot.tiles_.push_back(std::uint32_t(ty) * std::uint32_t(across) + std::uint32_t(tx));
            snapshot.words_.insert(snapshot.words_.end(), words, words + Tile);
        }
    snapshot.tiles_.shrink_to_fit();
    snapshot.words_.shrink_to_fit();
    return snapshot;
}

std::size_t TerrainSnapshot::Bytes() const
{
    return sizeof(*this) + tiles_.capacity() * sizeof(std::uint32_t)
        + words_.capacity() * sizeof(std::uint64_t);
}

void TerrainSnapshot::RestoreInto(TerrainArray &terrain) const
{
    Cell *cells = terrain.Data();
    for (std::size_t i = 0, n = terrain.CellCount(); i < n; ++i)
        cells[i].Current = False;
    const int across = TilesAcross(dimX_);
    for (std::size_t t = 0; t < tiles_.size(); ++t) {
        const int x0 = int(tiles_[t] % std::uint32_t(across)) * Tile;
        const int y0 = int(tiles_[t] / std::uint32_t(across)) * Tile;
        const std::uint64_t *words = &words_[t * Tile];
        for (int x = x0; x < std::min(dimX_, x0 + Tile); ++x) {
            Cell *column = terrain.Column(x);
            for (int y = y0; y < std::min(dimY_, y0 + Tile); ++y)
                if (words[x - x0] >> (y - y0) & 1)
                    column[y].Current = True;
        }
    }
}

bool TerrainSnapshot::Matches(const TerrainArray &terrain) const
{
    return terrain.DimX() == dimX_ && terrain.DimY() == dimY_ && Of(terrain) == *this;
}

std::uint64_t TerrainHash(const TerrainArray &terrain)
{
    const int across = TilesAcross(terrain.DimX()), down = TilesAcross(terrain.DimY());
    std::uint64_t words[Tile];
    std::uint64_t hash = 0;
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            ReadTile(terrain, tx, ty, words);
            std::uint64_t h = std::uint64_t(ty) * 0x9E3779B97F4A7C15ull + std::uint64_t(tx);
            for (std::uint64_t w : words)
                h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            hash += h ^ (h >> 29);
        }
    return hash;
}

} // namespace MdlGame
