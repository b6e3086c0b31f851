#include "WholeFiles.h"

#include "NativeNames.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    const QByteArray native = NativeName(file.fileName());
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
    fd_ = ::open(NativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

// Temporaries of unknown owner are stale once older than this: a writer that was killed
// before this program began.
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
    return NativeName(path);
}

// The folder part of a path, as written: "." for a bare name.
QByteArray DirectoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool IsDirectory(const QByteArray &path)
{
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The file a write to path replaces: path itself, or with Follow the end of its chain of links
// (which need not exist yet).
QByteArray FinalPath(const QByteArray &path, Links links)
{
    if (links == Links::Replace)
        return path;
    QByteArray at = path;
    for (int depth = 0; depth < 64; ++depth) {
        struct stat status = {};
        if (::lstat(at.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(at.constData(), target.data(), std::size_t(PATH_MAX));
        if (length <= 0 || length >= PATH_MAX)
            break;
        target.truncate(qsizetype(length));
        at = target.startsWith('/') ? target : DirectoryOf(at) + '/' + target;
    }
    return at;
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

// The whole of a small file of /proc; empty when it cannot be read.
QByteArray ProcFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[1024];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(got));
    ::close(fd);
    return bytes;
}

// This boot of the machine, a few characters of its random identity ("0" when unknown): a
// process id and start time name one process of one boot only.
const QByteArray &Boot()
{
    static const QByteArray boot = [] {
        const QByteArray id = ProcFile("/proc/sys/kernel/random/boot_id").left(8);
        return id.size() == 8 ? id : QByteArrayLiteral("0");
    }();
    return boot;
}

// What /proc says of a process: whether it runs (a zombie does not) and when it started, in
// clock ticks since the boot.
struct ProcessState
{
    bool known = false; // /proc answered
    bool running = false;
    QByteArray start;
};

ProcessState StateOf(qint64 pid)
{
    const QByteArray stat = ProcFile("/proc/" + QByteArray::number(pid) + "/stat");
    ProcessState state;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses; the start time is
    // the 22nd field, the 20th after the name.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) {
        // No such process, or no /proc: the system's own answer then.
        state.known = ::access("/proc/self/stat", R_OK) == 0;
        state.running = state.known ? false : (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
        return state;
    }
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    state.known = true;
    state.running = !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
    state.start = fields.value(19);
    return state;
}

// The part of a temporary's name after the prefix that names its owner: "boot-pid-start-".
QByteArray OwnerTag(qint64 pid, const QByteArray &start)
{
    return Boot() + '-' + QByteArray::number(pid) + '-' + (start.isEmpty() ? "0" : start) + '-';
}

// This process's tag, read again after a fork. The window may write from a worker thread.
QByteArray OwnTag()
{
    static std::mutex guard;
    static pid_t taggedPid = 0;
    static QByteArray tag;
    const std::lock_guard<std::mutex> lock(guard);
    if (taggedPid != ::getpid()) {
        taggedPid = ::getpid();
        tag = OwnerTag(taggedPid, StateOf(taggedPid).start);
    }
    return tag;
}

// Whether the owner named in a temporary's name (its part after the prefix) still runs, or may:
// nothing when the name names no owner of this boot.
std::optional<bool> OwnerRunning(QByteArrayView rest)
{
    const QList<QByteArray> parts = rest.toByteArray().split('-');
    if (parts.size() != 4 || parts[0] != Boot())
        return std::nullopt;
    bool ok = false;
    const qint64 pid = parts[1].toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    const ProcessState state = StateOf(pid);
    // Another process that took the id since has another start.
    return state.running && (parts[2] == "0" || state.start.isEmpty() || state.start == parts[2]);
}

QByteArray RandomPart()
{
    return QByteArray::number(quint64(QRandomGenerator::global()->generate64()), 36);
}

QByteArray NewTemporaryName(const QByteArray &directory)
{
    return directory + '/' + Native(TemporaryPrefix()) + OwnTag() + RandomPart();
}

// The same open flags as a named temporary's, without a name: the file system may not know
// O_TMPFILE (then EOPNOTSUPP, or EISDIR from a kernel that takes it for O_DIRECTORY).
int OpenUnnamed(const QByteArray &directory)
{
    const int fd = ::open(directory.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        errno = EOPNOTSUPP;
    return fd;
}

// A new temporary with a name in directory, exclusively created; -1 with errno set when none
// can be made.
int CreateNamed(const QByteArray &directory, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = NewTemporaryName(directory);
        const int fd
            = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the unnamed file open at fd the name in directory; false with errno set.
bool LinkUnnamed(int fd, const QByteArray &directory, QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = NewTemporaryName(directory);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            return true;
        // Without /proc; this way takes a privilege that a writer rarely has.
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

} // namespace

QString TemporaryPrefix()
{
    return QStringLiteral(".jeudelavie-tmp-");
}

QString TemporaryPrefixOf(qint64 pid)
{
    const ProcessState state = StateOf(pid);
    if (!state.running)
        return {};
    return TemporaryPrefix() + QString::fromLatin1(OwnerTag(pid, state.start));
}

void RemoveStaleTemporaries(const QString &directory)
{
    const QByteArray prefix = Native(TemporaryPrefix());
    const int folder = ::open(Native(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    DIR *entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const std::optional<bool> running = OwnerRunning(name.sliced(prefix.size()));
        if (running == true)
            continue; // its owner may still lock it, rename it or be about to
        const int fd
            = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        // Of an owner gone, at any age; of no known owner, only when older than this program.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
            && (running == false || Before(status.st_mtim, ProgramStart))
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(entries);
}

bool SameFile(const QString &a, const QString &b)
{
    const QByteArray first = FinalPath(Native(a), Links::Follow);
    const QByteArray second = FinalPath(Native(b), Links::Follow);
    struct stat one = {}, other = {};
    if (::stat(first.constData(), &one) == 0 && ::stat(second.constData(), &other) == 0)
        return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
    // Not both there yet: the same folder (whatever links lead to it) and the same name.
    const auto resolved = [](const QByteArray &path) {
        const QByteArray directory = DirectoryOf(path);
        char *real = ::realpath(directory.constData(), nullptr);
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        QByteArray full = (real ? QByteArray(real) : directory) + '/' + name;
        std::free(real);
        return full;
    };
    return resolved(first) == resolved(second);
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

PreparedWrite::~PreparedWrite()
{
    Discard();
}

void PreparedWrite::Discard()
{
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
    temporary_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::optional<WriteFailure> PreparedWrite::Prepare(
    const QString &path, const Produce &produce, Links links)
{
    Discard();
    path_ = path;
    target_ = FinalPath(Native(path), links);
    struct stat existing = {};
    const bool exists = ::lstat(target_.constData(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return Failure(path, WriteFailure::Step::Open, EISDIR);
        if (S_ISREG(existing.st_mode) && ::access(target_.constData(), W_OK) != 0)
            return Failure(path, WriteFailure::Step::Refused, EACCES);
        // Only Replace reaches a link here, and replaces it whatever it points to.
        if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
            return Failure(path, WriteFailure::Step::NotAFile, 0);
    }
    directory_ = DirectoryOf(target_);
    RemoveStaleTemporaries(NameFromNative(directory_));

    fd_ = OpenUnnamed(directory_);
    if (fd_ < 0 && errno == EOPNOTSUPP)
        fd_ = CreateNamed(directory_, temporary_);
    if (fd_ < 0) {
        const int cause = errno;
        temporary_.clear();
        return Failure(path, WriteFailure::Step::Open, cause);
    }
    // Locked before it has a name, or at once after: a sweep that finds it unlocked also finds
    // its owner running.
    ::flock(fd_, LOCK_EX);
    const auto fail = [&](WriteFailure::Step step, int cause) {
        Discard();
        return Failure(path, step, cause);
    };
    if (exists && S_ISREG(existing.st_mode))
        ::fchmod(fd_, existing.st_mode & 07777); // the replaced file's permissions
    try {
        FileSink sink(fd_);
        produce(sink);
        sink.Finish();
    } catch (const WriteFailed &failed) {
        return fail(WriteFailure::Step::Write, failed.cause);
    } catch (...) {
        // The writer gave up (no memory, a cancel): nothing replaced, nothing left behind.
        Discard();
        throw;
    }
    // A full disk or a failing device may only say so here.
    if (::fsync(fd_) != 0)
        return fail(WriteFailure::Step::Commit, errno);
    return std::nullopt;
}

std::optional<WriteFailure> PreparedWrite::Stage()
{
    if (fd_ < 0)
        return Failure(path_, WriteFailure::Step::Commit, EBADF);
    if (!temporary_.isEmpty())
        return std::nullopt;
    if (!LinkUnnamed(fd_, directory_, temporary_)) {
        const int cause = errno;
        Discard();
        return Failure(path_, WriteFailure::Step::Commit, cause);
    }
    return std::nullopt;
}

std::optional<WriteFailure> PreparedWrite::Commit()
{
    if (const std::optional<WriteFailure> failure = Stage())
        return failure;
    // Renamed while still locked, so that no sweep takes it in between.
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        const int cause = errno;
        Discard();
        return Failure(path_, WriteFailure::Step::Commit, cause);
    }
    temporary_.clear();
    Discard();
    return std::nullopt;
}

std::optional<WriteFailure> CommitAll(std::initializer_list<PreparedWrite *> writes)
{
    std::vector<PreparedWrite *> prepared;
    for (PreparedWrite *write : writes) {
        if (write->Prepared())
            prepared.push_back(write);
    }
    for (PreparedWrite *write : prepared) {
        if (const std::optional<WriteFailure> failure = write->Stage()) {
            for (PreparedWrite *other : prepared)
                other->Discard();
            return failure;
        }
    }
    std::optional<WriteFailure> first;
    for (PreparedWrite *write : prepared) {
        std::optional<WriteFailure> failure = write->Commit();
        if (failure && !first)
            first = std::move(failure);
    }
    return first;
}

std::optional<WriteFailure> TryWriteFileAtomically(
    const QString &path, const Produce &produce, Links links)
{
    PreparedWrite write;
    if (std::optional<WriteFailure> failure = write.Prepare(path, produce, links))
        return failure;
    return write.Commit();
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
        const QByteArray path = Native(failure.path);
        if (IsDirectory(path))
            return RunTimeError(ErrorCode::PathFileAccess);
        if (!IsDirectory(DirectoryOf(path)))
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
