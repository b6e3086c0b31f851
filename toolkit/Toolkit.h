#pragma once

// The thin layer over Qt that every window and command stands on: boxes, twips, the event
// pass, the time of day. The program's folder and its files are the file layer's.

#include "BoxIcon.h"

#include <QString>
#include <QMargins>
#include <QRect>
#include <optional>

class QFont;
class QElapsedTimer;
class QWidget;

namespace Toolkit {

using Icon = MdlGame::BoxIcon;
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// The window a box or dialog opened now belongs to: the active window of the program, if any.
// Owned, a box has no task-bar button of its own and opens centred on its window.
QWidget *OwnerWindow();

// A modal message box with French button texts ("OK", "Oui", "Non", "Annuler"). Returns the
// button pressed; a box closed by the window system answers Cancel, No or Ok, in that order
// of preference among its buttons.
Answer MsgBox(const QString &text, const QString &title, Icon icon, Buttons buttons = Buttons::Ok,
    Answer defaultButton = Answer::Ok);

// A modal input box with "OK" and "Annuler"; Cancel gives empty text.
QString InputBox(const QString &prompt, const QString &title, const QString &defaultText = {});

// Design sizes in twips to pixels, from the logical resolution of the screen the widget is on
// (the primary screen without a widget).
int TwipsToPixelsX(int twips, const QWidget *on = nullptr);
int TwipsToPixelsY(int twips, const QWidget *on = nullptr);
double TwipsPerPixelX(const QWidget *on = nullptr);
double TwipsPerPixelY(const QWidget *on = nullptr);

// The frame round a window as the toolkit knows it: nothing until it has seen the window
// manager frame the window.
QMargins KnownFrameMargins(const QWidget *form);
// A window's outer frame (caption bar and borders included), from what the window manager says
// of its frame when the toolkit has not caught up (a manager that adopted the window late).
QMargins FrameMargins(const QWidget *form);
QRect OuterGeometry(const QWidget *form);

// Moves a window's outer frame (caption bar and borders included) to left, top in pixels and,
// when given, gives it that outer width and height.
void MoveForm(QWidget *form, int left, int top, std::optional<int> width = {},
    std::optional<int> height = {});

// The font the windows' designs were measured with: a narrow sans serif of 10 pixels, so that
// captions fit the designed sizes.
QFont DesignFont();

// Qt's own texts (the text boxes' context menu, the standard dialogs) in French, whatever the
// system's language: the whole interface is French. False when the translations are missing.
bool InstallFrenchTranslations();

// Lets pending events run once.
void DoEvents();

// The time of day on the 24-hour clock, "hh:mm:ss".
QString TimeOfDay();

// How long, in milliseconds, until a display frame of the screen the widget is on has passed
// since last (invalid: never): 0 when it already has. What is drawn or written at most once a
// frame waits that long.
int MsUntilNextFrame(const QWidget *on, const QElapsedTimer &last);

} // namespace Toolkit
