#include "StepKernelColumns.h"

#if defined(__x86_64__)

#include <immintrin.h>

// Compiled for any x86-64: only these functions use AVX2, and they run only where the
// processor reports it.
#define JDLV_TARGET __attribute__((target("avx2")))

namespace MdlGame::StepKernel {

namespace {

JDLV_TARGET inline __m256i Load(const void *p)
{
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}

// Bit 31 of a cell read as one 32-bit word is the sign of Current.
JDLV_TARGET inline __m256i AliveWords(const Cell *cells)
{
    return _mm256_srli_epi32(Load(cells), 31);
}

JDLV_TARGET void ToBytes(const Cell *column, int rows, std::uint8_t *bytes)
{
    // The packs work within each 128-bit half; the permutation puts the rows back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int y = 0; y < rows; y += 32) {
        const __m256i low = _mm256_packs_epi32(AliveWords(column + y), AliveWords(column + y + 8));
        const __m256i high
            = _mm256_packs_epi32(AliveWords(column + y + 16), AliveWords(column + y + 24));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes + y), packed);
    }
}

JDLV_TARGET std::int64_t Compute(const std::uint8_t *left, const std::uint8_t *own,
    const std::uint8_t *right, int rows, Cell *column)
{
    const __m256i three = _mm256_set1_epi8(3);
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i zero = _mm256_setzero_si256();
    __m256i live = zero;
    for (int y = 0; y < rows; y += 32) {
        __m256i sum = _mm256_add_epi8(Load(left + y - 1), Load(left + y));
        sum = _mm256_add_epi8(sum, Load(left + y + 1));
        sum = _mm256_add_epi8(sum, Load(own + y - 1));
        sum = _mm256_add_epi8(sum, Load(own + y + 1));
        sum = _mm256_add_epi8(sum, Load(right + y - 1));
        sum = _mm256_add_epi8(sum, Load(right + y));
        sum = _mm256_add_epi8(sum, Load(right + y + 1));
        // All bits set where the cell lives: as a sign-extended word, both flags True.
        const __m256i alive = _mm256_cmpeq_epi8(_mm256_or_si256(sum, Load(own + y)), three);
        live = _mm256_add_epi64(live, _mm256_sad_epu8(_mm256_and_si256(alive, one), zero));
        const __m128i low = _mm256_castsi256_si128(alive);
        const __m128i high = _mm256_extracti128_si256(alive, 1);
        __m256i *out = reinterpret_cast<__m256i *>(column + y);
        _mm256_storeu_si256(out, _mm256_cvtepi8_epi32(low));
        _mm256_storeu_si256(out + 1, _mm256_cvtepi8_epi32(_mm_srli_si128(low, 8)));
        _mm256_storeu_si256(out + 2, _mm256_cvtepi8_epi32(high));
        _mm256_storeu_si256(out + 3, _mm256_cvtepi8_epi32(_mm_srli_si128(high, 8)));
    }
    const __m128i sum
        = _mm_add_epi64(_mm256_castsi256_si128(live), _mm256_extracti128_si256(live, 1));
    return _mm_cvtsi128_si64(sum) + _mm_extract_epi64(sum, 1);
}

} // namespace

const ColumnOps Avx2Ops { 32, ToBytes, Compute };

} // namespace MdlGame::StepKernel

#endif
