/*
 * Keeps whole program states in two deques, undo and redo, within limits on levels and bytes. An
 * edit pushes the state before it and empties redo; Undo and Redo are one Move with the deques
 * swapped. bytes_ must equal the summed Bytes() of both deques, so whatever pushes or pops a state
 * adjusts it.
 */
#include "History.h"

#include "Analysis.h"
#include "Host.h"

namespace MdlGame {

std::size_t EditState::Bytes() const
{
    // cells.Bytes() is taken to include the snapshot object itself, so its sizeof comes off here.
    return cells.Bytes() + sizeof(*this) - sizeof(cells);
}

EditHistory::EditHistory(std::size_t maxLevels, std::size_t maxBytes)
    : maxLevels_(maxLevels)
    , maxBytes_(maxBytes)
{
}

void EditHistory::Record(EditState before)
{
    for (const EditState &state : redo_)
        bytes_ -= state.Bytes();
    redo_.clear();
    Push(undo_, std::move(before));
    Trim();
}

void EditHistory::Reserve(std::size_t bytes)
{
    reserved_ = bytes;
    Trim();
}

void EditHistory::Clear()
{
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
}

bool EditHistory::Undo(const std::function<EditState()> &present, const Apply &apply)
{
    return Move(undo_, redo_, present, apply);
}

bool EditHistory::Redo(const std::function<EditState()> &present, const Apply &apply)
{
    return Move(redo_, undo_, present, apply);
}

bool EditHistory::Move(std::deque<EditState> &from, std::deque<EditState> &to,
    const std::function<EditState()> &present, const Apply &apply)
{
    if (from.empty())
        return false;
    EditState now = present();
    // Levels equal to the present are dropped for good, even if apply then fails.
    while (!from.empty() && from.back() == now) {
        bytes_ -= from.back().Bytes();
        from.pop_back();
    }
    if (from.empty())
        return false;
    // Out of the history while it is applied: applying may change the budget's reservation.
    EditState target = std::move(from.back());
    from.pop_back();
    bytes_ -= target.Bytes();
    if (!apply(target)) {
        Push(from, std::move(target));
        return false;
    }
    // A state above the whole budget would make Trim drop every undo level, so it is left out and
    // this move cannot be reversed.
    if (Fits(now))
        Push(to, std::move(now));
    Trim();
    return true;
}

void EditHistory::Push(std::deque<EditState> &onto, EditState state)
{
    bytes_ += state.Bytes();
    onto.push_back(std::move(state));
}

// The oldest undo level first, then the farthest redo level.
void EditHistory::Trim()
{
    // With a limit of 100, 30 reserved, undo 40 and 20, redo 30: dropping the 40 leaves 80, and
    // redo survives.
    while (!undo_.empty() && (undo_.size() > maxLevels_ || bytes_ + reserved_ > maxBytes_)) {
        bytes_ -= undo_.front().Bytes();
        undo_.pop_front();
    }
    while (!redo_.empty() && (redo_.size() > maxLevels_ || bytes_ + reserved_ > maxBytes_)) {
        bytes_ -= redo_.front().Bytes();
        redo_.pop_front();
    }
}

bool BeginEdit()
{
    if (!CurrentHost().RecordEdit())
        return false;
    // Comes after RecordEdit, so a refused edit keeps the run's analysis.
    RestartAnalysis();
    return true;
}

} // namespace MdlGame
