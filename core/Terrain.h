#pragma once

#include "Cell.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace MdlGame {

// The two-dimensional cell array, indexed (x, y) from 0. Columns are contiguous: the step and
// every whole-terrain loop walk x in the outer loop and y in the inner one.
class TerrainArray
{
public:
    TerrainArray() = default;
    // Every cell starts with both flags False. Throws std::bad_alloc (leaving nothing behind)
    // when the cells cannot be allocated.
    TerrainArray(int dimX, int dimY);

    TerrainArray(TerrainArray &&) noexcept = default;
    TerrainArray &operator=(TerrainArray &&) noexcept = default;

    int DimX() const { return dimX_; }
    int DimY() const { return dimY_; }
    bool Contains(std::int64_t x, std::int64_t y) const
    {
        return x >= 0 && y >= 0 && x < dimX_ && y < dimY_;
    }
    std::size_t CellCount() const { return std::size_t(dimX_) * std::size_t(dimY_); }

    Cell &operator()(int x, int y) { return cells_[std::size_t(x) * std::size_t(dimY_) + std::size_t(y)]; }
    const Cell &operator()(int x, int y) const
    {
        return cells_[std::size_t(x) * std::size_t(dimY_) + std::size_t(y)];
    }
    Cell *Column(int x) { return cells_.get() + std::size_t(x) * std::size_t(dimY_); }
    const Cell *Column(int x) const { return cells_.get() + std::size_t(x) * std::size_t(dimY_); }
    Cell *Data() { return cells_.get(); }
    const Cell *Data() const { return cells_.get(); }

    std::int64_t LiveCount() const;

private:
    int dimX_ = 0;
    int dimY_ = 0;
    struct Free
    {
        void operator()(Cell *cells) const;
    };
    std::unique_ptr<Cell[], Free> cells_;
};

} // namespace MdlGame
