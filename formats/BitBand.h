#pragma once

// Moves cells between the terrain's columns and rows of bits in the save file's order (byte k
// of a row holds cells 8k to 8k + 7, cell 8k in bit 7). A column's stretch of up to
// BitBandRows cells is read or written in one go, and 8 x 8 blocks of bits are transposed as
// whole words, so that neither side walks the terrain across its columns cell by cell.

#include "Terrain.h"

#include <cstddef>
#include <cstdint>

namespace Codec {

inline constexpr int BitBandRows = 1024;

// Bytes of one row of bits.
inline std::size_t BitRowBytes(int dimX)
{
    return (std::size_t(dimX) + 7) / 8;
}

// Writes rows y0 to y0 + count - 1 (count at most BitBandRows) as rows of bits, row r's
// BitRowBytes bytes at rows + r * stride; bits of positions past DimX are 0.
void PackRows(const MdlGame::TerrainArray &terrain, int y0, int count, std::uint8_t *rows,
    std::size_t stride);

// The reverse: sets Current of every cell of rows y0 to y0 + count - 1 from the bits, ignoring
// the bits past DimX. Next becomes False, as it is in a terrain just made by ResizeTerrain.
void UnpackRows(MdlGame::TerrainArray &terrain, int y0, int count, const std::uint8_t *rows,
    std::size_t stride);

} // namespace Codec
