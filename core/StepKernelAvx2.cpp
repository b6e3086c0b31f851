#include "StepKernel.h"
#include "TileHashAes.h"

#if defined(__x86_64__)

#include <bit>
#include <cstring>
#include <immintrin.h>

// Compiled for any x86-64: only these functions use AVX2, and they run only where the
// processor reports it. All may hold AES instructions, so that they share one body, but only
// the chained kernel has them, and it runs only where the processor has VAES.
#define JDLV_TARGET __attribute__((target("avx2,popcnt,aes,vaes")))

namespace MdlGame::StepKernel {

namespace {

// Four adjacent columns' words: 256 cells per register.
typedef std::uint64_t Words4 __attribute__((vector_size(32)));

JDLV_TARGET inline Words4 Load(const std::uint64_t *p)
{
    Words4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

JDLV_TARGET inline Words4 Life4(const std::uint64_t *m, std::size_t pitch)
{
    const std::uint64_t *up = m - pitch, *down = m + pitch;
    Words4 next;
    ApplyRule(next, Load(up - 1), Load(up), Load(up + 1), Load(m - 1), Load(m), Load(m + 1),
        Load(down - 1), Load(down), Load(down + 1));
    return next;
}

} // namespace

// How the kernel makes the tile's hash: not at all (for measuring), from its words once they
// are written, or as it writes them, one AES round on both chains per four columns.
enum class Hashing { None, After, Chained };

// AES rounds on both 128-bit halves; only called where the processor has VAES.
#define JDLV_ROUNDS(state, key) ((Words4)_mm256_aesenc_epi128((__m256i)(state), (__m256i)(key)))

// The chains' first states, as one register holds them.
alignas(32) constexpr std::uint64_t SeedWords[4] = { TileHashing::Seed[0].low, TileHashing::Seed[0].high,
    TileHashing::Seed[1].low, TileHashing::Seed[1].high };

// The tile's hash from both chains after its last group (0 for an empty tile).
JDLV_TARGET inline std::uint64_t ChainedHash(Words4 chains, std::size_t tile, int population)
{
    return population == 0 ? 0
                           : TileHashing::FoldChains(_mm256_castsi256_si128((__m256i)chains),
                               _mm256_extracti128_si256((__m256i)chains, 1),
                               TileHashing::TileKey(tile, population));
}

JDLV_TARGET inline int Count4(Words4 v)
{
    return __builtin_popcountll(v[0]) + __builtin_popcountll(v[1]) + __builtin_popcountll(v[2])
        + __builtin_popcountll(v[3]);
}

// Every group of the tile. Which groups changed is noted only where Exact: elsewhere the tile
// holds many live cells, and each changed cell counts as changing its whole row of groups.
template <Hashing How, bool Exact>
JDLV_TARGET std::uint8_t WholeTile(const std::uint64_t *src, std::uint64_t *dst, std::size_t pitch,
    int columns, std::uint64_t rowMask, std::uint32_t, int &population, std::uint64_t &hash,
    GroupChanges &changes, [[maybe_unused]] std::size_t tile)
{
    const Words4 mask = { rowMask, rowMask, rowMask, rowMask };
    Words4 diff = { 0, 0, 0, 0 }, first = { 0, 0, 0, 0 }, last = { 0, 0, 0, 0 };
    [[maybe_unused]] Words4 chains = Load(SeedWords);
    // Per group, which of its four words came out as they were: two instructions, where a
    // test of each group would take many more in a loop that is short of them already.
    [[maybe_unused]] alignas(16) std::uint8_t unchanged[16] = {};
    int count = 0;
    const int whole = columns / 4;
    for (int group = 0; group < whole; ++group) {
        const int i = 4 * group;
        const Words4 v = Life4(src + i, pitch) & mask;
        const Words4 change = v ^ Load(dst + i);
        diff |= change;
        if constexpr (Exact)
            unchanged[group] = std::uint8_t(_mm256_movemask_pd(
                _mm256_castsi256_pd(_mm256_cmpeq_epi64(__m256i(change), _mm256_setzero_si256()))));
        if (group == 0)
            first = change;
        last = change;
        std::memcpy(dst + i, &v, sizeof v);
        count += Count4(v);
        if constexpr (How == Hashing::Chained)
            chains = JDLV_ROUNDS(chains, v);
    }
    std::uint64_t rest = 0;
    for (int i = 4 * whole; i < columns; ++i) {
        const std::uint64_t word = LifeWord(src + i, pitch) & rowMask;
        rest |= word ^ dst[i];
        dst[i] = word;
        count += __builtin_popcountll(word);
    }
    if constexpr (How == Hashing::Chained) {
        // The last columns, when they fill no whole group, and the zero words after them.
        if (columns % 4 != 0)
            chains = JDLV_ROUNDS(chains, Load(dst + columns / 4 * 4));
        hash = ChainedHash(chains, tile, count);
    } else if constexpr (How == Hashing::After) {
        hash = TileHash(dst, columns, tile, count);
    }
    population = count;
    const std::uint64_t all = diff[0] | diff[1] | diff[2] | diff[3] | rest;
    std::uint32_t any = GroupsIn(columns);
    if constexpr (Exact) {
        const auto same = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_load_si128(reinterpret_cast<const __m128i *>(unchanged)), _mm_set1_epi8(15))));
        any = ~same & ((std::uint32_t(1) << whole) - 1);
        if (rest != 0)
            any |= std::uint32_t(1) << whole;
    }
    // Which rows of the groups changed is not told apart here: a change counts as one at both
    // ends of its group. Whole tiles are recomputed where much changes, and their neighbours
    // then mostly are too.
    changes = { std::uint16_t(any), std::uint16_t(any), std::uint16_t(any) };
    // A tile narrower than 4 columns has no whole group: its first column is then taken as
    // changed with any cell, as its last one is whenever the tile is narrower than 64.
    return ChangedParts(all, columns >= 4 ? first[0] : all, columns == 64 ? last[3] : all);
}

