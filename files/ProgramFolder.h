#pragma once

// The program's folder: where the window keeps every file it reads and writes, and how a name
// typed or listed there becomes a path. The window looks names up without regard to case; the
// runner takes the paths it is given as they are and does not use this.

#include <QString>
#include <QStringList>

namespace Files {

// The directory of the program's own file. Tests point it elsewhere.
QString ProgramDirectory();
void SetProgramDirectory(const QString &directory);
// ProgramDirectory() joined with a file name by the platform's separator.
QString ProgramPath(const QString &fileName);

// Names of the files (not directories) in the program directory whose names match the
// wildcard pattern without regard to case, hidden and system files included, in the order
// the directory yields them. "*.*" matches every file, with or without a dot.
QStringList ListFiles(const QString &pattern);

// The path of the file in the program directory whose name equals fileName without regard to
// case (the exact spelling preferred), or empty text when there is none. Directories do not
// count.
QString FindFileNoCase(const QString &fileName);

// Whether path names something to read other than a directory: a file, or a link even when it
// leads nowhere (its reading then fails). By the bytes of its name.
bool NamesFileOrLink(const QString &path);

// Throws RunTimeError(BadFileName) for a typed name that would reach outside the program
// directory or that no file system takes: a directory separator, a NUL, "." or "..".
void CheckSafeName(const QString &name);

// The path for name + extension in the program directory: the existing file whose name
// matches without regard to case, else a new path spelt as typed. Checks the name first.
QString ProgramFileFor(const QString &name, const QString &extension);

} // namespace Files
