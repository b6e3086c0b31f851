#pragma once

// Start-up, the record of the window last used, and the quit question.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace MdlGame {

// The window that last received the focus as a window; none at start-up.
extern QPointer<QWidget> LastActiveForm;

// Installs the shell's side of the core and the views, makes the 100 x 100 terrain, shows the
// windows and lays them out from the screen's top-left corner.
void Main();

// A close request on the panel, the overview, the zoom window or the task-bar button. Asks once; No sets Cancel to 1
// so that the window stays open; Yes closes the three windows and ends the program at once.
void ConfirmQuit(std::int16_t &Cancel);

void RememberActiveForm(QWidget *Form);
// Brings the window in LastActiveForm to the front with the focus; nothing when there is none.
void ShowLastActiveForm();
// What the task-bar button does: every window of the program back from the task bar and to
// the front, then the focus to LastActiveForm; and minimising it minimises them all.
void RestoreAllForms();
void MinimizeAllForms();

// How the program ends once the user has said Yes: by default the timers stop and the event
// loop is left, so that no further event runs. Tests put their own here.
void SetProgramEnd(std::function<void()> end);

} // namespace MdlGame
