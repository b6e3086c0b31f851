#pragma once

class QWidget;

namespace Views {

// Asks an X11 window manager for a caption bar with a close button and nothing else: managers
// such as openbox draw minimise and maximise buttons on ordinary and dialog windows whatever
// their hints say, but not on a tool-bar window. Run after the native window exists and before
// it is mapped; the kind stays with the window. Does nothing without X11.
void AskForCloseButtonOnly(QWidget *window);

} // namespace Views
