#pragma once

// What the user has beside the simulation itself: the population plot, the settling notice in
// the overview's caption, and undo, redo and reset of edits, with their shortcuts.

#include "History.h"

class FrmPopulation;

namespace MdlGame {

// Installs the shortcuts (Ctrl+G, Ctrl+Z, Ctrl+Shift+Z, Ctrl+R) in the panel, the overview and
// the zoom window.
void InstallRunTools();

// The run tools' answers to the Host: keeps the state before an edit for undo, asking first
// when the history cannot hold it (false: the user chose not to make the change); keeps the
// state the first generation of a run starts from, for the reset; shows the run's settling in
// the overview's caption.
bool RecordEdit();
void KeepResetPoint();
void ShowSettling();
// Room in the history's budget for the copy the run's analysis keeps to confirm a repeat (0: it
// let go of it): the oldest levels go to make it, as for the reset point; false when it cannot
// fit beside the reset point even with no level left.
bool RoomForRunCopy(std::size_t bytes);

// Opens the population window (created owned by the panel on first use).
void ShowPopulation();
FrmPopulation *PopulationWindow();

// Each stops the simulation and brings back a whole state: cells, dimensions, the zoom area's
// place and level, and GenerationCount; the dimension boxes and the counter labels then tell
// that state. Nothing happens when there is nothing to go back to.
void UndoEdit();
void RedoEdit();
// Back to the terrain as the last edit left it, with its generation number; an edit itself.
void ResetToLastEdit();

EditState CaptureState();
// False when the memory for the state's dimensions could not be had (the user is told): then
// the terrain and the windows are as they were.
bool RestoreState(const EditState &state);
// For tests: the history's limits (levels, bytes), the history emptied.
void SetHistoryLimits(std::size_t levels, std::size_t bytes);
const EditHistory &History();

} // namespace MdlGame
