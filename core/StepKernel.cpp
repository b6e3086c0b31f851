/*
 * Picks the kernel that rewrites one tile and supplies the portable scalar one. A kind counts as
 * available only if the processor reports all the instructions it needs, and the best such kind
 * becomes the active one during static initialisation. Force and ChooseBest replace that choice
 * later. Tile turns a kind into function pointers, so a caller asks Active first and then passes
 * the result to Tile.
 */
#include "StepKernel.h"

#include <algorithm>
#include <bit>
#if defined(__x86_64__)
#include <cpuid.h>
#endif
#include <stdexcept>
#include <string>

namespace MdlGame::StepKernel {

#if defined(__x86_64__)
TileFunctions Avx2Tiles(bool chained, bool withHash);
#endif

namespace {

template <bool WithHash>
std::uint8_t TileScalarWith(const std::uint64_t *src, std::uint64_t *dst, std::size_t pitch,
    int columns, std::uint64_t rowMask, std::uint32_t groups, int &population,
    std::uint64_t &hash, GroupChanges &changes, std::size_t tile)
{
    // Bits beyond the tile's own groups are ignored: with 10 columns GroupsIn gives 7, so a
    // request of 0xFFFF counts as whole.
    const bool whole = (groups & GroupsIn(columns)) == GroupsIn(columns);
    std::uint64_t diff = 0, first = 0, last = 0;
    // A whole pass counts from zero; a partial one adjusts dst's old count, so 10 cells with one
    // word going from 3 to 5 give 12.
    int count = whole ? 0 : population;
    GroupChanges noted;
    for (int group = 0; 4 * group < columns; ++group) {
        if (!whole && ((groups >> group) & 1) == 0)
            continue;
        std::uint64_t groupChange = 0;
        for (int i = 4 * group; i < std::min(columns, 4 * group + 4); ++i) {
            const std::uint64_t word = LifeWord(src + i, pitch) & rowMask;
            // Taken before dst[i] is overwritten, as is the old word's count below.
            const std::uint64_t change = word ^ dst[i];
            groupChange |= change;
            if (i == 0)
                first = change;
            if (i == columns - 1)
                last = change;
            count += std::popcount(word) - (whole ? 0 : std::popcount(dst[i]));
            dst[i] = word;
        }
        NoteGroup(noted, group, groupChange);
        diff |= groupChange;
    }
    if constexpr (WithHash) {
        // The hash covers the skipped groups too, which dst still holds. With no change it is left
        // unset, and the return value of 0 tells the caller not to read it.
        if (diff != 0)
            hash = TileHash(dst, columns, tile, count);
    } else {
        (void)tile;
    }
    population = count;
    changes = noted;
    return ChangedParts(diff, first, last);
}

Kind Best()
{
    return Available(Kind::Avx2Aes) ? Kind::Avx2Aes : Available(Kind::Avx2) ? Kind::Avx2 : Kind::Scalar;
}

// Before this initialiser runs, the zero value reads as Scalar, which runs anywhere.
Kind active = Best();

} // namespace

#if defined(__x86_64__)
// Asked of the processor itself: not every compiler's __builtin_cpu_supports knows "vaes".
static bool HasVaes()
{
    // Leaf 7, subleaf 0 reports VAES in bit 9 of ecx; the call returns 0 where that leaf does not
    // exist.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 9)) != 0;
}
#endif

const char *Name(Kind kind)
{
    return kind == Kind::Avx2Aes ? "avx2+aes" : kind == Kind::Avx2 ? "avx2" : "scalar";
}

bool Available(Kind kind)
{
#if defined(__x86_64__)
    // The choice of kernel is made while static objects are constructed, possibly before the
    // runtime's own detection has run.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (kind == Kind::Avx2)
        return avx2;
    if (kind == Kind::Avx2Aes)
        return avx2 && __builtin_cpu_supports("aes") && HasVaes();
#endif
    return kind == Kind::Scalar;
}

std::vector<Kind> AvailableKinds()
{
    std::vector<Kind> kinds;
    for (Kind kind : { Kind::Scalar, Kind::Avx2, Kind::Avx2Aes })
        if (Available(kind))
            kinds.push_back(kind);
    return kinds;
}

Kind Active()
{
    return active;
}

void Force(Kind kind)
{
    // Checked before the assignment, so a refused kind leaves the active one in place.
    if (!Available(kind))
        throw std::invalid_argument(std::string("step kernel not available: ") + Name(kind));
    active = kind;
}

void ChooseBest()
{
    active = Best();
}

TileFunctions Tile(Kind kind, bool withHash)
{
#if defined(__x86_64__)
    if (kind == Kind::Avx2Aes || kind == Kind::Avx2)
        return Avx2Tiles(kind == Kind::Avx2Aes, withHash);
#endif
    (void)kind;
    // One loop for all: the scalar kernel runs only where nothing faster can.
    const TileFunction scalar = withHash ? TileScalarWith<true> : TileScalarWith<false>;
    return { scalar, scalar, scalar };
}

} // namespace MdlGame::StepKernel
