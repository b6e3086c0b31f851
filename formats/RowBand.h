#pragma once

// The terrain's cells lie column after column, the file formats go row after row. Walking a
// row cell by cell would touch a new cache line for every cell of a large terrain, so rows are
// moved through a band of a few rows at a time, one byte (0 or 1) per cell, reading or writing
// each column's stretch in one go.

#include "Cell.h"
#include "Terrain.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Codec {

inline constexpr int BandRows = 64;

inline std::size_t BandBytes(const MdlGame::TerrainArray &terrain)
{
    return std::size_t(terrain.DimX()) * std::size_t(std::min(BandRows, terrain.DimY()));
}

// Rows in increasing order, each valid until the next call.
class RowBandReader
{
public:
    explicit RowBandReader(const MdlGame::TerrainArray &terrain)
        : terrain_(terrain)
        , band_(BandBytes(terrain))
    { }

    const std::uint8_t *Row(int y)
    {
        if (y < first_ || y >= first_ + rows_)
            Load(y);
        return band_.data() + std::size_t(y - first_) * std::size_t(terrain_.DimX());
    }

private:
    void Load(int y)
    {
        const int dimX = terrain_.DimX();
        first_ = y;
        rows_ = std::min(BandRows, terrain_.DimY() - y);
        for (int x = 0; x < dimX; ++x) {
            const MdlGame::Cell *column = terrain_.Column(x) + y;
            for (int r = 0; r < rows_; ++r)
                band_[std::size_t(r) * std::size_t(dimX) + std::size_t(x)]
                    = column[r].Current != MdlGame::False;
        }
    }

    const MdlGame::TerrainArray &terrain_;
    std::vector<std::uint8_t> band_;
    int first_ = 0;
    int rows_ = 0;
};

// Rows in increasing order, handed out zeroed; they reach the terrain's Current flags when the
// band is full, on Flush() and on destruction. Flush before anything may look at the terrain.
class RowBandWriter
{
public:
    explicit RowBandWriter(MdlGame::TerrainArray &terrain)
        : terrain_(terrain)
        , band_(BandBytes(terrain))
    { }
    ~RowBandWriter() { Flush(); }
    RowBandWriter(const RowBandWriter &) = delete;
    RowBandWriter &operator=(const RowBandWriter &) = delete;

    std::uint8_t *Row(int y)
    {
        if (std::size_t(rows_ + 1) * std::size_t(terrain_.DimX()) > band_.size()
            || (rows_ > 0 && y != first_ + rows_))
            Flush();
        if (rows_ == 0)
            first_ = y;
        std::uint8_t *row = band_.data() + std::size_t(rows_) * std::size_t(terrain_.DimX());
        std::memset(row, 0, std::size_t(terrain_.DimX()));
        ++rows_;
        return row;
    }

    void Flush()
    {
        const int dimX = terrain_.DimX();
        for (int x = 0; x < dimX; ++x) {
            MdlGame::Cell *column = terrain_.Column(x) + first_;
            for (int r = 0; r < rows_; ++r)
                column[r].Current = band_[std::size_t(r) * std::size_t(dimX) + std::size_t(x)]
                    ? MdlGame::True
                    : MdlGame::False;
        }
        first_ += rows_;
        rows_ = 0;
    }

private:
    MdlGame::TerrainArray &terrain_;
    std::vector<std::uint8_t> band_;
    int first_ = 0;
    int rows_ = 0;
};

} // namespace Codec
