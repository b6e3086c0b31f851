#pragma once

#include <cstdint>

namespace MdlGame {

// Bit j of word i becomes bit i of word j: a 64 x 64 block of bits between columns and rows.
inline void Transpose64(std::uint64_t *a)
{
    std::uint64_t m = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, m ^= m << j)
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
}

} // namespace MdlGame
