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
    if (!(value >= -32768.0 && value <= MaxDimension))
        throw RunTimeError(ErrorCode::Overflow);
    if (value < 1.0)
        throw RunTimeError(ErrorCode::SubscriptOutOfRange);
    return int(value);
}

void ResizeTerrainOrThrow(int dimX, int dimY)
{
    try {
        MdlGame::ResizeTerrain(dimX, dimY);
    } catch (const std::bad_alloc &) {
        throw RunTimeError(ErrorCode::OutOfMemory);
    } catch (const std::invalid_argument &) {
        throw RunTimeError(ErrorCode::SubscriptOutOfRange);
    }
}

} // namespace Codec
