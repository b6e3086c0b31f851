/*
 * Hashes one tile of terrain bits with two chains of AES rounds, then folds them into 64 bits. The
 * same calculation exists twice: in plain code built on Round and a computed S-box, and with the
 * processor's AES instructions. TileHash picks one at run time through HardwareRounds, so both
 * must agree bit for bit, and a change to the order of rounds or keys in one has to be made in the
 * other. On builds for processors other than x86-64 the hardware functions forward to the plain
 * ones.
 */
#include "TileHash.h"
#include "TileHashAes.h"

#include <array>

namespace MdlGame {

namespace TileHashing {

namespace {

// Doubling in GF(2^8): a bit shifted out at the top is made up for by xor with 0x1b, so 0x40 gives
// 0x80 and 0x80 gives 0x1b.
constexpr std::uint8_t Times2(std::uint8_t a)
{
    return std::uint8_t((a << 1) ^ ((a & 0x80) != 0 ? 0x1b : 0));
}

// Xors together the doublings of a picked by the bits of b: for b = 3 that is a ^ Times2(a).
constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Times2(a))
        if ((b & 1) != 0)
            product ^= a;
    return product;
}

// AES's S-box: the inverse in GF(2^8) (0 for 0), then its affine map.
constexpr std::array<std::uint8_t, 256> MakeSBox()
{
    std::array<std::uint8_t, 256> box {};
    for (int a = 0; a < 256; ++a) {
        std::uint8_t inverse = 0; // a^254
        if (a != 0) {
            std::uint8_t power = std::uint8_t(a);
            inverse = 1;
            // Square and multiply. A nonzero a has a^255 = 1 in this field, so a^254 is its
            // inverse.
            for (int e = 254; e != 0; e >>= 1, power = Multiply(power, power))
                if ((e & 1) != 0)
                    inverse = Multiply(inverse, power);
        }
        std::uint8_t s = inverse;
        // Xors in the inverse turned left by 1 to 4 bits. For a = 1 the inverse is 1, s becomes
        // 0x1f, and the box holds 0x1f ^ 0x63 = 0x7c.
        for (int turn = 1; turn <= 4; ++turn)
            s ^= std::uint8_t((inverse << turn) | (inverse >> (8 - turn)));
        box[std::size_t(a)] = std::uint8_t(s ^ 0x63);
    }
    return box;
}

constexpr std::array<std::uint8_t, 256> SBox = MakeSBox();

#if defined(__x86_64__)
// Lets single functions use AES instructions without the whole file requiring them; the hashing
// ones may run only where HardwareRounds() is true.
#define JDLV_AES __attribute__((target("aes")))

JDLV_AES inline Block FromVector(__m128i v)
{
    return { std::uint64_t(_mm_cvtsi128_si64(v)), std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))) };
}

bool Detect()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
}
#endif

// AESENC without (mix false) or with its MixColumns.
Block Round(Block state, Block key, bool mix)
{
    // Byte r + 4c of the 16 (low word first, little-endian) is row r of column c.
    std::uint8_t in[16], out[16];
    for (int i = 0; i < 8; ++i) {
        in[i] = std::uint8_t(state.low >> (8 * i));
        in[8 + i] = std::uint8_t(state.high >> (8 * i));
    }
    for (int c = 0; c < 4; ++c) {
        // Substitution and shift can share one lookup because SubBytes treats a byte alike
        // wherever it stands.
        std::uint8_t a[4];
        for (int r = 0; r < 4; ++r) // ShiftRows: row r turned left by r columns
            a[r] = SBox[in[r + 4 * ((c + r) % 4)]];
        for (int r = 0; r < 4; ++r) // MixColumns: 2, 3, 1, 1 turned down by r
            out[r + 4 * c] = mix ? std::uint8_t(Times2(a[r]) ^ Multiply(a[(r + 1) % 4], 3)
                                       ^ a[(r + 2) % 4] ^ a[(r + 3) % 4])
                                 : a[r];
    }
    Block result { 0, 0 };
    for (int i = 0; i < 8; ++i) {
        result.low |= std::uint64_t(out[i]) << (8 * i);
        result.high |= std::uint64_t(out[8 + i]) << (8 * i);
    }
    return { result.low ^ key.low, result.high ^ key.high };
}

