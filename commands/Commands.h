#pragma once

// The save and load commands of the command panel, and the picture import and export they use.

#include <QString>

namespace MdlGame {

// Saves the terrain under a name the user types, as a save file or a BMP picture. Reports
// every failure itself (message box, Errors.log) and always returns normally.
void SaveFile();

// Replaces the terrain by a file chosen in the load dialog, then repaints and stops the
// simulation. Reports every failure itself and always returns normally.
void LoadFile();

// True from the moment a save has its name, or a load its file, until the command has ended:
// a timer tick must not step a terrain that is being written or is only partly loaded, and
// the panel's commands and the views' clicks are dropped meanwhile.
bool CommandInProgress();

// Loads the file at path (any folder) as LoadFile loads the file chosen in its dialog, by the
// last three characters of its name once a final ".gz" is set aside, with the same messages; a
// gzip file, whatever its name, is read decompressed. Returns false after a failure, a cancel
// or a declined edit.
bool LoadFileAt(const QString &path);

enum class FileKind { Picture, CellList, SaveFile };
// By the last three characters of the name, without regard to case: "bmp", "txt", any other.
FileKind KindOfFile(const QString &fileName);
// path without a final ".gz", in any case.
QString WithoutGz(const QString &path);

// Where a file comes from: the program's folder, through the load dialog, whose files are read
// as they are; or outside (dropped, opened, named at start-up), where gzip is read decompressed.
enum class FileOrigin { ProgramFolder, Outside };

// The reading shared by every load, whichever way the file comes in: reads the file at path as
// kind off the user-interface thread into a terrain of its own (a progress box with "Annuler"
// after half a second), then, as one edit, shows the reader's boxes in their order, puts that
// terrain in place (partly read when the error came after the reader re-created it) and, for a
// picture or a cell list, repaints. False, the terrain as it was and nothing shown, when the
// user cancelled or declined the edit. Throws the reader's RunTimeError.
bool ReadFileAt(
    const QString &path, FileKind kind, FileOrigin origin = FileOrigin::ProgramFolder);

// After the terrain was replaced whole (a load, a random fill): maps the memory its first step
// will write, off this thread, so that the step does not stall the windows doing it.
void PrepareFirstStep();

// Exports the terrain through Pict as name + ".bmp" in the program directory, white alive and
// black dead. Throws RunTimeError.
void ExportPicture(const QString &name);

// Re-creates the terrain from the picture at path (pure black dead, any other colour alive)
// and repaints: ReadFileAt as a picture. Throws RunTimeError before the terrain is touched when
// the file is not a decodable picture.
void ImportPicture(const QString &path);

} // namespace MdlGame
