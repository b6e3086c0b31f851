#pragma once

// Moves cells between the terrain and rows of bits in the save file's order (byte k of a row
// holds cells 8k to 8k + 7, cell 8k in bit 7).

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

// Writes rows y0 to y0 + count - 1 as rows of bits, row r's BitRowBytes bytes at rows + r *
// stride; bits of positions past DimX are 0.
void PackRows(const MdlGame::TerrainArray &terrain, int y0, int count, std::uint8_t *rows,
    std::size_t stride);

// The reverse: sets every cell of rows y0 to y0 + count - 1 from the bits, ignoring the bits
// past DimX; the other rows keep their cells.
void UnpackRows(MdlGame::TerrainArray &terrain, int y0, int count, const std::uint8_t *rows,
    std::size_t stride);

} // namespace Codec
