#pragma once

// One command at a time. From the moment a save has its name, or a load its file, until the
// command has ended, nothing else may act on the terrain: the picture import's event pass and
// the command's own boxes would otherwise let a queued click start a second command inside
// the first (a save overwriting the picture being imported, say) or edit a terrain that is
// being written or replaced.

#include <QObject>

namespace MdlGame {

// While one exists, mouse, keyboard and drag-and-drop input to every window but the command's
// own boxes is dropped (never replayed later), and CommandInProgress() is true.
class CommandScope
{
public:
    CommandScope();
    ~CommandScope();
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;
};

} // namespace MdlGame
