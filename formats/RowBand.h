#pragma once

// The terrain's bits run down its columns, the file formats go row after row: rows are moved a
// word-row (64 rows) at a time, turned into rows of bits by the terrain itself, and handed out
// here as one byte (0 or 1) per cell for the text formats.

#include "Terrain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Codec {

// Eight cells, one byte each (0 or 1, cell i at byte i), as the bits of a byte, cell i in bit i.
inline std::uint8_t PackEight(const std::uint8_t *cells)
{
    std::uint64_t eight;
    std::memcpy(&eight, cells, sizeof eight);
    return std::uint8_t((eight * 0x0102040810204080ull) >> 56);
}

// The reverse of PackEight for each of the 256 bytes.
inline const std::array<std::uint64_t, 256> &UnpackedBytes()
{
    static const std::array<std::uint64_t, 256> table = [] {
        std::array<std::uint64_t, 256> t {};
        for (unsigned b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                t[b] |= std::uint64_t((b >> i) & 1) << (8 * i);
        return t;
    }();
    return table;
}

// Cells 0 .. count - 1 of a row of bits (bit x % 64 of word x / 64) as bytes.
inline void BitsToBytes(const std::uint64_t *bits, int count, std::uint8_t *bytes)
{
    const auto &table = UnpackedBytes();
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const std::uint64_t eight = table[(bits[x >> 6] >> (x & 63)) & 0xFF];
        std::memcpy(bytes + x, &eight, sizeof eight);
    }
    for (; x < count; ++x)
        bytes[x] = std::uint8_t((bits[x >> 6] >> (x & 63)) & 1);
}

// Bytes 0 .. count - 1 (each 0 or 1) as a row of bits; the words must have room for count bits.
inline void BytesToBits(const std::uint8_t *bytes, int count, std::uint64_t *bits)
{
    std::fill(bits, bits + (count + 63) / 64, std::uint64_t(0));
    int x = 0;
    for (; x + 8 <= count; x += 8)
        bits[x >> 6] |= std::uint64_t(PackEight(bytes + x)) << (x & 63);
    for (; x < count; ++x)
        bits[x >> 6] |= std::uint64_t(bytes[x] & 1) << (x & 63);
}

// Cell 8k + i in bit 7 - i of byte k instead of bit i (the order of pictures and save files).
inline std::uint64_t MirrorBytes(std::uint64_t x)
{
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// A row of bits as `bytes` bytes in that order (bytes at most 8 words' worth).
inline void MirroredBytesOut(const std::uint64_t *bits, std::size_t bytes, std::uint8_t *out)
{
    for (std::size_t k = 0; k < bytes; k += 8) {
        const std::uint64_t word = MirrorBytes(bits[k / 8]);
        std::memcpy(out + k, &word, std::min<std::size_t>(8, bytes - k));
    }
}

// The reverse of MirroredBytesOut; the words get (bytes + 7) / 8 words, zero past the bytes.
inline void MirroredBytesIn(const std::uint8_t *in, std::size_t bytes, std::uint64_t *bits)
{
    for (std::size_t k = 0; k < bytes; k += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, in + k, std::min<std::size_t>(8, bytes - k));
        bits[k / 8] = MirrorBytes(word);
    }
}

// One word-row's rows of bits, the terrain's RowWords() words each.
class WordRowBand
{
public:
    explicit WordRowBand(const MdlGame::TerrainArray &terrain)
        : stride_(std::size_t(terrain.RowWords()))
        , bits_(stride_ * 64)
    { }
    std::uint64_t *Row(int r) { return bits_.data() + std::size_t(r) * stride_; }
    std::uint64_t *Data() { return bits_.data(); }
    std::size_t Stride() const { return stride_; }

private:
    std::size_t stride_;
    std::vector<std::uint64_t> bits_;
};

// Rows in increasing order, each valid until the next call.
class RowBandReader
{
public:
    explicit RowBandReader(const MdlGame::TerrainArray &terrain)
        : terrain_(terrain)
        , band_(terrain)
        , row_(std::size_t(terrain.DimX()) + 8)
    { }

    const std::uint8_t *Row(int y)
    {
        if (y / 64 != wordRow_) {
            wordRow_ = y / 64;
            terrain_.ReadRows(wordRow_, band_.Data(), band_.Stride());
        }
        BitsToBytes(band_.Row(y % 64), terrain_.DimX(), row_.data());
        return row_.data();
    }

private:
    const MdlGame::TerrainArray &terrain_;
    WordRowBand band_;
    std::vector<std::uint8_t> row_;
    int wordRow_ = -1;
};

} // namespace Codec
