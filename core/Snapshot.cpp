#include "Snapshot.h"

#include <algorithm>

namespace MdlGame {

namespace {

constexpr int Tile = 64;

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

} // namespace

TerrainSnapshot TerrainSnapshot::Of(const TerrainArray &terrain)
{
    TerrainSnapshot snapshot;
    snapshot.dimX_ = terrain.DimX();
    snapshot.dimY_ = terrain.DimY();
    const int across = TilesAcross(terrain.DimX()), down = TilesAcross(terrain.DimY());
    // Sized from the tiles' populations before the copy: grown as it goes, then trimmed, the
    // copy of a large terrain would briefly take two or three times its size.
    std::size_t holding = 0;
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx)
            holding += terrain.TilePopulation(tx, ty) != 0;
    snapshot.tiles_.reserve(holding);
    snapshot.words_.reserve(holding * Tile);
    std::uint64_t words[Tile];
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            if (terrain.TilePopulation(tx, ty) == 0)
                continue;
            ReadTile(terrain, tx, ty, words);
            if (std::none_of(words, words + Tile, [](std::uint64_t w) { return w != 0; }))
                continue;
            snapshot.tiles_.push_back(
                std::uint32_t(ty) * std::uint32_t(across) + std::uint32_t(tx));
            snapshot.words_.insert(snapshot.words_.end(), words, words + Tile);
        }
    snapshot.tiles_.shrink_to_fit();
    snapshot.words_.shrink_to_fit();
    return snapshot;
}

std::size_t TerrainSnapshot::BytesOf(const TerrainArray &terrain)
{
    const int across = TilesAcross(terrain.DimX()), down = TilesAcross(terrain.DimY());
    std::size_t tiles = 0;
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx)
            tiles += terrain.TilePopulation(tx, ty) != 0;
    return sizeof(TerrainSnapshot) + tiles * (sizeof(std::uint32_t) + Tile * sizeof(std::uint64_t));
}

std::size_t TerrainSnapshot::Bytes() const
{
    return sizeof(*this) + tiles_.capacity() * sizeof(std::uint32_t)
        + words_.capacity() * sizeof(std::uint64_t);
}

void TerrainSnapshot::RestoreInto(TerrainArray &terrain) const
{
    terrain.Clear();
    const int across = TilesAcross(dimX_);
    for (std::size_t t = 0; t < tiles_.size(); ++t) {
        const int x0 = int(tiles_[t] % std::uint32_t(across)) * Tile;
        const int ty = int(tiles_[t] / std::uint32_t(across));
        terrain.WriteWords(ty, x0, std::min(Tile, dimX_ - x0), &words_[t * Tile]);
    }
}

bool TerrainSnapshot::Matches(const TerrainArray &terrain) const
{
    if (terrain.DimX() != dimX_ || terrain.DimY() != dimY_)
        return false;
    const int across = TilesAcross(dimX_), down = TilesAcross(dimY_);
    std::size_t kept = 0; // the next tile of the snapshot, in the same order as Of's
    std::uint64_t words[Tile];
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx) {
            const auto index = std::uint32_t(ty) * std::uint32_t(across) + std::uint32_t(tx);
            const bool listed = kept < tiles_.size() && tiles_[kept] == index;
            if (!listed && terrain.TilePopulation(tx, ty) == 0)
                continue;
            ReadTile(terrain, tx, ty, words);
            if (listed) {
                if (!std::equal(words, words + Tile, &words_[kept * Tile]))
                    return false;
                ++kept;
            } else if (std::any_of(words, words + Tile, [](std::uint64_t w) { return w != 0; })) {
                return false;
            }
        }
    return kept == tiles_.size();
}

} // namespace MdlGame
