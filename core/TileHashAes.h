#pragma once

// The tile hash's merge and fold with the processor's AES instructions, shared by the AVX2
// kernel and TileHash.cpp; callers must have made sure the processor has them.

#include "TileHash.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace MdlGame::TileHashing {

__attribute__((target("aes"))) inline __m128i ToVector(Block b)
{
    return _mm_set_epi64x(std::int64_t(b.high), std::int64_t(b.low));
}

// The tile's hash from both chains after their last group; only for a tile with live cells.
__attribute__((target("aes"))) inline std::uint64_t FoldChains(__m128i first, __m128i second, Block tileKey)
{
    const __m128i merged = _mm_aesenclast_si128(_mm_aesenc_si128(first, ToVector(FoldKeys[0])), second);
    const __m128i mixed = _mm_aesenc_si128(_mm_aesenc_si128(merged, ToVector(tileKey)), ToVector(FoldKeys[2]));
    return (std::uint64_t(_mm_cvtsi128_si64(mixed)) ^ std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(mixed, mixed)))) | 1;
}

} // namespace MdlGame::TileHashing

#endif
