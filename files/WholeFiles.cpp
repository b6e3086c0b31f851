#include "WholeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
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

namespace {

// A FIFO opened without waiting reads its end at once when nobody writes to it, and says "try
// again" while a writer is there with nothing written yet. What the probe reads is kept.
void RefusePipeWithoutWriter(int fd, QByteArray &bytes)
{
    char first = 0;
    ssize_t got;
    do
        got = ::read(fd, &first, 1);
    while (got < 0 && errno == EINTR);
    if (got == 0)
        throw RunTimeError(ErrorCode::PathFileAccess, "Tube sans écrivain");
    if (got < 0 && errno != EAGAIN)
        throw ReadError();
    if (got == 1)
        bytes.append(first);
    // A writer is there: wait for what it writes, to its end.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

// Up to count more bytes from file appended to bytes; fewer only at the end of the file.
void ReadMore(InputFile &file, QByteArray &bytes, qint64 count)
{
    constexpr qint64 Chunk = 1 << 20;
    while (count > 0) {
        const qsizetype at = bytes.size();
        const qint64 step = std::min(count, Chunk);
        bytes.resize(at + qsizetype(step));
        const std::ptrdiff_t got = file.Read(bytes.data() + at, std::ptrdiff_t(step));
        bytes.resize(at + qsizetype(got));
        if (got == 0)
            return;
        count -= got;
    }
}

} // namespace

InputFile::InputFile(const QString &path, Sources sources)
{
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw OpenErrorOf(errno);
    try {
        struct stat status = {};
        if (::fstat(fd_, &status) != 0 || S_ISDIR(status.st_mode) || S_ISCHR(status.st_mode)
            || S_ISBLK(status.st_mode) || !Accepts(sources, status.st_mode))
            throw RunTimeError(ErrorCode::PathFileAccess);
        regular_ = S_ISREG(status.st_mode);
        size_ = regular_ ? qint64(status.st_size) : 0;
        if (!regular_)
            RefusePipeWithoutWriter(fd_, probed_);
        else
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

InputFile::~InputFile()
{
    ::close(fd_);
}

std::ptrdiff_t InputFile::Read(char *data, std::ptrdiff_t size)
{
    if (!probed_.isEmpty() && size > 0) {
        const std::ptrdiff_t count = std::min<std::ptrdiff_t>(size, probed_.size());
        std::memcpy(data, probed_.constData(), std::size_t(count));
        probed_.remove(0, qsizetype(count));
        return count;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, data, std::size_t(size));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throw ReadError();
    }
}

void InputFile::Rewind()
{
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        throw ReadError();
}

QByteArray ReadRest(MdlGame::ByteSource &source, qint64 expected)
{
    QByteArray bytes;
    // Room for all at once: grown by doubling, the array would briefly need twice the file.
    if (expected > 0 && expected < std::numeric_limits<qsizetype>::max() / 2)
        bytes.reserve(qsizetype(expected) + 1);
    constexpr qsizetype Chunk = qsizetype(1) << 16;
    for (;;) {
        const qsizetype at = bytes.size();
        bytes.resize(at + Chunk);
        const std::ptrdiff_t got = source.Read(bytes.data() + at, Chunk);
        bytes.resize(at + qsizetype(got));
        if (got == 0)
            return bytes;
    }
}

QByteArray ReadInput(const QString &path, qsizetype headBytes, const ExtentOf &extentOf)
{
    InputFile file(path);
    QByteArray bytes;
    // Room for all at once: grown by doubling, the array would briefly need twice the file.
    const auto reserve = [&](qint64 most) {
        if (file.Regular())
            bytes.reserve(qsizetype(std::min(file.Size(), most)) + 1);
    };
    if (!extentOf) {
        reserve(file.Size());
        ReadMore(file, bytes, std::numeric_limits<qint64>::max());
        return bytes;
    }
    ReadMore(file, bytes, headBytes);
    const std::optional<Extent> extent = extentOf(bytes);
    reserve(extent ? extent->maximum : file.Size());
    if (!extent) {
        ReadMore(file, bytes, std::numeric_limits<qint64>::max());
        return bytes;
    }
    // Too short for what its header says: its reader refuses it from the head alone, with the
    // format's own message.
    if (file.Regular() && file.Size() < extent->minimum)
        return bytes;
    ReadMore(file, bytes, extent->maximum - bytes.size());
    return bytes;
}

RunTimeError ReadError()
{
    return RunTimeError(ErrorCode::DeviceIo);
}

namespace {

// Stale temporaries are those older than this: a writer that was killed before it began.
const timespec ProgramStart = [] {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool Before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// The file a write to path replaces: path itself, or with Follow the end of its chain of links
// (which need not exist yet).
QString FinalPath(const QString &path, Links links)
{
    if (links == Links::Replace)
        return path;
    QFileInfo info(path);
    for (int depth = 0; depth < 64 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

WriteFailure Failure(const QString &path, WriteFailure::Step step, int cause)
{
    return WriteFailure { path, step, cause, QFileDevice::NoError };
}

bool WriteAll(int fd, const char *next, std::size_t left)
{
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        next += written;
        left -= std::size_t(written);
    }
    return true;
}

// A new temporary in directory, exclusively created and locked: the lock tells cleaners that a
// live writer still needs it. -1 with errno set when none can be made.
int CreateTemporary(const QString &directory, QString &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QDir(directory).filePath(
            TemporaryPrefix() + QString::number(QRandomGenerator::global()->generate64(), 36));
        const int fd = ::open(
            Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

QString TemporaryPrefix()
{
    return QStringLiteral(".jeudelavie-tmp-");
}

void RemoveStaleTemporaries(const QString &directory)
{
    const QStringList names = QDir(directory).entryList(
        { TemporaryPrefix() + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QByteArray path = Native(QDir(directory).filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
            && Before(status.st_mtim, ProgramStart) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

namespace {

// A write to the temporary that failed, with errno just after it.
struct WriteFailed
{
    int cause;
};

// What a writer puts goes to the temporary a chunk at a time.
class FileSink final : public MdlGame::ByteSink
{
public:
    explicit FileSink(int fd)
        : fd_(fd)
    { }

protected:
    void Take(const char *data, std::size_t size) override
    {
        if (!WriteAll(fd_, data, size))
            throw WriteFailed { errno };
    }

private:
    int fd_;
};

} // namespace

std::optional<WriteFailure> TryWriteFileAtomically(
    const QString &path, const Produce &produce, Links links)
{
    const QString target = FinalPath(path, links);
    struct stat existing = {};
    const bool exists = ::lstat(Native(target).constData(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return Failure(path, WriteFailure::Step::Open, EISDIR);
        if (S_ISREG(existing.st_mode) && ::access(Native(target).constData(), W_OK) != 0)
            return Failure(path, WriteFailure::Step::Refused, EACCES);
        // Only Replace reaches a link here, and replaces it whatever it points to.
        if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
            return Failure(path, WriteFailure::Step::NotAFile, 0);
    }
    const QString directory = QFileInfo(target).absolutePath();
    RemoveStaleTemporaries(directory);

    QString temporary;
    const int fd = CreateTemporary(directory, temporary);
    if (fd < 0)
        return Failure(path, WriteFailure::Step::Open, errno);
    const auto discard = [&] {
        ::unlink(Native(temporary).constData());
        ::close(fd);
    };
    const auto fail = [&](WriteFailure::Step step, int cause) {
        discard();
        return Failure(path, step, cause);
    };
    if (exists && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777); // the replaced file's permissions
    try {
        FileSink sink(fd);
        produce(sink);
        sink.Finish();
    } catch (const WriteFailed &failed) {
        return fail(WriteFailure::Step::Write, failed.cause);
    } catch (...) {
        // The writer gave up (no memory, a cancel): nothing replaced, nothing left behind.
        discard();
        throw;
    }
    // A full disk or a failing device may only say so here.
    if (::fsync(fd) != 0)
        return fail(WriteFailure::Step::Commit, errno);
    // Renamed while still locked, so that no cleaner takes it in between.
    if (::rename(Native(temporary).constData(), Native(target).constData()) != 0)
        return fail(WriteFailure::Step::Commit, errno);
    ::close(fd);
    return std::nullopt;
}

std::optional<WriteFailure> TryWriteFileAtomically(
    const QString &path, const QByteArray &bytes, Links links)
{
    return TryWriteFileAtomically(
        path,
        [&](MdlGame::ByteSink &sink) { sink.Put(bytes.constData(), std::size_t(bytes.size())); },
        links);
}

std::optional<WriteFailure> TryAppendToFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = Native(path);
    constexpr int Flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(native.constData(), Flags, 0666);
    if (fd < 0 && errno == ELOOP) {
        // A link where the file should be: the file takes the link's place, and whatever the
        // link leads to (outside the folder, perhaps) is never written.
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return WriteFailure { path, WriteFailure::Step::Open, errno, QFileDevice::OpenError };
        fd = ::open(native.constData(), Flags | O_EXCL, 0666);
    }
    if (fd < 0)
        return WriteFailure { path, WriteFailure::Step::Open, errno, QFileDevice::OpenError };
    QFile file(path);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FailureOf(file, WriteFailure::Step::Open, 0);
    }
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
    case WriteFailure::Step::NotAFile:
        return RunTimeError(ErrorCode::PathFileAccess);
    case WriteFailure::Step::Open: {
        const QFileInfo info(failure.path);
        if (info.isDir())
            return RunTimeError(ErrorCode::PathFileAccess);
        if (!QFileInfo(info.absolutePath()).isDir())
            return RunTimeError(ErrorCode::PathNotFound);
        if (failure.qtError == QFileDevice::PermissionsError || failure.cause == EACCES
            || failure.cause == EPERM || failure.cause == EROFS)
            return RunTimeError(ErrorCode::PermissionDenied);
        if (failure.qtError == QFileDevice::ResourceError)
            return RunTimeError(ErrorCode::DiskFull);
        break;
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
    if (failure.step == WriteFailure::Step::Open)
        return RunTimeError(ErrorCode::PathFileAccess);
    return RunTimeError(ErrorCode::DeviceIo);
}

QString CauseOf(const WriteFailure &failure)
{
    if (failure.step == WriteFailure::Step::NotAFile)
        return QStringLiteral("Pas un fichier ordinaire (périphérique ou tube nommé)");
    if (failure.cause == EFBIG)
        return QStringLiteral("Fichier trop volumineux");
    return QString::fromStdString(ErrorOf(failure).Description());
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes, Links links)
{
    if (const std::optional<WriteFailure> failure = TryWriteFileAtomically(path, bytes, links))
        throw ErrorOf(*failure);
}

void WriteFileAtomically(const QString &path, const Produce &produce, Links links)
{
    if (const std::optional<WriteFailure> failure = TryWriteFileAtomically(path, produce, links))
        throw ErrorOf(*failure);
}

void AppendToFile(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<WriteFailure> failure = TryAppendToFile(path, bytes))
        throw ErrorOf(*failure);
}

} // namespace Files
