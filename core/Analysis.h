#pragma once

// What the program learns about a run while it goes: the live count of every generation since
// the last edit, and whether and when the terrain has started to repeat itself.

#include "Population.h"
#include "Settling.h"

#include <cstdint>
#include <optional>

namespace MdlGame {

// One step as the panel shows it: the generation number before a die-out sets it back to 0.
struct StepRecord
{
    std::int64_t generation;
    std::int64_t live;
};

const PopulationSeries &Population();
// The repeat found since the last edit, if any. A die-out is one: the empty terrain from the
// generation it appeared, period 1.
const std::optional<Settling> &Settled();
const StepRecord &LastStep();

// The terrain is about to change outside the step (an edit, a load, an undo ...): what was
// learnt about the run so far is forgotten, and the next step starts a new run from the
// terrain as it will be then.
void RestartAnalysis();

// Host::SettlingChanged is called when Settled() changes, found or forgotten (the shell shows
// it in a caption); Host::RunStarting before the first step of each run, with the terrain as
// the edits left it.

// For measurements: the step without any of this (on by default).
void EnableAnalysis(bool on);

// The generation step's side: before computing, and after with the new live count (before
// the die-out's clear); `threads` as for the step, for the hashes of tiles edited since.
void AnalyseBeforeStep(int threads);
void AnalyseAfterStep(std::int64_t generation, std::int64_t live, int threads);

} // namespace MdlGame
