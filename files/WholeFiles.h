#pragma once

// Whole files in and out, for the window and the runner alike: a checked read, the one atomic
// writer and a checked append. Failures carry the system's cause, so that a caller can say why
// as well as that a write failed.

#include "RunTimeError.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

class QFile;

namespace Files {

// What a read takes besides a regular file.
enum class Sources {
    // Nothing else, and the open never waits: a FIFO would block the window until someone
    // writes to it, and a device such as /dev/zero never ends.
    RegularFiles,
    // Also pipes, which end (the runner reads standard input through /dev/stdin); still no
    // device and no directory.
    AlsoPipes,
};

// Opens file (named, not yet open) for reading. Throws RunTimeError: FileNotFound,
// PermissionDenied or PathFileAccess.
void OpenForReading(QFile &file, Sources sources = Sources::RegularFiles);

// The whole content of the file at path. Throws RunTimeError (a failed read is DeviceIo).
QByteArray ReadWholeFile(const QString &path, Sources sources = Sources::RegularFiles);

// The run-time error for a read that failed once the file was open.
MdlGame::RunTimeError ReadError();

// Why a write did not happen.
struct WriteFailure
{
    enum class Step {
        Refused, // the target exists and is not writable; nothing was tried
        Open, // the temporary file (or, for an append, the file) could not be opened
        Write, // a write or the flush of what was buffered
        Commit, // the temporary's last flush, close and rename over the target
    };
    QString path; // the target
    Step step = Step::Write;
    int cause = 0; // errno just after the failing call, 0 when the system gave none
    QFileDevice::FileError qtError = QFileDevice::NoError;
};

// Replaces (or creates) the file at path with bytes, but only once they are all written: the
// bytes go to a temporary file beside the target, every write, the flush and the commit are
// checked, and only then is the temporary renamed over the target. On failure the previous
// file stays as it was and no temporary is left. A target that exists and is not writable is
// refused. Returns the failure, nothing on success.
[[nodiscard]] std::optional<WriteFailure> TryWriteFileAtomically(
    const QString &path, const QByteArray &bytes);

// Appends bytes to the file at path, creating it; the write and the flush are checked.
[[nodiscard]] std::optional<WriteFailure> TryAppendToFile(
    const QString &path, const QByteArray &bytes);

// The run-time error the commands report for a failed write: PermissionDenied, PathNotFound,
// PathFileAccess, DiskFull, BadFileName (a name too long) or DeviceIo.
MdlGame::RunTimeError ErrorOf(const WriteFailure &failure);

// The same two, throwing ErrorOf(failure).
void WriteFileAtomically(const QString &path, const QByteArray &bytes);
void AppendToFile(const QString &path, const QByteArray &bytes);

} // namespace Files
