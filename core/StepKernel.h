#pragma once

// The rule on one 64 x 64 tile of the bit planes. Kernels for wider vector units are picked at
// run time from what the processor has; all give identical results.

#include "TileHash.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace MdlGame::StepKernel {

// Avx2Aes: the AVX2 kernel that also chains the tile's hash rounds in its registers (VAES);
// the others fold the words they wrote afterwards (TileHash.h).
enum class Kind { Scalar, Avx2, Avx2Aes };

const char *Name(Kind kind);
bool Available(Kind kind);
std::vector<Kind> AvailableKinds();

// The kernel the step uses: the best available one, unless forced.
Kind Active();
// Throws std::invalid_argument when this processor cannot run the kind.
void Force(Kind kind);
void ChooseBest();

// What of a tile differs from what it held before it was rewritten: any cell, its first or
// last column, its first or last row. A neighbour needs recomputing only when the side facing
// it changed (a corner cell changes both its row and its column). Edited: changed by hand, so
// that every part counts as changed.
namespace Changed {
enum : std::uint8_t {
    Any = 1,
    Left = 2,
    Right = 4,
    Top = 8,
    Bottom = 16,
    Edited = 32,
    All = Any | Left | Right | Top | Bottom | Edited,
};
}

// Which of a tile's 16 groups of 4 columns (bit g: columns 4 g .. 4 g + 3) differ from what they
// held before they were rewritten: anywhere, in their first row, in their last row. A group's
// next state depends only on the groups beside it and the ends of those above and below, so a
// group none of them changed in is not recomputed: it already holds that state.
struct GroupChanges
{
    std::uint16_t any = 0;
    std::uint16_t top = 0;
    std::uint16_t bottom = 0;
};
constexpr std::uint32_t AllGroups = 0xFFFF;
// Tiles recomputed whole that held more live cells than this have their changes noted by
// tile rather than by group, but on one step in ByGroupEvery: those are mostly soups, changing
// everywhere, and noting by group costs the whole tile's loop a tenth more. The steps by group
// let a tile whose activity has shrunk to a few ships be recomputed group by group again.
constexpr int FewCells = 64;
constexpr int ByGroupEvery = 8;

// Writes the next generation of the tile whose first word is src (pitch words between two
// word-rows, the words above, below, left and right of the tile readable) into dst: the groups
// of `groups` among its `columns` words (1 to 64), each word masked with rowMask (the rows inside
// the terrain); the other words of dst are left as they are. Returns what of it differs from what
// dst held before (Changed, 0 for nothing; the last column may count as changed whenever any
// cell did, when `columns` is below 64) and the same per group in `changes`; turns `population`
// from dst's live count before into its count after; and, when a cell changed, gives the
// tile's hash, `tile` being its index (TileHash in TileHash.h).
using TileFunction = std::uint8_t (*)(const std::uint64_t *src, std::uint64_t *dst,
    std::size_t pitch, int columns, std::uint64_t rowMask, std::uint32_t groups, int &population,
    std::uint64_t &hash, GroupChanges &changes, std::size_t tile);

// The ways of one kernel, each for the tiles it suits best; all give the same cells.
struct TileFunctions
{
    // Every group, whatever `groups` says; `changes` notes every group of the tile as changed
    // when any is (for tiles with many live cells, where much changes).
    TileFunction whole;
    // Every group, `changes` noting which of them changed (at both of their ends).
    TileFunction wholeByGroup;
    // Only the groups asked, `changes` exact.
    TileFunction some;
};

// The groups a tile of `columns` words has, the last one possibly narrower.
inline std::uint32_t GroupsIn(int columns)
{
    return (std::uint32_t(1) << ((columns + 3) / 4)) - 1;
}

// How many groups there are in a set of them (without a call: the core is built for processors
// that may lack a population count instruction).
constexpr int CountGroups(std::uint32_t groups)
{
    groups -= (groups >> 1) & 0x5555;
    groups = (groups & 0x3333) + ((groups >> 2) & 0x3333);
    groups = (groups + (groups >> 4)) & 0x0F0F;
    return int((groups + (groups >> 8)) & 0x1F);
}

