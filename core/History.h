#pragma once

// The undo and redo history of edits: whole states of the program, the newest last, within a
// number of levels and a memory budget.

#include "Snapshot.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace MdlGame {

// Where the zoom window looks at the cells of a state: the zoom area's origin and the zoom
// level (pixels per cell). The panel's labels and boxes are no part of it: they are rewritten
// from the state brought back.
struct WindowState
{
    std::int32_t zoomLeft = 0;
    std::int32_t zoomTop = 0;
    std::int32_t zoomPitch = 0;
    bool operator==(const WindowState &) const = default;
};

struct EditState
{
    TerrainSnapshot cells;
    std::int64_t generation = 0;
    WindowState windows;
    bool operator==(const EditState &) const = default;
    std::size_t Bytes() const;
};

class EditHistory
{
public:
    static constexpr std::size_t MaxLevels = 32;
    static constexpr std::size_t MaxBytes = std::size_t(256) << 20;

    explicit EditHistory(std::size_t maxLevels = MaxLevels, std::size_t maxBytes = MaxBytes);

    // Whether a state of this size can be kept at all, once what is kept beside the levels has
    // gone (it goes with every edit).
    bool Fits(const EditState &state) const { return state.Bytes() <= maxBytes_; }
    // The state before an edit: it becomes the newest undo level and the redo levels go. The
    // oldest levels are dropped while the history is too deep or too large.
    void Record(EditState before);
    void Clear();
    // Memory the budget must leave for something kept beside the levels (the reset point);
    // the oldest levels go when it grows.
    void Reserve(std::size_t bytes);

    // Brings back the state of the next level with apply, skipping levels equal to the present
    // one (edits that changed nothing); present goes onto the other side. When apply fails
    // (false) the level stays where it was and nothing moves. False when nothing was brought
    // back.
    using Apply = std::function<bool(const EditState &)>;
    bool Undo(const std::function<EditState()> &present, const Apply &apply);
    bool Redo(const std::function<EditState()> &present, const Apply &apply);

    std::size_t UndoLevels() const { return undo_.size(); }
    std::size_t RedoLevels() const { return redo_.size(); }
    std::size_t Bytes() const { return bytes_; }
    std::size_t Reserved() const { return reserved_; }
    std::size_t ByteLimit() const { return maxBytes_; }

private:
    bool Move(std::deque<EditState> &from, std::deque<EditState> &to,
        const std::function<EditState()> &present, const Apply &apply);
    void Push(std::deque<EditState> &onto, EditState state);
    void Trim();

    std::size_t maxLevels_;
    std::size_t maxBytes_;
    std::deque<EditState> undo_; // newest at the back
    std::deque<EditState> redo_; // next to redo at the back
    std::size_t bytes_ = 0;
    std::size_t reserved_ = 0;
};

// Every change of cells by hand or by a command calls this first, before touching anything:
// it keeps the state for undo (asking first when it cannot be kept) and forgets what was
// learnt about the run. False: the user chose not to make the change. The history is the
// shell's (Host::RecordEdit); without it (the headless runner, tests) an edit only restarts the
// run's analysis.
bool BeginEdit();

} // namespace MdlGame
