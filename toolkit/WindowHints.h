#pragma once

// What the program asks of an X11 window manager; every call does nothing without X11 (the
// offscreen platform too). All the program's X11 code is here.

#include <QMargins>
#include <optional>

class QWidget;

namespace Toolkit {

// Keeps the window out of the task bar and the pager. Must run before each map of the window
// (managers drop the state on unmap).
void SkipTaskbar(QWidget *window);

// A caption bar with a close button and nothing else: managers such as openbox draw minimise
// and maximise buttons on ordinary and dialog windows whatever their hints say, but not on a
// tool-bar window. Run after the native window exists and before it is mapped; the kind stays
// with the window.
void AskForCloseButtonOnly(QWidget *window);

// The frame the window manager has put round the window, as it tells it (_NET_FRAME_EXTENTS),
// read from the server: the toolkit's own copy is only refreshed when the window moves, so it
// stays empty when a manager adopts a window already mapped. Nothing without X11 or before the
// manager has framed the window.
std::optional<QMargins> FrameExtents(const QWidget *window);

} // namespace Toolkit
