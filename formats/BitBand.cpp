#include "BitBand.h"

#include "Cell.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Codec {

using MdlGame::Cell;

namespace {

constexpr int Words = BitBandRows / 64;

// Bits of one column's stretch, bit i of word q for cell 64q + i.
using ColumnBits = std::uint64_t[Words];

// Swaps bit 8i + j with bit 8j + i: byte i becomes the bits j of all eight bytes.
std::uint64_t Transpose8(std::uint64_t m)
{
    std::uint64_t t = (m ^ (m >> 7)) & 0x00AA00AA00AA00AAull;
    m ^= t ^ (t << 7);
    t = (m ^ (m >> 14)) & 0x0000CCCC0000CCCCull;
    m ^= t ^ (t << 14);
    t = (m ^ (m >> 28)) & 0x00000000F0F0F0F0ull;
    m ^= t ^ (t << 28);
    return m;
}

void ReadColumn(const Cell *cell, int count, ColumnBits &bits)
{
    std::uint8_t alive[BitBandRows + 8];
    for (int r = 0; r < count; ++r)
        alive[r] = cell[r].Current != MdlGame::False;
    std::fill_n(alive + count, 8, 0);
    for (int q = 0; q < Words; ++q) {
        std::uint64_t word = 0;
        for (int k = 0; k < 8 && 64 * q + 8 * k < count; ++k) {
            std::uint64_t eight;
            std::memcpy(&eight, alive + 64 * q + 8 * k, 8);
            word |= ((eight * 0x0102040810204080ull) >> 56) << (8 * k);
        }
        bits[q] = word;
    }
}

// The stretches of the next eight columns lie 8 x DimY cells further on, too far apart for the
// processor to foresee; asking for them early keeps several of them on their way at once.
void Prefetch(const MdlGame::TerrainArray &terrain, int x, int y0, int count)
{
#if defined(__GNUC__)
    const int end = std::min(x + 8, terrain.DimX());
    for (; x < end; ++x) {
        const char *first = reinterpret_cast<const char *>(terrain.Column(x) + y0);
        const char *last = reinterpret_cast<const char *>(terrain.Column(x) + y0 + count);
        for (const char *p = first; p < last; p += 64)
            __builtin_prefetch(p);
    }
#else
    (void)terrain, (void)x, (void)y0, (void)count;
#endif
}

// Eight cells for each byte of bits, bit i giving cell i.
struct EightCells
{
    Cell cells[8];
};
const std::array<EightCells, 256> &CellsOfByte()
{
    static const std::array<EightCells, 256> table = [] {
        std::array<EightCells, 256> t {};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                t[std::size_t(b)].cells[i]
                    = { MdlGame::False, (b >> i) & 1 ? MdlGame::True : MdlGame::False };
        return t;
    }();
    return table;
}

void WriteColumn(Cell *cell, int count, const ColumnBits &bits)
{
    const auto &table = CellsOfByte();
    int r = 0;
    for (; r + 8 <= count; r += 8)
        std::memcpy(cell + r, table[(bits[r >> 6] >> (r & 63)) & 0xFF].cells, sizeof(EightCells));
    for (; r < count; ++r)
        cell[r].Current = std::int16_t(-std::int16_t((bits[r >> 6] >> (r & 63)) & 1));
}

} // namespace

void PackRows(
    const MdlGame::TerrainArray &terrain, int y0, int count, std::uint8_t *rows, std::size_t stride)
{
    const int dimX = terrain.DimX();
    const int groups = int(BitRowBytes(dimX));
    const int blocks = (count + 7) / 8;
    for (int g = 0; g < groups; ++g) {
        Prefetch(terrain, 8 * g + 8, y0, count);
        ColumnBits columns[8] = {};
        const int width = std::min(8, dimX - 8 * g);
        for (int j = 0; j < width; ++j)
            ReadColumn(terrain.Column(8 * g + j) + y0, count, columns[j]);
        for (int b = 0; b < blocks; ++b) {
            // Column j's eight cells in byte 7 - j, so that after the transposition it is bit
            // 7 - j of each row's byte.
            std::uint64_t block = 0;
            for (int j = 0; j < 8; ++j)
                block |= ((columns[j][b / 8] >> (8 * (b % 8))) & 0xFF) << (8 * (7 - j));
            block = Transpose8(block);
            const int height = std::min(8, count - 8 * b);
            std::uint8_t *byte = rows + std::size_t(8 * b) * stride + std::size_t(g);
            for (int i = 0; i < height; ++i)
                byte[std::size_t(i) * stride] = std::uint8_t(block >> (8 * i));
        }
    }
}

void UnpackRows(
    MdlGame::TerrainArray &terrain, int y0, int count, const std::uint8_t *rows, std::size_t stride)
{
    const int dimX = terrain.DimX();
    const int groups = int(BitRowBytes(dimX));
    const int blocks = (count + 7) / 8;
    for (int g = 0; g < groups; ++g) {
        Prefetch(terrain, 8 * g + 8, y0, count);
        ColumnBits columns[8] = {};
        for (int b = 0; b < blocks; ++b) {
            const int height = std::min(8, count - 8 * b);
            const std::uint8_t *byte = rows + std::size_t(8 * b) * stride + std::size_t(g);
            std::uint64_t block = 0;
            for (int i = 0; i < height; ++i)
                block |= std::uint64_t(byte[std::size_t(i) * stride]) << (8 * i);
            block = Transpose8(block);
            for (int j = 0; j < 8; ++j)
                columns[j][b / 8] |= ((block >> (8 * (7 - j))) & 0xFF) << (8 * (b % 8));
        }
        const int width = std::min(8, dimX - 8 * g);
        for (int j = 0; j < width; ++j)
            WriteColumn(terrain.Column(8 * g + j) + y0, count, columns[j]);
    }
}

} // namespace Codec
