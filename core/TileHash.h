#pragma once

// The hash of one 64 x 64 tile of the terrain's bits, for noticing when the whole terrain
// repeats itself: the terrain's hash is the sum of its tiles' hashes, so a step updates it
// with only the tiles it rewrites.
//
// The tile's 64 column words are taken four at a time (16 groups, one word per lane): each
// lane keeps the running sum of its words and the sum of those running sums, so that every
// word counts with a weight that depends on its column and a pattern moved inside the tile
// hashes differently. The step's kernels gather the same sums as they write the words.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace MdlGame {

// The eight sums (and the weighted live counts, see below) combined with multipliers of their
// own: unlike shifts or turns alone, these do not let a pattern moved by a few rows in one
// place and by a few columns in another meet. Even weights wipe the top rows' bits out of the
// weighted sums, so the live counts of the 16 groups, weighted the same way, tell those rows
// apart.
struct TileSums
{
    std::uint64_t sum[4] {};
    std::uint64_t weighted[4] {};
    std::uint64_t weightedCount = 0;
};

inline std::uint64_t FoldSums(const TileSums &sums)
{
    constexpr std::uint64_t ofSum[4] = { 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
        0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull };
    constexpr std::uint64_t ofWeighted[4] = { 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
        0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull };
    // Each turned first, by an amount of its own, so that the top bits, which a multiplier
    // leaves where they are, spread over the result too.
    std::uint64_t folded = sums.weightedCount * 0x2545F4914F6CDD1Dull;
    for (int lane = 0; lane < 4; ++lane)
        folded += std::rotl(sums.sum[lane], 7 + 16 * lane) * ofSum[lane]
            + std::rotl(sums.weighted[lane], 15 + 16 * lane) * ofWeighted[lane];
    return folded;
}

// The tile's hash from its folded sums, its index and its live cells. An empty tile hashes to
// 0, so an empty terrain's hash is 0 and clearing needs no pass; any other tile never does.
inline std::uint64_t FinishTileHash(std::uint64_t folded, std::size_t tile, int population)
{
    if (population == 0)
        return 0;
    const std::uint64_t h = ((folded ^ (std::uint64_t(tile) * 0x9E3779B97F4A7C15ull))
                                + std::uint64_t(population)) * 0xFF51AFD7ED558CCDull;
    return (h ^ (h >> 32)) | 1;
}

// The sums of a tile's 64 words, as the kernels make them.
inline TileSums SumsOf(const std::uint64_t *words)
{
    TileSums sums;
    std::uint64_t count = 0;
    for (int i = 0; i < 64; i += 4) {
        for (int lane = 0; lane < 4; ++lane) {
            sums.sum[lane] += words[i + lane];
            sums.weighted[lane] += sums.sum[lane];
            count += std::uint64_t(std::popcount(words[i + lane]));
        }
        sums.weightedCount += count;
    }
    return sums;
}

inline std::uint64_t TileHash(const std::uint64_t *words, std::size_t tile, int population)
{
    return FinishTileHash(FoldSums(SumsOf(words)), tile, population);
}

} // namespace MdlGame