// The words of group g, in two keys; those past `columns` 0.
void GroupKeys(const std::uint64_t *words, int columns, int group, Block &first, Block &second)
{
    // With 6 columns, group 1 gives words 4 and 5 in first and zeros in second, without reading
    // past the array.
    std::uint64_t w[4];
    for (int lane = 0; lane < 4; ++lane)
        w[lane] = 4 * group + lane < columns ? words[4 * group + lane] : 0;
    first = { w[0], w[1] };
    second = { w[2], w[3] };
}

} // namespace

Block PortableRound(Block state, Block key)
{
    return Round(state, key, true);
}

Block PortableLastRound(Block state, Block key)
{
    return Round(state, key, false);
}

std::uint64_t PortableTileHash(const std::uint64_t *words, int columns, std::size_t tile, int population)
{
    // Must return before the final | 1, which keeps the hash of a tile with live cells from being
    // 0.
    if (population == 0)
        return 0;
    Block first = Seed[0], second = Seed[1];
    for (int group = 0; 4 * group < columns; ++group) {
        Block a, b;
        GroupKeys(words, columns, group, a, b);
        first = PortableRound(first, a);
        second = PortableRound(second, b);
    }
    // The second chain enters as the key of the last round, so the two chains are not
    // interchangeable.
    const Block merged = PortableLastRound(PortableRound(first, FoldKeys[0]), second);
    const Block mixed = PortableRound(PortableRound(merged, TileKey(tile, population)), FoldKeys[2]);
    return (mixed.low ^ mixed.high) | 1;
}

#if defined(__x86_64__)
bool HardwareRounds()
{
    static const bool has = Detect();
    return has;
}

JDLV_AES Block HardwareRound(Block state, Block key)
{
    return FromVector(_mm_aesenc_si128(ToVector(state), ToVector(key)));
}

JDLV_AES Block HardwareLastRound(Block state, Block key)
{
    return FromVector(_mm_aesenclast_si128(ToVector(state), ToVector(key)));
}

JDLV_AES std::uint64_t HardwareTileHash(const std::uint64_t *words, int columns, std::size_t tile, int population)
{
    if (population == 0)
        return 0;
    __m128i first = ToVector(Seed[0]), second = ToVector(Seed[1]);
    int group = 0;
    // Whole groups are loaded straight from the array, with no 16-byte alignment needed. A partial
    // last group goes through GroupKeys, since loading it whole would read past `columns`: with 6
    // columns the loop does group 0 and the block below does group 1.
    for (; 4 * group + 4 <= columns; ++group) {
        first = _mm_aesenc_si128(first, _mm_loadu_si128(reinterpret_cast<const __m128i *>(words + 4 * group)));
        second = _mm_aesenc_si128(second, _mm_loadu_si128(reinterpret_cast<const __m128i *>(words + 4 * group + 2)));
    }
    if (4 * group < columns) {
        Block a, b;
        GroupKeys(words, columns, group, a, b);
        first = _mm_aesenc_si128(first, ToVector(a));
        second = _mm_aesenc_si128(second, ToVector(b));
    }
    return FoldChains(first, second, TileKey(tile, population));
}
#else
bool HardwareRounds()
{
    return false;
}

Block HardwareRound(Block state, Block key)
{
    return PortableRound(state, key);
}

Block HardwareLastRound(Block state, Block key)
{
    return PortableLastRound(state, key);
}

std::uint64_t HardwareTileHash(const std::uint64_t *words, int columns, std::size_t tile, int population)
{
    return PortableTileHash(words, columns, tile, population);
}
#endif

} // namespace TileHashing

std::uint64_t TileHash(const std::uint64_t *words, int columns, std::size_t tile, int population)
{
    return TileHashing::HardwareRounds() ? TileHashing::HardwareTileHash(words, columns, tile, population)
                                         : TileHashing::PortableTileHash(words, columns, tile, population);
}

} // namespace MdlGame
