#pragma once

// What the program asks of an X11 window manager; every call does nothing without X11 (the
// offscreen platform too). All the program's X11 code is here.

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

} // namespace Toolkit
