#pragma once

// Whole files in and out, for the window and the runner alike: a checked read, the one atomic
// writer and a checked append. Failures carry the system's cause, so that a caller can say why
// as well as that a write failed.

#include "ByteSink.h"
#include "ByteSource.h"
#include "RunTimeError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <functional>
#include <initializer_list>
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

// How many bytes a whole file needs, as its first bytes tell: the body of a file shorter than
// minimum is not read, and no more than maximum is ever read.
struct Extent
{
    qint64 minimum = 0;
    qint64 maximum = 0;
};
// From the first bytes of a file (fewer when it is shorter); nothing: the whole file is read.
using ExtentOf = std::function<std::optional<Extent>(QByteArrayView head)>;

// The runner's input at path. A regular file, or a pipe that has a writer (standard input
// through /dev/stdin), read to its end; a FIFO that nobody writes to is refused at once rather
// than waited on, and so are devices and directories. With headBytes and extentOf, the first
// headBytes bytes are read, then only as many more as extentOf says. Throws RunTimeError:
// FileNotFound, PermissionDenied, PathFileAccess, DeviceIo. A regular file shorter than the
// minimum gives its head only, for its reader to refuse.
QByteArray ReadInput(const QString &path, qsizetype headBytes = 0, const ExtentOf &extentOf = {});

// An input read a chunk at a time, opened as ReadInput opens it (with Sources::AlsoPipes) or as
// OpenForReading does for regular files only, never waiting for a FIFO's writer. Throws
// RunTimeError as they do; a failed read is DeviceIo.
class InputFile final : public MdlGame::ByteSource
{
public:
    explicit InputFile(const QString &path, Sources sources = Sources::AlsoPipes);
    ~InputFile() override;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override;
    bool CanRewind() const override { return regular_; }
    void Rewind() override;
    bool Regular() const { return regular_; }
    // A regular file's length when it was opened.
    qint64 Size() const { return size_; }

private:
    int fd_ = -1;
    bool regular_ = false;
    qint64 size_ = 0;
    QByteArray probed_; // what the check for a pipe's writer read
};

// What is left of source, whole; expected, when known, is about how much that is.
QByteArray ReadRest(MdlGame::ByteSource &source, qint64 expected = 0);

// The run-time error for a read that failed once the file was open.
MdlGame::RunTimeError ReadError();

// Why a write did not happen.
struct WriteFailure
{
    enum class Step {
        Refused, // the target exists and is not writable; nothing was tried
        NotAFile, // the target is a device, a FIFO or a socket; nothing was tried
        Open, // the temporary file (or, for an append, the file) could not be opened
        Write, // a write or the flush of what was buffered
        Commit, // the temporary's last flush, close and rename over the target
    };
    QString path; // the target
    Step step = Step::Write;
    int cause = 0; // errno just after the failing call, 0 when the system gave none
    QFileDevice::FileError qtError = QFileDevice::NoError;
};

// What a write does with a target that is a symbolic link.
enum class Links {
    // Replaces the link itself by the new file; whatever it pointed to is never written. The
    // window: nothing it saves lands outside its folder.
    Replace,
    // Replaces the file the link leads to, as a shell's redirection would. The runner.
    Follow,
};

// Replaces (or creates) the file at path with bytes, but only once they are all written: the
// bytes go to a temporary file beside the target, every write, the sync, the close and the
// rename are checked, and only then is the temporary renamed over the target. On failure the
// previous file stays as it was and no temporary is left. A target that exists and is not
// writable, or that is not a regular file (a device, a FIFO, a link to one), is refused. Stale
// temporaries in the target's folder are removed first. Returns the failure, nothing on
// success.
//
// The temporary has no name while it is written where the file system allows (O_TMPFILE): a
// writer killed then leaves nothing. It gets one only just before the rename, or from the start
// elsewhere, and that name (TemporaryPrefix(), then the owner's boot, process id and start
// time) tells every other writer whose it is: a sweep removes it only once its owner is gone.
[[nodiscard]] std::optional<WriteFailure> TryWriteFileAtomically(
    const QString &path, const QByteArray &bytes, Links links = Links::Replace);