// Only the asked groups; a word that comes out as it was is not written again.
template <Hashing How>
JDLV_TARGET std::uint8_t SomeGroups(const std::uint64_t *src, std::uint64_t *dst, std::size_t pitch,
    int columns, std::uint64_t rowMask, std::uint32_t groups, int &population,
    std::uint64_t &hash, GroupChanges &changes, [[maybe_unused]] std::size_t tile)
{
    groups &= GroupsIn(columns);
    const Words4 mask = { rowMask, rowMask, rowMask, rowMask };
    std::uint64_t all = 0, first = 0, last = 0;
    GroupChanges noted;
    int count = population;
    for (; groups != 0; groups &= groups - 1) {
        const int group = std::countr_zero(groups), i = 4 * group;
        std::uint64_t change = 0;
        if (i + 4 <= columns) {
            const Words4 v = Life4(src + i, pitch) & mask, old = Load(dst + i);
            const Words4 changed = v ^ old;
            change = changed[0] | changed[1] | changed[2] | changed[3];
            if (change == 0)
                continue;
            std::memcpy(dst + i, &v, sizeof v);
            count += Count4(v) - Count4(old);
            if (i == 0)
                first = changed[0];
            if (i == 60)
                last = changed[3];
        } else {
            for (int k = i; k < columns; ++k) {
                const std::uint64_t word = LifeWord(src + k, pitch) & rowMask;
                change |= word ^ dst[k];
                count += __builtin_popcountll(word) - __builtin_popcountll(dst[k]);
                dst[k] = word;
            }
        }
        NoteGroup(noted, group, change);
        all |= change;
    }
    population = count;
    changes = noted;
    // The whole tile is hashed again, as the tile's hash is made of all its words: chained,
    // here, both chains a round each per group, words past `columns` being 0 in the planes.
    if constexpr (How == Hashing::Chained) {
        if (all != 0) {
            Words4 chains = Load(SeedWords);
            for (int i = 0; i < columns; i += 4)
                chains = JDLV_ROUNDS(chains, Load(dst + i));
            hash = ChainedHash(chains, tile, count);
        }
    } else if constexpr (How == Hashing::After) {
        if (all != 0)
            hash = TileHash(dst, columns, tile, count);
    }
    return ChangedParts(all, columns >= 4 ? first : all, columns == 64 ? last : all);
}

template <Hashing How>
constexpr TileFunctions Functions()
{
    return { WholeTile<How, false>, WholeTile<How, true>, SomeGroups<How> };
}

TileFunctions Avx2Tiles(bool chained, bool withHash)
{
    if (!withHash)
        return Functions<Hashing::None>();
    return chained ? Functions<Hashing::Chained>() : Functions<Hashing::After>();
}

} // namespace MdlGame::StepKernel

#endif
