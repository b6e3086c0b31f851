#pragma once

// The hash of one 64 x 64 tile of the terrain's bits, for noticing when the whole terrain
// repeats itself: the terrain's hash is the sum of its tiles' hashes, so a step updates it
// with only the tiles it rewrites.
//
// The tile's column words are taken four at a time (groups of four columns): two chains of
// AES rounds, one over the first two words of every group and one over the last two, each
// round taking the group's words as its round key. A round scrambles what came before it, so
// where a word lies inside the tile changes the result, not only what it holds, at one
// instruction per group in the kernels, which chain the rounds as they write the words. The
// two chains are then merged and folded to 64 bits (TileHashing below).

#include <cstddef>
#include <cstdint>

namespace MdlGame {

// The hash of a tile's words, `columns` of them (1 to 64: the tile's width inside the terrain;
// words past it up to the end of their group read as 0), with its index and its live cells,
// as the kernels make it while they write the words; with the processor's AES instructions
// when it has them, else in plain code, with the same result. An empty tile hashes to 0, so
// an empty terrain's hash is 0 and clearing needs no pass; any other tile never does.
std::uint64_t TileHash(const std::uint64_t *words, int columns, std::size_t tile, int population);

namespace TileHashing {
// 128 bits as two words, low word first (as a vector register loads two words).
struct Block
{
    std::uint64_t low;
    std::uint64_t high;
};

// The chains' first states. An AES round commutes with turning its four 32-bit columns
// round, and folding 128 bits to 64 by their halves forgets a turn by two: from states of
// equal columns, a tile and the same tile with the two words of every pair swapped would hash
// alike. Starting states with four different columns break that.
constexpr Block Seed[2] = { { 0x243F6A8885A308D3ull, 0x13198A2E03707344ull },
    { 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull } };

// The merge: chain 0 through one more round (key FoldKeys[0]) and a last one without
// MixColumns whose key is chain 1; then two whole rounds, the first keyed by the tile's place
// and live cells (TileKey), the second by FoldKeys[2]; then the two halves xor-ed, and the
// lowest bit set. A change of one byte in a group's words goes through rounds that turn it into four
// bytes of one column, then sixteen; a round without MixColumns keeps the count and ShiftRows
// spreads four bytes of a column over four columns. So a change in chain 0's last group
// reaches the merge as four bytes in four columns, while one in chain 1's last groups comes as
// one byte, four of one column or sixteen: they cannot cancel. Merged after the same rounds,
// they did, for about one input byte in a hundred (as two cells in the last columns showed).
constexpr Block FoldKeys[3] = { { 0x9E3779B97F4A7C15ull, 0xD6E8FEB86659FD93ull },
    { 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull }, { 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull } };

// The key that puts where the tile lies, and how many cells it holds, into its hash: through a
// whole round after it, so that the same cells in two tiles hash unrelated.
constexpr Block TileKey(std::size_t tile, int population)
{
    return { FoldKeys[1].low ^ (std::uint64_t(tile) * 0x9E3779B97F4A7C15ull),
        FoldKeys[1].high ^ std::uint64_t(population) };
}

// AES rounds as the processor's AESENC (ShiftRows, SubBytes, MixColumns, then the key xor-ed)
// and AESENCLAST (the same without MixColumns), in plain code.
Block PortableRound(Block state, Block key);
Block PortableLastRound(Block state, Block key);
// Whether TileHash uses the processor's AES instructions; those ways one by one, for tests.
bool HardwareRounds();
std::uint64_t PortableTileHash(const std::uint64_t *words, int columns, std::size_t tile, int population);
// Only where HardwareRounds().
std::uint64_t HardwareTileHash(const std::uint64_t *words, int columns, std::size_t tile, int population);
Block HardwareRound(Block state, Block key);
Block HardwareLastRound(Block state, Block key);
} // namespace TileHashing

} // namespace MdlGame
