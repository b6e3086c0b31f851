#pragma once

// The hash of one 64 x 64 tile of the terrain's bits, for noticing when the whole terrain
// repeats itself: the terrain's hash is the sum of its tiles' hashes, so a step updates it
// with only the tiles it rewrites.
//
// The tile's 64 column words are taken four at a time (16 groups, one word per lane): each
// lane keeps the running sum of its words and the sum of those running sums, so that every
// word counts with a weight that depends on its column and a pattern moved inside the tile
// hashes differently. The step's kernels gather the same eight sums as they write the words.

#include <cstddef>
#include <cstdint>

namespace MdlGame {

struct TileSums
{
    std::uint64_t sum[4];
    std::uint64_t weighted[4];
};

// The two sums of a lane in one word, the weighted one turned so that neither cancels the
// other.
inline std::uint64_t LaneOf(std::uint64_t sum, std::uint64_t weighted)
{
    return sum ^ ((weighted << 29) | (weighted >> 35));
}

// The tile's hash from its sums, its index and its live cells. An empty tile hashes to 0, so
// an empty terrain's hash is 0 and clearing needs no pass; any other tile never does.
inline std::uint64_t FinishTileHash(const TileSums &sums, std::size_t tile, int population)
{
    if (population == 0)
        return 0;
    const std::uint64_t h = (std::uint64_t(tile) * 0x9E3779B97F4A7C15ull + std::uint64_t(population))
        ^ LaneOf(sums.sum[0], sums.weighted[0])
        ^ LaneOf(sums.sum[1], sums.weighted[1]) * 0xC2B2AE3D27D4EB4Full
        ^ LaneOf(sums.sum[2], sums.weighted[2]) * 0x165667B19E3779F9ull
        ^ LaneOf(sums.sum[3], sums.weighted[3]) * 0xD6E8FEB86659FD93ull;
    const std::uint64_t mixed = h * 0xFF51AFD7ED558CCDull;
    return (mixed ^ (mixed >> 32)) | 1;
}

// The same sums from a tile's 64 words.
inline TileSums SumsOf(const std::uint64_t *words)
{
    TileSums sums {};
    for (int i = 0; i < 64; i += 4)
        for (int lane = 0; lane < 4; ++lane) {
            sums.sum[lane] += words[i + lane];
            sums.weighted[lane] += sums.sum[lane];
        }
    return sums;
}

inline std::uint64_t TileHash(const std::uint64_t *words, std::size_t tile, int population)
{
    return FinishTileHash(SumsOf(words), tile, population);
}

} // namespace MdlGame
