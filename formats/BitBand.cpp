/*
 * Copies rows of cells between the terrain and a caller's rows of bits. The terrain is accessed in
 * word-rows of 64 rows, so both functions go through a band that holds one of them. Only the
 * requested rows are mirrored between that band and the caller's buffer.
 */
#include "BitBand.h"

#include "RowBand.h"

#include <algorithm>

namespace Codec {

void PackRows(
    const MdlGame::TerrainArray &terrain, int y0, int count, std::uint8_t *rows, std::size_t stride)
{
    if (count <= 0)
        return;
    const std::size_t bytes = BitRowBytes(terrain.DimX());
    WordRowBand band(terrain);
    for (int wy = y0 / 64; wy <= (y0 + count - 1) / 64; ++wy) {
        terrain.ReadRows(wy, band.Data(), band.Stride());
        // For y0 = 100 and count = 60, word-row 1 gives rows 100 to 127 and word-row 2 gives rows
        // 128 to 159.
        const int first = std::max(y0, 64 * wy), last = std::min(y0 + count, 64 * wy + 64);
        for (int y = first; y < last; ++y)
            MirroredBytesOut(band.Row(y - 64 * wy), bytes, rows + std::size_t(y - y0) * stride);
    }
}

void UnpackRows(
    MdlGame::TerrainArray &terrain, int y0, int count, const std::uint8_t *rows, std::size_t stride)
{
    if (count <= 0)
        return;
    const std::size_t bytes = BitRowBytes(terrain.DimX());
    WordRowBand band(terrain);
    for (int wy = y0 / 64; wy <= (y0 + count - 1) / 64; ++wy) {
        const int first = std::max(y0, 64 * wy);
        // Bounded by RowsIn, so a short last word-row can count as fully covered and needs no read
        // first.
        const int last = std::min(y0 + count, 64 * wy + terrain.RowsIn(wy));
        // Rows of this word-row outside the range keep their cells.
        if (first > 64 * wy || last < 64 * wy + terrain.RowsIn(wy))
            terrain.ReadRows(wy, band.Data(), band.Stride());
        for (int y = first; y < last; ++y)
            MirroredBytesIn(rows + std::size_t(y - y0) * stride, bytes, band.Row(y - 64 * wy));
        terrain.WriteRows(wy, band.Data(), band.Stride());
    }
}

} // namespace Codec
