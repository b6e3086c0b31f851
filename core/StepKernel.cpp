#include "StepKernel.h"

#include "StepKernelColumns.h"

#include <algorithm>
#include <stdexcept>

namespace MdlGame::StepKernel {

namespace {

const ColumnOps &OpsOf(Kind kind)
{
    switch (kind) {
#if defined(__x86_64__)
    case Kind::Sse41:
        return Sse41Ops;
    case Kind::Avx2:
        return Avx2Ops;
#endif
    default:
        return ScalarOps;
    }
}

Kind Best()
{
    if (Available(Kind::Avx2))
        return Kind::Avx2;
    if (Available(Kind::Sse41))
        return Kind::Sse41;
    return Kind::Scalar;
}

Kind active = Best();

// The vector ops take whole vectors of rows; the scalar ops finish the column.
void ToBytes(const ColumnOps &ops, const Cell *column, int rows, std::uint8_t *bytes)
{
    const int vectorRows = rows - rows % ops.width;
    ops.toBytes(column, vectorRows, bytes);
    ScalarOps.toBytes(column + vectorRows, rows - vectorRows, bytes + vectorRows);
}

std::int64_t Compute(const ColumnOps &ops, const std::uint8_t *left, const std::uint8_t *own,
    const std::uint8_t *right, int rows, Cell *column)
{
    const int n = rows - rows % ops.width;
    return ops.compute(left, own, right, n, column)
        + ScalarOps.compute(left + n, own + n, right + n, rows - n, column + n);
}

// Three byte columns roll over the terrain: the right one is converted before the column
// itself is overwritten, so every count still sees the previous generation.
std::int64_t Run(const ColumnOps &ops, TerrainArray &terrain)
{
    const int dimX = terrain.DimX();
    const int dimY = terrain.DimY();
    if (dimX <= 0 || dimY <= 0)
        return 0;
    const std::size_t stride = std::size_t(dimY) + 2;
    std::vector<std::uint8_t> buffer(3 * stride, 0);
    std::uint8_t *left = buffer.data() + 1;
    std::uint8_t *own = left + stride;
    std::uint8_t *right = own + stride;
    ToBytes(ops, terrain.Column(0), dimY, own);
    std::int64_t live = 0;
    for (int x = 0; x < dimX; ++x) {
        if (x + 1 < dimX)
            ToBytes(ops, terrain.Column(x + 1), dimY, right);
        else
            std::fill(right, right + dimY, std::uint8_t(0));
        live += Compute(ops, left, own, right, dimY, terrain.Column(x));
        std::uint8_t *oldLeft = left;
        left = own;
        own = right;
        right = oldLeft;
    }
    return live;
}

} // namespace

const char *Name(Kind kind)
{
    switch (kind) {
    case Kind::Sse41:
        return "sse4.1";
    case Kind::Avx2:
        return "avx2";
    default:
        return "scalar";
    }
}

bool Available(Kind kind)
{
#if defined(__x86_64__)
    // The choice of kernel is made while static objects are constructed, possibly before the
    // runtime's own detection has run.
    __builtin_cpu_init();
#endif
    switch (kind) {
    case Kind::Scalar:
        return true;
#if defined(__x86_64__)
    case Kind::Sse41:
        return __builtin_cpu_supports("sse4.1");
    case Kind::Avx2:
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

std::vector<Kind> AvailableKinds()
{
    std::vector<Kind> kinds;
    for (Kind kind : { Kind::Scalar, Kind::Sse41, Kind::Avx2 })
        if (Available(kind))
            kinds.push_back(kind);
    return kinds;
}

Kind Active()
{
    return active;
}

void Force(Kind kind)
{
    if (!Available(kind))
        throw std::invalid_argument(std::string("step kernel not available: ") + Name(kind));
    active = kind;
}

void ChooseBest()
{
    active = Best();
}

std::int64_t Step(TerrainArray &terrain)
{
    return Run(OpsOf(active), terrain);
}

std::int64_t StepWith(Kind kind, TerrainArray &terrain)
{
    if (!Available(kind))
        throw std::invalid_argument(std::string("step kernel not available: ") + Name(kind));
    return Run(OpsOf(kind), terrain);
}

} // namespace MdlGame::StepKernel
