#pragma once

// The keyboard shortcuts and the file drops that bring patterns in and out of any of the three
// windows: Ctrl+O, Ctrl+Shift+S, Ctrl+V, Ctrl+C, and a file dropped from a file manager.

class QWidget;

namespace MdlGame {

void AcceptPatternsOn(QWidget *window);

// The file named on the command line, opened once the windows are up; a bad file gives its
// message and the program runs on.
void OpenStartupFile(int argc, char *argv[]);

} // namespace MdlGame
