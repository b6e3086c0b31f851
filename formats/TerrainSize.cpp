/*
 * Turns sizes read from files into a fresh terrain, with bad values and failed allocations thrown
 * as RunTimeError. A per-thread pointer to the innermost ReadInto steers the work. While it is
 * set, resizing and ReadTarget use that object's target; otherwise they use MdlGame::Terrain.
 */
#include "TerrainSize.h"

#include "MdlGame.h"
#include "RunTimeError.h"

#include <new>
#include <stdexcept>

namespace Codec {

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;

int CheckedDimension(double value)
{
    // Negated so that NaN, which fails both comparisons, also ends as an overflow.
    if (!(value >= -32768.0 && value <= MaxDimension))
        throw RunTimeError(ErrorCode::Overflow);
    if (value < 1.0)
        throw RunTimeError(ErrorCode::SubscriptOutOfRange);
    return int(value);
}

namespace {

thread_local ReadInto *openRead = nullptr;

} // namespace

void ResizeTerrainOrThrow(int dimX, int dimY)
{
    try {
        if (!openRead) {
            MdlGame::ResizeTerrain(dimX, dimY);
            return;
        }
        if (dimX < 1 || dimY < 1)
            throw std::invalid_argument("terrain dimensions must be at least 1");
        openRead->target_ = MdlGame::TerrainArray(dimX, dimY);
        openRead->resized_ = true;
    } catch (const std::bad_alloc &) {
        throw RunTimeError(ErrorCode::OutOfMemory);
    } catch (const std::invalid_argument &) {
        throw RunTimeError(ErrorCode::SubscriptOutOfRange);
    }
}

MdlGame::TerrainArray &ReadTarget()
{
    return openRead ? openRead->target_ : MdlGame::Terrain;
}

ReadInto::ReadInto(MdlGame::TerrainArray &target)
    : target_(target)
    , outer_(openRead)
{
    openRead = this;
}

ReadInto::~ReadInto()
{
    // Nested ReadIntos must end in reverse order, on the thread that opened them, for this to
    // restore the right one.
    openRead = outer_;
}

} // namespace Codec
