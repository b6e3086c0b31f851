#include "StepKernel.h"

#if defined(__x86_64__)

#include <cstring>

// Compiled for any x86-64: only these functions use AVX2, and they run only where the
// processor reports it.
#define JDLV_TARGET __attribute__((target("avx2,popcnt")))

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
    const Words4 l = Load(m - 1), c = Load(m), r = Load(m + 1);
    const Words4 lu = (l << 1) | (Load(up - 1) >> 63), ld = (l >> 1) | (Load(down - 1) << 63);
    const Words4 cu = (c << 1) | (Load(up) >> 63), cd = (c >> 1) | (Load(down) << 63);
    const Words4 ru = (r << 1) | (Load(up + 1) >> 63), rd = (r >> 1) | (Load(down + 1) << 63);
    const Words4 x = lu ^ l, sl = x ^ ld, cl = (lu & l) | (ld & x);
    const Words4 z = ru ^ r, sr = z ^ rd, cr = (ru & r) | (rd & z);
    const Words4 sc = cu ^ cd, cc = cu & cd;
    const Words4 t = sl ^ sc, s1 = t ^ sr, k1 = (sl & sc) | (sr & t);
    const Words4 w = cl ^ cc, s2 = w ^ cr, k2 = (cl & cc) | (cr & w);
    return ~k2 & (s2 ^ k1) & (s1 | c);
}

} // namespace

template <bool WithSums>
JDLV_TARGET inline __attribute__((always_inline)) std::uint8_t TileAvx2With(const std::uint64_t *src,
    std::uint64_t *dst, std::size_t pitch, int columns, std::uint64_t rowMask, int &population,
    std::uint64_t &folded)
{
    const Words4 mask = { rowMask, rowMask, rowMask, rowMask };
    Words4 diff = { 0, 0, 0, 0 }, first = { 0, 0, 0, 0 }, last = { 0, 0, 0, 0 };
    Words4 sum = { 0, 0, 0, 0 }, weighted = { 0, 0, 0, 0 };
    std::uint64_t weightedCount = 0;
    int count = 0;
    int i = 0;
    for (; i + 4 <= columns; i += 4) {
        const Words4 v = Life4(src + i, pitch) & mask;
        const Words4 change = v ^ Load(dst + i);
        diff |= change;
        if (i == 0)
            first = change;
        last = change;
        std::memcpy(dst + i, &v, sizeof v);
        count += __builtin_popcountll(v[0]) + __builtin_popcountll(v[1])
            + __builtin_popcountll(v[2]) + __builtin_popcountll(v[3]);
        if constexpr (WithSums) {
            sum += v;
            weighted += sum;
            weightedCount += std::uint64_t(count);
        }
    }
    std::uint64_t rest = 0;
    Words4 tail = { 0, 0, 0, 0 };
    for (int lane = 0; i < columns; ++i, ++lane) {
        const std::uint64_t word = LifeWord(src + i, pitch) & rowMask;
        rest |= word ^ dst[i];
        dst[i] = word;
        count += __builtin_popcountll(word);
        tail[lane] = word;
    }
    // The groups past the last column hold zero words: the sums stay, the weighted sums grow
    // by them once a group.
    if constexpr (WithSums) {
        if (i % 4 != 0) {
            sum += tail;
            weighted += sum;
            weightedCount += std::uint64_t(count);
        }
        TileSums sums;
        const std::uint64_t left = std::uint64_t(16 - (columns + 3) / 4);
        for (int lane = 0; lane < 4; ++lane) {
            sums.sum[lane] = sum[lane];
            sums.weighted[lane] = weighted[lane] + left * sum[lane];
        }
        sums.weightedCount = weightedCount + left * std::uint64_t(count);
        folded = FoldSums(sums);
    }
    population = count;
    const std::uint64_t all = diff[0] | diff[1] | diff[2] | diff[3] | rest;
    // A tile narrower than 4 columns has no whole group: its first column is then taken as
    // changed with any cell, as its last one is whenever the tile is narrower than 64.
    return ChangedParts(all, columns >= 4 ? first[0] : all, columns == 64 ? last[3] : all);
}

JDLV_TARGET std::uint8_t TileAvx2(const std::uint64_t *src, std::uint64_t *dst, std::size_t pitch,
    int columns, std::uint64_t rowMask, int &population, std::uint64_t &folded)
{
    return TileAvx2With<true>(src, dst, pitch, columns, rowMask, population, folded);
}

JDLV_TARGET std::uint8_t TileAvx2NoSums(const std::uint64_t *src, std::uint64_t *dst, std::size_t pitch,
    int columns, std::uint64_t rowMask, int &population, std::uint64_t &folded)
{
    return TileAvx2With<false>(src, dst, pitch, columns, rowMask, population, folded);
}

} // namespace MdlGame::StepKernel

#endif
