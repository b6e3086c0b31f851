#pragma once

#include <cstdint>

namespace MdlGame {

// The random fill's generator, counter-based: draw j is a hash of the seed and j, so placement
// k's start cell is known without making the draws before it, and threads can draw at once.
// Each draw is a single-precision number from 0 included to 1 excluded (24 bits), evenly
// distributed; placement k takes draws 2k and 2k + 1.
class FillDraws
{
public:
    FillDraws(std::uint32_t seed, int dimX, int dimY)
        : seed_(seed * 0x9E3779B9u + 0x7F4A7C15u)
        , dimX_(dimX)
        , dimY_(dimY)
    { }

    // Draw j times 2^24.
    std::uint32_t Draw(std::uint64_t j) const
    {
        std::uint32_t x = std::uint32_t(j) * 0x9E3779B9u ^ std::uint32_t(j >> 32) * 0x85EBCA6Bu;
        x += seed_;
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        return x >> 8;
    }
    // ⌊r × (dim − 1)⌋ for a draw r, exactly: r × 2^24 × (dim − 1) needs 39 bits.
    static int Scaled(std::uint32_t draw, int dim)
    {
        return int((std::uint64_t(draw) * std::uint64_t(dim - 1)) >> 24);
    }
    int StartX(std::int64_t k) const { return Scaled(Draw(2 * std::uint64_t(k)), dimX_); }
    int StartY(std::int64_t k) const { return Scaled(Draw(2 * std::uint64_t(k) + 1), dimY_); }

    // StartY (rows) or StartX of placements k .. k + n - 1, plus `add`, into out: the same
    // numbers, eight at a time where the processor allows.
    void Starts(bool rows, std::int64_t k, int n, std::uint32_t add, std::uint32_t *out) const;

    int DimX() const { return dimX_; }
    int DimY() const { return dimY_; }

private:
    std::uint32_t seed_;
    int dimX_, dimY_;
};

class TerrainArray;

// Placements first .. end - 1 in their own order, each scan examined cell by cell; false when a
// scan came back to its start cell (all other cells alive), with the placements before it made.
bool PlaceOneByOne(
    TerrainArray &terrain, std::int64_t first, std::int64_t end, const FillDraws &draws);

} // namespace MdlGame
