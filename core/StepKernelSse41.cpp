#include "StepKernelColumns.h"

#if defined(__x86_64__)

#include <immintrin.h>

// Compiled for any x86-64: only these functions use SSE4.1, and they run only where the
// processor reports it.
#define JDLV_TARGET __attribute__((target("sse4.1")))

namespace MdlGame::StepKernel {

namespace {

JDLV_TARGET inline __m128i Load(const void *p)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
}

// Bit 31 of a cell read as one 32-bit word is the sign of Current.
JDLV_TARGET inline __m128i AliveWords(const Cell *cells)
{
    return _mm_srli_epi32(Load(cells), 31);
}

JDLV_TARGET void ToBytes(const Cell *column, int rows, std::uint8_t *bytes)
{
    for (int y = 0; y < rows; y += 16) {
        const __m128i low = _mm_packs_epi32(AliveWords(column + y), AliveWords(column + y + 4));
        const __m128i high
            = _mm_packs_epi32(AliveWords(column + y + 8), AliveWords(column + y + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes + y), _mm_packus_epi16(low, high));
    }
}

JDLV_TARGET std::int64_t Compute(const std::uint8_t *left, const std::uint8_t *own,
    const std::uint8_t *right, int rows, Cell *column)
{
    const __m128i three = _mm_set1_epi8(3);
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    __m128i live = zero;
    for (int y = 0; y < rows; y += 16) {
        __m128i sum = _mm_add_epi8(Load(left + y - 1), Load(left + y));
        sum = _mm_add_epi8(sum, Load(left + y + 1));
        sum = _mm_add_epi8(sum, Load(own + y - 1));
        sum = _mm_add_epi8(sum, Load(own + y + 1));
        sum = _mm_add_epi8(sum, Load(right + y - 1));
        sum = _mm_add_epi8(sum, Load(right + y));
        sum = _mm_add_epi8(sum, Load(right + y + 1));
        // All bits set where the cell lives: as a sign-extended word, both flags True.
        const __m128i alive = _mm_cmpeq_epi8(_mm_or_si128(sum, Load(own + y)), three);
        live = _mm_add_epi64(live, _mm_sad_epu8(_mm_and_si128(alive, one), zero));
        __m128i *out = reinterpret_cast<__m128i *>(column + y);
        _mm_storeu_si128(out, _mm_cvtepi8_epi32(alive));
        _mm_storeu_si128(out + 1, _mm_cvtepi8_epi32(_mm_srli_si128(alive, 4)));
        _mm_storeu_si128(out + 2, _mm_cvtepi8_epi32(_mm_srli_si128(alive, 8)));
        _mm_storeu_si128(out + 3, _mm_cvtepi8_epi32(_mm_srli_si128(alive, 12)));
    }
    return _mm_cvtsi128_si64(live) + _mm_extract_epi64(live, 1);
}

} // namespace

const ColumnOps Sse41Ops { 16, ToBytes, Compute };

} // namespace MdlGame::StepKernel

#endif
