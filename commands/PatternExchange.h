#pragma once

// Patterns in and out of the window from anywhere: a file named on the command line, dropped,
// chosen in the standard dialogs or in the load dialog, and the clipboard. Each command reports
// its own failures in a message box and returns normally.

#include "Pattern.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace MdlGame {

// The one load path for a file from outside the program's folder. ".kox", ".bmp" and ".txt"
// load exactly as the load command loads them; a community pattern (by its ending, else by
// its content) lands as LandPattern says; anything else is refused as "format de fichier non
// reconnu". Returns true when the terrain was replaced.
bool OpenFile(const QString &path);

// A pattern file read through the pattern readers, then landed. Returns true when loaded.
bool OpenPatternFile(const QString &path);

// The terrain a community pattern lands in: exactly its bounded plane where it gives one, else
// the pattern's box with a margin of max(64, half its larger side) on each side, at most
// 32767; a current terrain at least that large both ways keeps its size (margin case only).
Patterns::Size LandingSize(const Patterns::Pattern &pattern, Patterns::Size current);

// Replaces the terrain by the pattern, centred, generation 0, the zoom area centred on it, as
// one edit. Throws PatternError before anything changes when it cannot be placed; false when
// the user declined the edit.
bool LandPattern(const Patterns::Pattern &pattern);

// Adds the live cells of an RLE, plaintext or Life 1.06 text to the terrain, the pattern
// centred on the zoom area; refused whole, by message, when a cell would fall outside.
bool PastePattern(const QByteArray &text);
// The cells the zoom window shows that lie in the terrain, as RLE text.
QByteArray ZoomAreaAsRle();

// The keyboard's ways: the clipboard, and the standard open and save dialogs (any folder).
void PasteFromClipboard();
void CopyToClipboard();
void OpenWithDialog(QWidget *parent);
void SaveWithDialog(QWidget *parent);

// The standard save dialog's writer, also for the tests: the bytes of the format that the
// path's ending names (.rle, .cells, .lif/.life, .kox, .bmp), written atomically; a symbolic
// link at path is replaced, not written through. Throws RunTimeError.
void WritePatternFile(const QString &path);

} // namespace MdlGame
