#pragma once

// The game module's state and the operations on the whole terrain.

#include "Cell.h"
#include "Host.h"
#include "Terrain.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace MdlGame {

extern TerrainArray Terrain;
extern std::int64_t GenerationCount;

// One generation as the window steps it: ComputeGeneration, the panel's two labels, and when
// nothing lives any more the die-out (the terrain cleared, GenerationCount back to 0, the
// timer off), then the views repainted.
void NextGeneration();
// One generation and nothing else: the step and its analysis, GenerationCount one more, and
// the live count it left. No label, no repaint, no die-out: a terrain that died stays as it is
// with its generation number, for whoever counts on (the headless runner).
std::int64_t ComputeGeneration();
// Threads the step of NextGeneration uses, 1 to 256; all hardware threads unless set.
void SetStepThreads(int threads);
int StepThreads();
void RefreshViews();
void ClearTerrain();
// Writes the terrain's live count, GenerationCount and the live count of the zoom area (the
// host's ZoomCells) into the panel's counter labels, read from the state as it is now. Every
// change of the cells, of GenerationCount or of the zoom area ends with it, so that no label
// tells of an older state. The step calls it before a die-out clears the terrain: the
// generation label then keeps the step in which the pattern died until the next change.
void ShowCounters();
// The live cells of terrain inside rect; the part of rect beyond the terrain counts nothing.
std::int64_t LiveCountIn(const TerrainArray &terrain, const CellRect &rect);
void RandomFill();
// RandomFill in two halves, for a fill off the user-interface thread. First the placements
// into the terrain's spare plane (TerrainArray::PlaceInSpare), touching no window and leaving
// the cells shown as they are, so that the windows may go on reading them; a stop request ends
// them early (not complete). Then, back on that thread, ApplyRandomFill: a complete fill made
// the terrain's cells, with RandomFill's repaints and, after a start-over, its reset of
// GenerationCount; an incomplete one leaves the terrain as it was (as DiscardSpare does for a
// fill not applied).
struct RandomFillResult
{
    int startsOver = 0;
    bool complete = false;
};
RandomFillResult RandomFillOf(TerrainArray &terrain, const std::atomic<bool> *stop = nullptr);
void ApplyRandomFill(const RandomFillResult &fill);
// Replaces the terrain by an empty one of the given size, then fits the zoom area. Throws
// std::invalid_argument for a dimension below 1 and std::bad_alloc when the cells cannot be
// allocated; in both cases the terrain stays as it was.
void ResizeTerrain(int dimX, int dimY);
// Puts terrain (read or filled off the user-interface thread) in place of the present one, then
// fits the zoom area.
void ReplaceTerrain(TerrainArray &&terrain);

// The time source the random fill reseeds from: seconds since midnight. Tests may replace it.
using SecondsClock = std::function<float()>;
void SetRandomSeedClock(SecondsClock clock);
float SecondsSinceMidnight();

} // namespace MdlGame
