#pragma once

// How the commands reach files of the program directory, and how file-system failures become
// run-time errors.

#include "RunTimeError.h"

#include <QByteArray>
#include <QString>

class QFile;
class QFileDevice;

namespace MdlGame {

// Throws RunTimeError(BadFileName) for a typed name that would reach outside the program
// directory or that no file system takes: a directory separator, a NUL, "." or "..".
void CheckSafeName(const QString &name);

// The path for name + extension in the program directory: the existing file whose name
// matches without regard to case, else a new path spelt as typed. Checks the name first.
QString ProgramFileFor(const QString &name, const QString &extension);

// Replaces (or creates) the file at path with bytes only once they are all written: on any
// failure the previous file stays as it was and no partial file is left. A read-only file is
// refused. Throws RunTimeError.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// Opens file (named, not yet open) for reading. Anything but a regular file is refused
// without waiting on it: a FIFO would block the program until someone writes to it, and a
// device such as /dev/zero never ends. Throws RunTimeError.
void OpenForReading(QFile &file);

// The whole content of the file at path. Throws RunTimeError.
QByteArray ReadWholeFile(const QString &path);

// The run-time error for a failed open of file, and for a failed write or read.
enum class Access { Read, Write };
RunTimeError OpenError(const QFileDevice &file, Access access);
RunTimeError WriteError(const QFileDevice &file);
RunTimeError ReadError();

// Inside a catch block: the exception being handled as a run-time error (an allocation
// failure is error 7, "Mémoire insuffisante").
RunTimeError CaughtRunTimeError();

} // namespace MdlGame
