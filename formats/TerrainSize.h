#pragma once

// Dimensions and terrains coming from files: every reader checks and allocates the same way,
// so that a bad size is always a run-time error and never reaches ResizeTerrain.

#include "TerrainLimits.h"

namespace MdlGame {
class TerrainArray;
}

namespace Codec {

using MdlGame::MaxDimension;

// value as a terrain dimension, already rounded. Throws MdlGame::RunTimeError 6 (overflow)
// outside the 16-bit signed range and 9 (subscript) for 0 and below.
int CheckedDimension(double value);

// MdlGame::ResizeTerrain with its failures as run-time errors (7 for memory); the terrain is
// unchanged when it throws. Inside a ReadInto, the target is re-created instead.
void ResizeTerrainOrThrow(int dimX, int dimY);

// The terrain the readers re-create and fill: MdlGame::Terrain, or the target of the ReadInto
// open on this thread.
MdlGame::TerrainArray &ReadTarget();

// While one exists, the readers on this thread fill target instead of MdlGame::Terrain and
// leave the windows alone (no fit of the zoom area): a load off the user-interface thread
// fills a terrain of its own, which replaces the shown one only once it is read.
class ReadInto
{
public:
    explicit ReadInto(MdlGame::TerrainArray &target);
    ~ReadInto();
    ReadInto(const ReadInto &) = delete;
    ReadInto &operator=(const ReadInto &) = delete;

    // Whether a reader re-created the target.
    bool Resized() const { return resized_; }

private:
    friend void ResizeTerrainOrThrow(int dimX, int dimY);
    friend MdlGame::TerrainArray &ReadTarget();
    MdlGame::TerrainArray &target_;
    ReadInto *outer_;
    bool resized_ = false;
};

} // namespace Codec
