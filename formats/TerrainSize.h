#pragma once

// Dimensions and terrains coming from files: every reader checks and allocates the same way,
// so that a bad size is always a run-time error and never reaches ResizeTerrain.

#include "TerrainLimits.h"

namespace Codec {

using MdlGame::MaxDimension;

// value as a terrain dimension, already rounded. Throws MdlGame::RunTimeError 6 (overflow)
// outside the 16-bit signed range and 9 (subscript) for 0 and below.
int CheckedDimension(double value);

// MdlGame::ResizeTerrain with its failures as run-time errors (7 for memory); the terrain is
// unchanged when it throws.
void ResizeTerrainOrThrow(int dimX, int dimY);

} // namespace Codec