// The same with the bytes that produce puts into the sink it is given, which go to the temporary
// a chunk at a time as they come: a file of gigabytes is never held whole. An exception from
// produce (other than a failed write, which is a WriteFailure) leaves as the failure does, the
// previous file as it was and no temporary, and is thrown on.
using Produce = std::function<void(MdlGame::ByteSink &sink)>;
[[nodiscard]] std::optional<WriteFailure> TryWriteFileAtomically(
    const QString &path, const Produce &produce, Links links = Links::Replace);

// The atomic write in its steps, for files that are replaced together or not at all: every
// temporary is prepared, then CommitAll names them all before it renames the first. Destroyed
// before its commit, it leaves the target as it was and no temporary.
class PreparedWrite
{
public:
    PreparedWrite() = default;
    ~PreparedWrite();
    PreparedWrite(const PreparedWrite &) = delete;
    PreparedWrite &operator=(const PreparedWrite &) = delete;

    // Checks the target, then writes and syncs the whole temporary; the target is not touched.
    // Throws on what produce throws, as TryWriteFileAtomically does.
    [[nodiscard]] std::optional<WriteFailure> Prepare(
        const QString &path, const Produce &produce, Links links = Links::Replace);
    // Gives a prepared temporary its name beside the target (one made with a name has it).
    [[nodiscard]] std::optional<WriteFailure> Stage();
    // Renames the staged temporary over the target.
    [[nodiscard]] std::optional<WriteFailure> Commit();
    // Drops the temporary, named or not; the target stays as it was.
    void Discard();
    // Prepared and neither committed nor discarded since.
    bool Prepared() const { return fd_ >= 0; }

private:
    QString path_; // as given, for failures
    QByteArray target_; // the file replaced
    QByteArray directory_;
    QByteArray temporary_; // its name, once it has one
    int fd_ = -1;
};

// Stages every prepared write (those never prepared are no part of it), then commits them in
// order: when one cannot be staged, none is committed and no temporary is left. Returns the
// first failure.
[[nodiscard]] std::optional<WriteFailure> CommitAll(std::initializer_list<PreparedWrite *> writes);

// How every temporary file of the writer begins. The load dialog never lists such files.
QString TemporaryPrefix();
// How the names of the temporaries of the running process pid begin; empty when there is no
// such process.
QString TemporaryPrefixOf(qint64 pid);

// Removes the temporaries that writers killed half-way left in directory: those whose owner
// (named in them) is no longer running, and those of unknown owner that are older than this
// program's start; never one a live writer holds locked. The window calls it at start-up; every
// atomic write does it in its target's folder.
void RemoveStaleTemporaries(const QString &directory);

// Whether a and b name the same file: the same device and inode when both exist, else the same
// path once links and the folders' own links are resolved. For arguments that must not be
// written over one another.
bool SameFile(const QString &a, const QString &b);

// Appends bytes to the file at path, creating it; the write and the flush are checked. A
// symbolic link at path is replaced by the new file: its target is never written.
[[nodiscard]] std::optional<WriteFailure> TryAppendToFile(
    const QString &path, const QByteArray &bytes);

// The run-time error the commands report for a failed write: PermissionDenied, PathNotFound,
// PathFileAccess, DiskFull, BadFileName (a name too long) or DeviceIo.
MdlGame::RunTimeError ErrorOf(const WriteFailure &failure);

// The cause in a few French words, for a message: ErrorOf's description, or closer to the
// system's reason where that description would hide it ("Fichier trop volumineux" under a
// file-size limit rather than an input-output error).
QString CauseOf(const WriteFailure &failure);

// The same two, throwing ErrorOf(failure).
void WriteFileAtomically(
    const QString &path, const QByteArray &bytes, Links links = Links::Replace);
void WriteFileAtomically(const QString &path, const Produce &produce, Links links = Links::Replace);
void AppendToFile(const QString &path, const QByteArray &bytes);

} // namespace Files
