#include "WholeFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;

namespace {

RunTimeError OpenErrorOf(int error)
{
    switch (error) {
    case ENOENT: // a dangling link too
    case ENOTDIR:
        return RunTimeError(ErrorCode::FileNotFound);
    case EACCES:
    case EPERM:
        return RunTimeError(ErrorCode::PermissionDenied);
    default:
        return RunTimeError(ErrorCode::PathFileAccess);
    }
}

bool Accepts(Sources sources, mode_t mode)
{
    if (S_ISREG(mode))
        return true;
    return sources == Sources::AlsoPipes && !S_ISCHR(mode) && !S_ISBLK(mode) && !S_ISDIR(mode);
}

WriteFailure FailureOf(const QFileDevice &file, WriteFailure::Step step, int cause)
{
    return WriteFailure { file.fileName(), step, cause, file.error() };
}

} // namespace

void OpenForReading(QFile &file, Sources sources)
{
    const QByteArray native = QFile::encodeName(file.fileName());
    // Without O_NONBLOCK, opening a FIFO waits for a writer; for a regular file it changes
    // nothing. A pipe the runner is given is opened as a pipe is meant to be, waiting.
    const int flags = O_RDONLY | O_CLOEXEC | (sources == Sources::RegularFiles ? O_NONBLOCK : 0);
    const int fd = ::open(native.constData(), flags);
    if (fd < 0)
        throw OpenErrorOf(errno);
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !Accepts(sources, status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw RunTimeError(ErrorCode::PathFileAccess);
    }
}

QByteArray ReadWholeFile(const QString &path, Sources sources)
{
    QFile file(path);
    OpenForReading(file, sources);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReadError();
    return bytes;
}

RunTimeError ReadError()
{
    return RunTimeError(ErrorCode::DeviceIo);
}

std::optional<WriteFailure> TryWriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isDir() && !existing.isWritable())
        return WriteFailure { path, WriteFailure::Step::Refused, EACCES };
    // QSaveFile writes a temporary file beside the target and renames it over the target on
    // commit; without the direct-write fallback a failure never touches the old file.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return FailureOf(file, WriteFailure::Step::Open, errno);
    // Qt 6.4's commit() renames even when flushing its buffer failed (a file-size limit left
    // a truncated file in place of the old one): flush and check first.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return FailureOf(file, WriteFailure::Step::Write, errno);
    errno = 0;
    if (!file.commit())
        return FailureOf(file, WriteFailure::Step::Commit, errno);
    return std::nullopt;
}

std::optional<WriteFailure> TryAppendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return FailureOf(file, WriteFailure::Step::Open, errno);
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return FailureOf(file, WriteFailure::Step::Write, errno);
    return std::nullopt;
}

RunTimeError ErrorOf(const WriteFailure &failure)
{
    switch (failure.step) {
    case WriteFailure::Step::Refused:
        return RunTimeError(ErrorCode::PermissionDenied);
    case WriteFailure::Step::Open: {
        const QFileInfo info(failure.path);
        if (info.isDir())
            return RunTimeError(ErrorCode::PathFileAccess);
        if (!QFileInfo(info.absolutePath()).isDir())
            return RunTimeError(ErrorCode::PathNotFound);
        if (failure.qtError == QFileDevice::PermissionsError)
            return RunTimeError(ErrorCode::PermissionDenied);
        if (failure.qtError == QFileDevice::ResourceError)
            return RunTimeError(ErrorCode::DiskFull);
        return RunTimeError(ErrorCode::PathFileAccess);
    }
    case WriteFailure::Step::Write:
    case WriteFailure::Step::Commit:
        break;
    }
    // Qt 6.4 says "resource error" for a full disk only when the first write fails; a short
    // write that then ran out of room, or a commit whose rename refused the name, come back as
    // plain write or rename errors.
    if (failure.cause == ENOSPC || failure.cause == EDQUOT
        || failure.qtError == QFileDevice::ResourceError)
        return RunTimeError(ErrorCode::DiskFull);
    if (failure.cause == ENAMETOOLONG)
        return RunTimeError(ErrorCode::BadFileName);
    return RunTimeError(ErrorCode::DeviceIo);
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<WriteFailure> failure = TryWriteFileAtomically(path, bytes))
        throw ErrorOf(*failure);
}

void AppendToFile(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<WriteFailure> failure = TryAppendToFile(path, bytes))
        throw ErrorOf(*failure);
}

} // namespace Files
