#pragma once

// Work too long for the user-interface thread (encoding, decoding, filling a large terrain) runs
// on a worker while the event loop goes on turning: the windows repaint and the clock ticks.
// Meanwhile the command counts as in progress (CommandScope): clicks, keys, drops and close
// requests outside the progress box are dropped, and the simulation's ticks do not step.

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

namespace MdlGame {

// Set by the progress box's "Annuler"; work that can be cancelled polls it and may stop early.
using StopFlag = std::atomic<bool>;

struct BackgroundTask
{
    QString label; // what the progress box says
    bool cancellable = false; // whether the box offers "Annuler"
};

// Runs work on a worker thread and returns once it has ended. After ProgressDelay() a modal
// progress box shows task.label, with "Annuler" when task.cancellable. Returns false when the
// user cancelled: whatever work produced must then be thrown away. An exception thrown by work
// is thrown again here, on the calling thread. The work must not touch any widget.
bool RunInBackground(const BackgroundTask &task, const std::function<void(const StopFlag &)> &work);

// True while RunInBackground waits for its worker.
bool BackgroundWorkRunning();

// How long work runs before the progress box shows (0.5 s); tests shorten it.
std::chrono::milliseconds ProgressDelay();
void SetProgressDelay(std::chrono::milliseconds delay);

// For tests: runs on the worker before every work (to hold it while the test acts).
void SetWorkerPrologue(std::function<void()> prologue);

} // namespace MdlGame