// The groups next to the given ones, and those.
inline std::uint32_t AroundGroups(std::uint32_t groups)
{
    return (groups | (groups << 1) | (groups >> 1)) & AllGroups;
}

// The Changed bits of a tile from its words' differences: all of them or-ed, and those of its
// first and last columns.
inline std::uint8_t ChangedParts(std::uint64_t all, std::uint64_t first, std::uint64_t last)
{
    if (all == 0)
        return 0;
    return std::uint8_t(Changed::Any | (first != 0 ? Changed::Left : 0) | (last != 0 ? Changed::Right : 0)
        | ((all & 1) != 0 ? Changed::Top : 0) | ((all >> 63) != 0 ? Changed::Bottom : 0));
}
// Notes in `changes` that group `group`'s words differ by the or-ed `change`.
inline void NoteGroup(GroupChanges &changes, int group, std::uint64_t change)
{
    changes.any = std::uint16_t(changes.any | (std::uint32_t(change != 0) << group));
    changes.top = std::uint16_t(changes.top | (std::uint32_t(change & 1) << group));
    changes.bottom = std::uint16_t(changes.bottom | (std::uint32_t(change >> 63) << group));
}

// withHash false: `hash` is left alone (for measuring what the hash costs).
TileFunctions Tile(Kind kind, bool withHash = true);

// B3/S23 on 64 cells of a column (bit i: row i), for a word of 64 bits or a vector of such
// words (a lane each), into next. left, centre and right are the words of this column and of
// the columns beside it; above* and below* the same columns' words in the word-rows above and
// below, of which only the row next to this word counts (bit 63 above, bit 0 below). Nothing
// read from memory, so that the rule itself can be checked cell by cell. Vectors go by
// reference only: a function built without AVX may neither take nor return one by value, and
// this one is built for every processor, always inlined into the AVX2 kernel's own functions.
template <class Word>
__attribute__((always_inline)) inline void ApplyRule(Word &next, const Word &aboveLeft,
    const Word &above, const Word &aboveRight, const Word &left, const Word &centre,
    const Word &right, const Word &belowLeft, const Word &below, const Word &belowRight)
{
    // Shifted by one row each way, with the bit carried over from the word-row above or below.
    const Word lu = (left << 1) | (aboveLeft >> 63), ld = (left >> 1) | (belowLeft << 63);
    const Word cu = (centre << 1) | (above >> 63), cd = (centre >> 1) | (below << 63);
    const Word ru = (right << 1) | (aboveRight >> 63), rd = (right >> 1) | (belowRight << 63);
    // Full and half adders: the eight neighbours' count as bits of weight 1, 2 and 4 or more.
    const Word x = lu ^ left, sl = x ^ ld, cl = (lu & left) | (ld & x);
    const Word z = ru ^ right, sr = z ^ rd, cr = (ru & right) | (rd & z);
    const Word sc = cu ^ cd, cc = cu & cd;
    const Word t = sl ^ sc, s1 = t ^ sr, k1 = (sl & sc) | (sr & t);
    const Word w = cl ^ cc, s2 = w ^ cr, k2 = (cl & cc) | (cr & w);
    // Count 3, or count 2 and alive: (count | alive) == 3.
    next = ~k2 & (s2 ^ k1) & (s1 | centre);
}

// The same on one word of 64 cells, as a value.
inline std::uint64_t NextCells(std::uint64_t aboveLeft, std::uint64_t above,
    std::uint64_t aboveRight, std::uint64_t left, std::uint64_t centre, std::uint64_t right,
    std::uint64_t belowLeft, std::uint64_t below, std::uint64_t belowRight)
{
    std::uint64_t next;
    ApplyRule(next, aboveLeft, above, aboveRight, left, centre, right, belowLeft, below,
        belowRight);
    return next;
}

// NextCells for the word at m, from the words around it in the plane.
inline std::uint64_t LifeWord(const std::uint64_t *m, std::size_t pitch)
{
    const std::uint64_t *up = m - pitch, *down = m + pitch;
    return NextCells(up[-1], up[0], up[1], m[-1], m[0], m[1], down[-1], down[0], down[1]);
}

} // namespace MdlGame::StepKernel
