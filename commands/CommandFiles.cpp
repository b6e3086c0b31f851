#include "CommandFiles.h"

#include "Toolkit.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace MdlGame {

void CheckSafeName(const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)) || name == QLatin1String(".") || name == QLatin1String(".."))
        throw RunTimeError(ErrorCode::BadFileName);
}

QString ProgramFileFor(const QString &name, const QString &extension)
{
    CheckSafeName(name);
    const QString fileName = name + extension;
    const QString existing = Toolkit::FindFileNoCase(fileName);
    return existing.isEmpty() ? Toolkit::ProgramPath(fileName) : existing;
}

RunTimeError OpenError(const QFileDevice &file, Access access)
{
    const QFileInfo info(file.fileName());
    if (info.isDir())
        return RunTimeError(ErrorCode::PathFileAccess);
    if (!QFileInfo(info.absolutePath()).isDir())
        return RunTimeError(ErrorCode::PathNotFound);
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return RunTimeError(ErrorCode::PermissionDenied);
    case QFileDevice::ResourceError:
        return RunTimeError(ErrorCode::DiskFull);
    default:
        break;
    }
    if (!info.exists() && access == Access::Read)
        return RunTimeError(ErrorCode::FileNotFound);
    return RunTimeError(ErrorCode::PathFileAccess);
}

RunTimeError WriteError(const QFileDevice &file)
{
    // Read first, before any other call can change it. Qt 6.4 says "resource error" for a full
    // disk only when the first write fails; a short write that then ran out of room, or a
    // commit whose rename refused the name, come back as plain write or rename errors.
    const int cause = errno;
    if (cause == ENOSPC || cause == EDQUOT || file.error() == QFileDevice::ResourceError)
        return RunTimeError(ErrorCode::DiskFull);
    if (cause == ENAMETOOLONG)
        return RunTimeError(ErrorCode::BadFileName);
    return RunTimeError(ErrorCode::DeviceIo);
}

RunTimeError ReadError()
{
    return RunTimeError(ErrorCode::DeviceIo);
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isDir() && !existing.isWritable())
        throw RunTimeError(ErrorCode::PermissionDenied);
    // QSaveFile writes a temporary file beside the target and renames it over the target on
    // commit; without the direct-write fallback a failure never touches the old file.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw OpenError(file, Access::Write);
    // Qt 6.4's commit() renames even when flushing its buffer failed (a file-size limit left
    // a truncated file in place of the old one): flush and check first.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        throw WriteError(file);
    if (!file.commit())
        throw WriteError(file);
}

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

} // namespace

void OpenForReading(QFile &file)
{
    const QByteArray native = QFile::encodeName(file.fileName());
    // Without O_NONBLOCK, opening a FIFO waits for a writer; for a regular file it changes
    // nothing.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw OpenErrorOf(errno);
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw RunTimeError(ErrorCode::PathFileAccess);
    }
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    OpenForReading(file);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReadError();
    return bytes;
}

RunTimeError CaughtRunTimeError()
{
    try {
        throw;
    } catch (const RunTimeError &error) {
        return error;
    } catch (const std::bad_alloc &) {
        return RunTimeError(ErrorCode::OutOfMemory);
    } catch (const std::invalid_argument &) {
        return RunTimeError(ErrorCode::Overflow);
    } catch (const std::out_of_range &) {
        return RunTimeError(ErrorCode::Overflow);
    } catch (...) {
        return RunTimeError(ErrorCode::DeviceIo);
    }
}

} // namespace MdlGame
