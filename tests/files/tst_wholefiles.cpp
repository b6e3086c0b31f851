// The file layer on its own: the atomic writer and the append, the two ways of reading, and the
// case-insensitive lookup in the program directory.

#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "NativeNames.h"
#include "ProgramDirectoryFixture.h"
#include "ProgramFolder.h"
#include "WholeFiles.h"

#include <QProcess>
#include <QtTest>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;
using TestSupport::FileSizeLimit;
using TestSupport::ProgramDirectory;

namespace {

// What stands at the path before write() runs. The table carries it as an int, which needs no
// metatype declaration, and write() casts it back for its switch.
enum Target {
    NewFile,
    OldFile,
    ReadOnlyFile,
    Directory,
    MissingFolder,
    OverSizeLimit,
    OnFullDisk,
    Fifo,
    LinkToFifo,
    DeviceNode,
    LinkToDeviceNode,
};

// A character device of the test's own, the same as /dev/null: a writer that wrongly replaces
// it replaces this one, never the system's. Only root may make one.
bool MakeDeviceNode(const QString &path)
{
    // Device numbers 1 and 3 are Linux's null device. A false return makes the device rows skip
    // instead of fail.
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Uses lstat, which does not follow links, so a symbolic link to a FIFO does not pass. write()
// asks it about the FIFO itself, to learn that the writer left the node as it was.
bool IsFifo(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// The counterpart of IsFifo for character devices, again without following links. A regular file
// put in the node's place would make it false.
bool IsDevice(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

// Sets a file's modification time seconds into the past.
void Age(const QString &path, int seconds)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value here.
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    // A negative argument moves the time forward: -3600 dates the file an hour ahead, which is how
    // the rows make a temporary newer than the running program.
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Whether a temporary named name, aged age seconds and locked by another holder when held,
// is gone after a sweep: the window's at start-up, or the one before an atomic write.
bool SweptAway(ProgramDirectory &dir, const QString &name, int age, bool held, bool atStartUp)
{
    // The order matters. Writing sets the modification time, so the ageing comes after it, and the
    // later open is read-only so that it leaves the chosen time alone.
    dir.Write(name, QByteArray(1000, 'z'));
    Age(dir.File(name), age);
    // A flock belongs to the open file description, not to the process. This separate open
    // therefore conflicts with a lock the sweep tries to take, although both happen in the same
    // process. When held is false the descriptor is open but unlocked, which must not protect the
    // file.
    const int fd = ::open(QFile::encodeName(dir.File(name)).constData(), O_RDONLY);
    // The check macros return without a value on failure, which a function returning bool cannot
    // do, so a broken set-up ends the run here.
    if (fd < 0 || (held && ::flock(fd, LOCK_EX) != 0))
        qFatal("cannot open or lock the planted temporary %s", qPrintable(name));
    // The two branches must give the same answer. The second reaches the sweep through an ordinary
    // write of another file in the same folder.
    if (atStartUp)
        Files::RemoveStaleTemporaries(dir.Path());
    else
        Files::WriteFileAtomically(dir.File("save.kox"), "new");
    ::close(fd);
    // Looked at only after the sweep has finished. The close just above releases the lock, so it
    // must not move before the sweep, or the held rows would test an unlocked file.
    return !QFileInfo::exists(dir.File(name));
}

// Turns a call that may throw into a number that a table can hold: the error's number, or 0 when
// the call returns normally. Exceptions of other types pass through and fail the test.
int CodeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const RunTimeError &error) {
        return error.Number();
    }
    return 0;
}

} // namespace

// Most slots come in pairs, a _data slot filling a table and the slot of the same name running
// once per row. Tests that touch the folder make their own ProgramDirectory, which also decides
// where lookups without a folder argument, such as FindFileNoCase and ListFiles, search.
// Everything() lists names from one level above that folder, hence "prog/out.kox" beside
// "outside.kox", and comparing that list is how left-over temporaries are noticed.
class TestWholeFiles : public QObject
{
    Q_OBJECT

private slots:
    void write_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("error"); // 0: written
        QTest::addColumn<int>("cause"); // the errno the failure carries, -1: not checked
        QTest::addColumn<QString>("description"); // CauseOf; empty: not checked

        QTest::newRow("a new file") << int(NewFile) << 0 << 0 << "";
        QTest::newRow("replaces a file") << int(OldFile) << 0 << 0 << "";
        QTest::newRow("a read-only file is refused")
            << int(ReadOnlyFile) << int(ErrorCode::PermissionDenied) << EACCES << "";
        QTest::newRow("a directory")
            << int(Directory) << int(ErrorCode::PathFileAccess) << -1 << "";
        QTest::newRow("a folder that does not exist")
            << int(MissingFolder) << int(ErrorCode::PathNotFound) << -1 << "";
        // Smaller than the writer's buffer: the failing write is the flush before the rename.
        QTest::newRow("a file-size limit")
            << int(OverSizeLimit) << int(ErrorCode::DeviceIo) << EFBIG << "Fichier trop volumineux";
        QTest::newRow("a full disk")
            << int(OnFullDisk) << int(ErrorCode::DiskFull) << ENOSPC << "Disque plein";
        // Replaced by a regular file, they would stop being what they were.
        const QString notAFile = "Pas un fichier ordinaire (périphérique ou tube nommé)";
        QTest::newRow("a FIFO is refused")
            << int(Fifo) << int(ErrorCode::PathFileAccess) << -1 << notAFile;
        QTest::newRow("a link to a FIFO is refused")
            << int(LinkToFifo) << int(ErrorCode::PathFileAccess) << -1 << notAFile;
        QTest::newRow("a device node is refused")
            << int(DeviceNode) << int(ErrorCode::PathFileAccess) << -1 << notAFile;
        QTest::newRow("a link to a device node is refused")
            << int(LinkToDeviceNode) << int(ErrorCode::PathFileAccess) << -1 << notAFile;
    }

    // Sets up the target, takes a listing, writes, then checks the outcome. A failing row writes
    // twice, once through the form that returns a WriteFailure and once through the form that
    // throws, and both must report the same error number.
    void write()
    {
        QFETCH(int, target);
        QFETCH(int, error);
        QFETCH(int, cause);
        QFETCH(QString, description);
        ProgramDirectory dir;
        const QByteArray old = "the previous content";
        const QByteArray bytes(200, 'x');
        QString path = dir.File("out.kox");
        // Declared after dir, so it is destroyed before the folder it was set up in.
        std::optional<TestSupport::FullDisk> disk;
        if (target == OnFullDisk) {
            disk.emplace(dir.Path());
            if (!disk->Mounted())
                QSKIP("mounting a small disk takes root");
            path = disk->File("out.kox");
            // The previous content has to be written before Fill() takes the remaining space. It
            // is read back at the end to show that the failed write left it alone.
            QFile previous(path);
            QVERIFY(previous.open(QIODevice::WriteOnly));
            QCOMPARE(previous.write(old), old.size());
            previous.close();
            QVERIFY(disk->Fill());
        }
        // The new file needs no preparation, and the full disk was prepared above. The other cases
        // put something at the path, or choose a path whose folder is absent.
        switch (Target(target)) {
        case NewFile:
        case OnFullDisk:
            break;
        case OldFile:
        case OverSizeLimit:
            dir.Write("out.kox", old);
            break;
        case ReadOnlyFile:
            // Permission bits do not stop root, so the refusal this row expects could not be
            // observed.
            if (geteuid() == 0)
                QSKIP("root writes a read-only file");
            dir.Write("out.kox", old);
            // Only the file is read-only; its folder stays writable, so a rename over it would
            // succeed. The refusal has to come from the writer looking at the target itself, not
            // from the rename.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            break;
        case Directory:
            QVERIFY(QDir(dir.Path()).mkdir("out.kox"));
            break;
        case MissingFolder:
            path = dir.File("no/such/out.kox");
            break;
        case Fifo:
        case LinkToFifo:
            QCOMPARE(::mkfifo(QFile::encodeName(dir.File("fifo")).constData(), 0600), 0);
            break;
        case DeviceNode:
        case LinkToDeviceNode:
            if (!MakeDeviceNode(dir.File("null")))
                QSKIP("only root makes device nodes");
            break;
        }
        // The direct rows write to the node's own path. The link rows keep out.kox as the path and
        // make it a link.
        if (target == Fifo)
            path = dir.File("fifo");
        if (target == DeviceNode)
            path = dir.File("null");
        // The link's text is the bare name, which the system resolves from the folder the link is
        // in, so it reaches the node made above.
        if (target == LinkToFifo || target == LinkToDeviceNode)
            QVERIFY(QFile::link(target == LinkToFifo ? "fifo" : "null", path));
        // Taken after all the preparation, links and nodes included, so that a failed write can be
        // held to leaving exactly the same names.
        const QStringList before = dir.Everything();

        std::optional<Files::WriteFailure> failure;
        int thrown = 0;
        {
            // The limit is confined to this block, so the checks below run after it is gone. At 64
            // bytes it is under the 200 being written, and being optional it exists for one row
            // only.
            std::optional<FileSizeLimit> limit;
            if (target == OverSizeLimit)
                limit.emplace(64);
            // Runner's way: links are followed to what they name.
            failure = Files::TryWriteFileAtomically(path, bytes, Files::Links::Follow);
            // Runs inside the same block so that the throwing form meets the same limit. Rows that
            // expect success skip it, and thrown stays 0.
            if (error != 0)
                thrown = CodeOf(
                    [&] { Files::WriteFileAtomically(path, bytes, Files::Links::Follow); });
        }
        if (error == 0) {
            QVERIFY(!failure);
            QCOMPARE(dir.Read("out.kox"), bytes);
            // The full list, not just the file's presence: a temporary left beside it would add a
            // second name.
            QCOMPARE(dir.Everything(), QStringList { "prog/out.kox" });
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->path, path);
        if (cause >= 0)
            QCOMPARE(failure->cause, cause);
        QCOMPARE(Files::ErrorOf(*failure).Number(), error);
        if (!description.isEmpty())
            QCOMPARE(Files::CauseOf(*failure), description);
        QCOMPARE(thrown, error);
        QCOMPARE(dir.Everything(), before); // no temporary left
        if (target == OnFullDisk) {
            // The small disk is listed separately, hidden files included, so that a temporary
            // whose name begins with a dot would show up too.
            QCOMPARE(QDir(disk->Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                QStringList({ "filler", "out.kox" }));
            QFile previous(path);
            QVERIFY(previous.open(QIODevice::ReadOnly));
            QCOMPARE(previous.readAll(), old);
        } else if (target == Fifo || target == LinkToFifo)
            QVERIFY(IsFifo(dir.File("fifo")));
        else if (target == DeviceNode || target == LinkToDeviceNode)
            QVERIFY(IsDevice(dir.File("null")));
        else if (target != Directory && target != MissingFolder)
            QCOMPARE(dir.Read("out.kox"), old);
    }

    // A writer that puts its bytes a chunk at a time and stops part-way, some chunks already in
    // the temporary: the previous file stays, no temporary is left, and the reason comes out.
    void writerStopsPartWay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("out of memory") << "bad_alloc";
        QTest::newRow("a cancel") << "cancel";
        QTest::newRow("a file-size limit after a few chunks") << "limit";
    }
    void writerStopsPartWay()
    {
        QFETCH(QString, how);
        ProgramDirectory dir;
        dir.Write("out.kox", "the previous content");
        const QString path = dir.File("out.kox");
        // One chunk is 1 MiB, 1048576 bytes, large enough that bytes reach the temporary before
        // the writer stops.
        const std::string chunk(std::size_t(1) << 20, 'x');
        // Each way of stopping comes after three chunks. For "limit" nothing is thrown here: the
        // sink's own write fails, and the fourth Put is there for a sink that has not yet reported
        // it.
        const auto produce = [&](MdlGame::ByteSink &sink) {
            for (int i = 0; i < 3; ++i)
                sink.Put(chunk);
            if (how == "bad_alloc")
                throw std::bad_alloc();
            if (how == "cancel")
                throw MdlGame::ReadCancelled();
            sink.Put(chunk);
        };
        QString caught;
        std::optional<Files::WriteFailure> failure;
        {
            std::optional<FileSizeLimit> limit;
            if (how == "limit")
                limit.emplace(std::size_t(5) << 19); // two and a half chunks
            try {
                // Two ways out are tested. A failed write comes back as a value, while an
                // exception thrown by the producer must leave the call with its type unchanged,
                // after the clean-up.
                failure = Files::TryWriteFileAtomically(path, produce);
            } catch (const std::bad_alloc &) {
                caught = "bad_alloc";
            } catch (const MdlGame::ReadCancelled &) {
                caught = "cancel";
            }
        }
        if (how == "limit") {
            QVERIFY(failure);
            // The step tells a failure while putting bytes from one at a later stage, which the
            // errno alone would not show.
            QCOMPARE(failure->step, Files::WriteFailure::Step::Write);
            QCOMPARE(failure->cause, EFBIG);
        } else {
            QCOMPARE(caught, how);
        }
        QCOMPARE(dir.Read("out.kox"), QByteArray("the previous content"));
        QCOMPARE(dir.Everything(), QStringList { "prog/out.kox" });
    }

    // The window never writes through a link: the link itself is replaced, wherever it points.
    // The runner writes what it names, as a shell's redirection does.
    void links_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("replaced, to a file outside") << int(Files::Links::Replace) << false;
        QTest::newRow("replaced, dangling") << int(Files::Links::Replace) << true;
        QTest::newRow("followed, to a file outside") << int(Files::Links::Follow) << false;
    }
    // Makes out.kox a link to a file in the parent folder, writes to out.kox, then looks at both
    // ends of the link.
    void links()
    {
        QFETCH(int, links);
        QFETCH(bool, dangling);
        ProgramDirectory dir;
        // One level above the program folder but still inside what Everything() lists, so a file
        // wrongly created there is seen.
        const QString outside = QFileInfo(dir.Path()).dir().filePath("outside.kox");
        if (!dangling) {
            QFile file(outside);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("elsewhere");
        }
        QVERIFY(QFile::link(outside, dir.File("out.kox")));
        const QByteArray bytes(300, 'y');
        QVERIFY(!Files::TryWriteFileAtomically(dir.File("out.kox"), bytes, Files::Links(links)));
        const QFileInfo written(dir.File("out.kox"));
        if (Files::Links(links) == Files::Links::Replace) {
            QVERIFY(!written.isSymLink());
            QCOMPARE(dir.Read("out.kox"), bytes);
            // In the dangling row the target must still be absent: replacing a link must not
            // create what it points to.
            QCOMPARE(QFileInfo::exists(outside), !dangling);
            if (!dangling) {
                QFile file(outside);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), QByteArray("elsewhere"));
            }
        } else {
            // Following means that the link survives as a link and the new bytes are found in the
            // file it names.
            QVERIFY(written.isSymLink());
            QFile file(outside);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        }
        const QStringList expected = dangling ? QStringList { "prog/out.kox" }
                                              : QStringList { "outside.kox", "prog/out.kox" };
        QCOMPARE(dir.Everything(), expected);
    }

    // A writer killed half-way leaves its temporary behind; the next writer in that folder, or
    // the window at start-up, removes it unless a live writer still holds it.
    void staleTemporaries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("age"); // seconds before now
        QTest::addColumn<bool>("held"); // by a live writer
        QTest::addColumn<bool>("removed");
        // This name has the common prefix but not the boot, process id and start time that the
        // owned names carry, so only its age and its lock can decide.
        const QString ours = Files::TemporaryPrefix() + "a1b2c3";
        QTest::newRow("ours, old, nobody writing") << ours << 3600 << false << true;
        QTest::newRow("ours, old, a writer still at it") << ours << 3600 << true << false;
        QTest::newRow("ours, newer than the program") << ours << -3600 << false << false;
        QTest::newRow("someone else's") << "glider.kox.a1b2c3" << 3600 << false << false;
    }
    void staleTemporaries()
    {
        QFETCH(QString, name);
        QFETCH(int, age);
        QFETCH(bool, held);
        QFETCH(bool, removed);
        // Each row runs through both sweeps, with a new folder each time so that the first pass
        // leaves nothing for the second.
        for (const bool atStartUp : { true, false }) {
            ProgramDirectory dir;
            QCOMPARE(SweptAway(dir, name, age, held, atStartUp), removed);
        }
    }

    // A temporary's name says whose it is: a sweep by any other writer keeps it while that
    // process runs, whatever its time says (a file system's clock is coarser than a process's,
    // and the lock is taken only after the file exists when it has a name from the start), and
    // removes it once the owner is gone, however new.
    void ownedTemporaries_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("age"); // seconds before now
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a live writer's fresh temporary, not yet locked")
            << "live" << 0 << false << false;
        QTest::newRow("a live writer's temporary whose time reads older than the sweeper")
            << "live" << 3600 << false << false;
        QTest::newRow("a killed writer's temporary, however new") << "killed" << 0 << false << true;
        QTest::newRow("a killed writer's temporary that another process still holds")
            << "killed" << 0 << true << false;
        QTest::newRow("a process that took a killed writer's id since")
            << "same id, other start" << 0 << false << true;
        QTest::newRow("another boot's, older than the program")
            << "other boot" << 3600 << false << true;
        QTest::newRow("another boot's, newer than the program")
            << "other boot" << -3600 << false << false;
    }
    void ownedTemporaries()
    {
        QFETCH(QString, owner);
        QFETCH(int, age);
        QFETCH(bool, held);
        QFETCH(bool, removed);
        for (const bool atStartUp : { true, false }) {
            QProcess writer;
            // A real child process, so that its id and start time are ones the system knows. It
            // sleeps far longer than a pass takes and is killed at the end of each.
            writer.start("sleep", { "60" });
            QVERIFY(writer.waitForStarted());
            // Asked for while the child is running, because a process that is gone gives an empty
            // prefix.
            QString prefix = Files::TemporaryPrefixOf(writer.processId());
            QVERIFY(prefix.startsWith(Files::TemporaryPrefix()));
            // The prefix ends with a dash, so splitting gives a fourth, empty part. Joining the
            // parts again restores that dash, and the random part can be added directly behind it.
            QStringList parts = prefix.mid(Files::TemporaryPrefix().size()).split('-');
            QCOMPARE(parts.size(), 4); // boot, id, start and the random part's place
            // The id still belongs to a running process, but the start time is off by one. The
            // sweep must compare both, or a reused id would protect the dead writer's file for as
            // long as the new process runs.
            if (owner == "same id, other start")
                parts[2] = QString::number(parts[2].toLongLong() + 1);
            // Ids and start times mean nothing across boots, so the running child must not count
            // as the owner. The rows show the age deciding instead: 3600 is removed, -3600 is
            // kept.
            if (owner == "other boot")
                parts[0] = "zzzzzzzz";
            prefix = Files::TemporaryPrefix() + parts.join('-');
            if (owner == "killed") {
                writer.kill(); // SIGKILL
                // Waiting also collects the child. A killed process that has not been collected
                // still occupies its id and could pass for a live owner.
                QVERIFY(writer.waitForFinished());
                QVERIFY(Files::TemporaryPrefixOf(writer.processId()).isEmpty());
            }
            ProgramDirectory dir;
            const QString name = prefix + "k3y";
            QCOMPARE(SweptAway(dir, name, age, held, atStartUp), removed);
            // For the killed row the child has already ended. In the other rows it had to stay
            // alive until the sweep was over.
            writer.kill();
            writer.waitForFinished();
        }
    }

    // The writer's own temporaries carry its name; what it leaves after a write is the file.
    void ownTemporariesNameTheWriter()
    {
        const QString own = Files::TemporaryPrefixOf(QCoreApplication::applicationPid());
        QVERIFY(own.startsWith(Files::TemporaryPrefix()));
        QVERIFY(Files::TemporaryPrefixOf(0).isEmpty());
        ProgramDirectory dir;
        Files::PreparedWrite write;
        // A write goes through three steps, in this order: Prepare produces the bytes, Stage gives
        // the temporary its name in the target's folder, and Commit puts it in the target's place.
        // Each returns a failure or nothing, so the negation means success.
        QVERIFY(!write.Prepare(
            dir.File("out.kox"), [](MdlGame::ByteSink &out) { out.Put("bytes", 5); }));
        QVERIFY(!write.Stage());
        const QStringList staged = dir.Everything();
        // After Stage and before Commit the temporary is the only entry, and out.kox does not
        // exist yet. This is the moment at which another writer's sweep could meet it.
        QCOMPARE(staged.size(), 1);
        QVERIFY2(staged[0].startsWith("prog/" + own), qPrintable(staged[0]));
        QVERIFY(!write.Commit());
        QCOMPARE(dir.Everything(), QStringList { "prog/out.kox" });
        QCOMPARE(dir.Read("out.kox"), QByteArray("bytes"));
    }

    // Writes committed together: when one of them cannot be named beside its target (its
    // folder went away), none replaces its file and no temporary is left.
    void commitAllOrNothing()
    {
        ProgramDirectory dir;
        dir.Write("first.kox", "old first");
        QVERIFY(QDir(dir.Path()).mkdir("gone"));
        // The returned function keeps only the pointer, so the text must outlive the later Prepare
        // call; string literals do.
        const auto bytes = [](const char *text) {
            return [text](MdlGame::ByteSink &out) { out.Put(text, std::strlen(text)); };
        };
        // The one called never is not prepared. CommitAll is given it between the two others and
        // must pass over it.
        Files::PreparedWrite first, second, never;
        QVERIFY(!first.Prepare(dir.File("first.kox"), bytes("new first")));
        QVERIFY(!second.Prepare(dir.File("gone/second.kox"), bytes("new second")));
        // The test needs temporaries without a name until they are committed. If one is already
        // listed, the folder "gone" is not empty and the rmdir below could not succeed.
        if (dir.Everything() != QStringList({ "prog/first.kox", "prog/gone" }))
            QSKIP("this file system names its temporaries from the start");
        QVERIFY(QDir(dir.Path()).rmdir("gone"));
        // The write that can succeed comes first on purpose. If each were staged and committed in
        // turn, first.kox would be replaced before the failure of the second was known.
        const std::optional<Files::WriteFailure> failure
            = Files::CommitAll({ &first, &never, &second });
        QVERIFY(failure);
        QCOMPARE(failure->path, dir.File("gone/second.kox"));
        // The folder was removed between Prepare and the commit, so naming the temporary there
        // finds no such path.
        QCOMPARE(failure->cause, ENOENT);
        QCOMPARE(dir.Read("first.kox"), QByteArray("old first"));
        QCOMPARE(dir.Everything(), QStringList { "prog/first.kox" });

        // The same arrangement with nothing in the way. New objects are used, so this does not
        // depend on the state the failed commit left in the earlier ones.
        Files::PreparedWrite again, other;
        QVERIFY(!again.Prepare(dir.File("first.kox"), bytes("new first")));
        QVERIFY(!other.Prepare(dir.File("other.kox"), bytes("other")));
        QVERIFY(!Files::CommitAll({ &again, &never, &other }));
        QCOMPARE(dir.Read("first.kox"), QByteArray("new first"));
        QCOMPARE(dir.Read("other.kox"), QByteArray("other"));
        QCOMPARE(dir.Everything(), QStringList({ "prog/first.kox", "prog/other.kox" }));
    }

    // The replaced file's permissions, whichever way the temporary was made.
    void keepsThePermissions()
    {
        ProgramDirectory dir;
        dir.Write("out.kox", "old");
        // 0604 is an unusual mode that neither a private temporary, 0600, nor a new file under a
        // common umask, 0644, would have by chance, so finding it again means it was copied.
        QCOMPARE(::chmod(QFile::encodeName(dir.File("out.kox")).constData(), 0604), 0);
        Files::WriteFileAtomically(dir.File("out.kox"), "new");
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(dir.File("out.kox")).constData(), &status), 0);
        // The mask drops the file type bits from st_mode and keeps the permission, set-id and
        // sticky bits.
        QCOMPARE(int(status.st_mode & 07777), 0604);
    }

    // Names by their bytes: one that is not UTF-8 is read, written and listed as itself, never
    // as the name Qt would decode it to.
    void namesThatAreNotUtf8()
    {
        ProgramDirectory dir;
        const QByteArray folder = QFile::encodeName(dir.Path());
        // A lone E9 byte is not valid UTF-8. Qt decodes it to U+FFFD, whose own encoding is EF BF
        // BD, so both names look alike once decoded. Both files are made, and a mix-up would read
        // or overwrite the wrong one.
        const QByteArray latin = "latin\xE9.kox", replaced = "latin\xEF\xBF\xBD.kox";
        // QTemporaryDir would not find it by its name.
        const auto remove = qScopeGuard([&] { ::unlink((folder + '/' + latin).constData()); });
        const QString name = Files::NameFromNative(latin);
        QCOMPARE(Files::NativeName(name), latin);
        // The in-memory name must differ from the decoded one, or the way back to the original
        // byte would be lost.
        QVERIFY(name != QString::fromUtf8(replaced));
        QCOMPARE(Files::DisplayedName(name), QString::fromUtf8(replaced));
        dir.Write(QString::fromUtf8(replaced), "the other file");

        Files::WriteFileAtomically(dir.File(name), "written");
        // Opened with the raw bytes and without Qt, so this checks the name on disk independently
        // of the conversion under test.
        const int fd = ::open((folder + '/' + latin).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        // Zero-filled, so the 7 bytes read are followed by a terminator and the QByteArray made
        // from the buffer ends there.
        char got[16] = {};
        QCOMPARE(::read(fd, got, sizeof got), 7);
        ::close(fd);
        QCOMPARE(QByteArray(got), QByteArray("written"));
        QCOMPARE(Files::ReadWholeFile(dir.File(name)), QByteArray("written"));
        QCOMPARE(dir.Read(QString::fromUtf8(replaced)), QByteArray("the other file"));
        QStringList listed = Files::ListFiles("*.kox");
        listed.sort();
        QCOMPARE(listed, (QStringList { name, QString::fromUtf8(replaced) }));
        // Only the ASCII letters change case; the byte E9 is the same in both spellings and has to
        // match as itself.
        QCOMPARE(Files::FindFileNoCase(Files::NameFromNative("LATIN\xE9.KOX")), dir.File(name));
        QVERIFY(Files::NamesFileOrLink(dir.File(name)));
    }

    void nativeNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << QByteArray("glider.kox");
        QTest::newRow("UTF-8") << QByteArray("planeur \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80.kox");
        QTest::newRow("Latin-1") << QByteArray("caf\xE9.kox");
        QTest::newRow("a sequence cut short") << QByteArray("a\xC3");
        // The literal is split because a hex escape takes every hex digit that follows, and "b" is
        // one: joined, it would be read as part of the escape.
        QTest::newRow("an overlong slash") << QByteArray("a\xC0\xAF"
                                                         "b");
        // ED B2 80 would decode to U+DC80, a surrogate, which UTF-8 does not allow.
        QTest::newRow("an encoded surrogate") << QByteArray("\xED\xB2\x80");
        // F4 90 80 80 would be U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        // The first four bytes are a valid character; the two that follow belong to no sequence
        // and must each survive the round trip.
        QTest::newRow("stray continuation bytes after a four-byte sequence")
            << QByteArray("\xF0\x9F\x98\x80\x80\x80");
    }
    // The bytes must come back unchanged from every name. Whether the input is valid is found by
    // decoding and encoding it with Qt: a replaced byte comes back as EF BF BD and differs. Valid
    // names must equal Qt's reading, and invalid ones must not.
    void nativeNames()
    {
        QFETCH(QByteArray, bytes);
        const QString name = Files::NameFromNative(bytes);
        QCOMPARE(Files::NativeName(name), bytes);
        // Valid UTF-8 is what Qt reads too.
        if (QString::fromUtf8(bytes).toUtf8() == bytes)
            QCOMPARE(name, QString::fromUtf8(bytes));
        else
            QVERIFY(name != QString::fromUtf8(bytes));
    }

    // The first call finds no file and has to create it; the second must add to the end without
    // truncating.
    void appendCreatesThenAppends()
    {
        ProgramDirectory dir;
        Files::AppendToFile(dir.File("Errors.log"), "one\r\n");
        Files::AppendToFile(dir.File("Errors.log"), "two\r\n");
        QCOMPARE(dir.Read("Errors.log"), QByteArray("one\r\ntwo\r\n"));
    }

    void appendOverSizeLimit()
    {
        ProgramDirectory dir;
        dir.Write("Errors.log", "old\r\n");
        std::optional<Files::WriteFailure> failure;
        {
            // The file already holds 5 bytes, so only 3 of the 20 fit under the limit of 8. A
            // write that is cut short must still be reported as a failure. The inner block ends
            // the limit before the checks.
            FileSizeLimit limit(8);
            failure = Files::TryAppendToFile(dir.File("Errors.log"), QByteArray(20, 'x'));
        }
        QVERIFY(failure);
        QCOMPARE(failure->cause, EFBIG);
    }

    void read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("error"); // 0: read

        // The pipes setting widens what may be read to pipes only: the directory and the endless
        // device are refused under it as well.
        const int regular = int(Files::Sources::RegularFiles);
        const int pipes = int(Files::Sources::AlsoPipes);
        QTest::newRow("a file") << "file" << regular << 0;
        QTest::newRow("a file, pipes allowed") << "file" << pipes << 0;
        QTest::newRow("missing") << "missing" << regular << int(ErrorCode::FileNotFound);
        QTest::newRow("a directory") << "directory" << pipes << int(ErrorCode::PathFileAccess);
        QTest::newRow("a device never ends")
            << "/dev/zero" << pipes << int(ErrorCode::PathFileAccess);
        // Refused at once rather than waiting for a writer that never comes.
        QTest::newRow("a FIFO with no writer")
            << "fifo" << regular << int(ErrorCode::PathFileAccess);
    }

    // The kind doubles as the file's name in the folder, except that one beginning with a slash is
    // used as a full path. For "missing" nothing is created.
    void read()
    {
        QFETCH(QString, kind);
        QFETCH(int, sources);
        QFETCH(int, error);
        ProgramDirectory dir;
        QString path = dir.File(kind);
        if (kind == "file")
            dir.Write(kind, "some bytes");
        else if (kind == "directory")
            QVERIFY(QDir(dir.Path()).mkdir(kind));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind.startsWith('/'))
            path = kind;
        QByteArray bytes;
        // The bytes are taken out through the captured reference, because CodeOf returns only the
        // error number.
        QCOMPARE(
            CodeOf([&] { bytes = Files::ReadWholeFile(path, Files::Sources(sources)); }), error);
        if (error == 0)
            QCOMPARE(bytes, QByteArray("some bytes"));
    }

    // Opens a pipe by its path under /proc/self/fd, which gives the QFile a descriptor of its own
    // on the same pipe. The 5 bytes fit in the pipe's buffer, so writing them before anyone reads
    // does not block.
    void pipeReadToItsEnd()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        QCOMPARE(::write(ends[1], "piped", 5), 5);
        QFile file(QStringLiteral("/proc/self/fd/%1").arg(ends[0]));
        // Both original ends are closed after this and before the reading. With the write end
        // still open, readAll would wait for more instead of reaching the end; the QFile's own
        // descriptor keeps the pipe and its bytes alive.
        Files::OpenForReading(file, Files::Sources::AlsoPipes);
        ::close(ends[1]);
        ::close(ends[0]);
        QCOMPARE(file.readAll(), QByteArray("piped"));
        // The same pipe through the default setting, which must refuse it. It is named by the
        // descriptor that file still holds, since the original numbers are closed.
        QFile regularOnly(QStringLiteral("/proc/self/fd/%1").arg(file.handle()));
        QCOMPARE(
            CodeOf([&] { Files::OpenForReading(regularOnly); }), int(ErrorCode::PathFileAccess));
    }

    void findFileNoCase_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("directories");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found"); // empty: none

        QTest::newRow("other case") << QStringList { "Glider.kox" } << QStringList() << "GLIDER.KOX"
                                    << "Glider.kox";
        // Three files that differ only in case can stand side by side only where the file system
        // tells cases apart. All three match, so the exact one must win whatever order the folder
        // is read in.
        QTest::newRow("exact spelling preferred")
            << QStringList { "GLIDER.KOX", "Glider.kox", "glider.kox" } << QStringList()
            << "Glider.kox"
            << "Glider.kox";
        QTest::newRow("a directory does not count")
            << QStringList() << QStringList { "glider.kox" } << "GLIDER.KOX"
            << "";
        QTest::newRow("none") << QStringList { "other.kox" } << QStringList() << "glider.kox"
                              << "";
        // A file is present, so the empty answer comes from the empty name and not from an empty
        // folder.
        QTest::newRow("empty name") << QStringList { "a" } << QStringList() << ""
                                    << "";
    }

    void findFileNoCase()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, directories);
        QFETCH(QString, asked);
        QFETCH(QString, found);
        ProgramDirectory dir;
        for (const QString &name : files)
            dir.Write(name, "x");
        for (const QString &name : directories)
            QVERIFY(QDir(dir.Path()).mkdir(name));
        // A hit must come back as the full path with the spelling on disk, not the spelling asked
        // for.
        QCOMPARE(Files::FindFileNoCase(asked), found.isEmpty() ? QString() : dir.File(found));
    }

    void listFiles_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("listed");

        // "*.*" has to match "noext" too, although it has no dot, so the pattern cannot be applied
        // as a plain wildcard.
        QTest::newRow("every file, with or without a dot, hidden too")
            << "*.*" << QStringList { ".hidden", "A.KOX", "b.bmp", "noext" };
        QTest::newRow("without regard to case") << "*.kox" << QStringList { "A.KOX" };
    }

    void listFiles()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, listed);
        ProgramDirectory dir;
        for (const char *name : { "A.KOX", "b.bmp", "noext", ".hidden" })
            dir.Write(name, "x");
        // The folder's name fits both patterns, yet neither row expects it: only files are listed.
        QVERIFY(QDir(dir.Path()).mkdir("folder.kox"));
        QStringList names = Files::ListFiles(pattern);
        // Sorted because the test does not rely on the order of the listing. The comparison is by
        // character code, so the expected names run from the dot through capitals to small
        // letters.
        names.sort();
        QCOMPARE(names, listed);
    }

    // A typed name always lands in the program directory, whatever it begins with.
    void programFileStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "glider";
        QTest::newRow("a colon first, as a Qt resource path begins") << ":glider";
        QTest::newRow("a tilde first") << "~glider";
    }
    void programFileStaysInTheFolder()
    {
        QFETCH(QString, name);
        ProgramDirectory dir;
        const QString path = Files::ProgramFileFor(name, ".kox");
        // Both sides are made absolute, so the comparison is about the place and not about how the
        // path is spelled.
        QCOMPARE(QFileInfo(path).absoluteFilePath(),
            QFileInfo(dir.File(name + ".kox")).absoluteFilePath());
        // The path is also used, not only compared: a name taken for a resource or a home folder
        // would fail to write or land elsewhere, and dir.Read would not find it.
        Files::WriteFileAtomically(path, "saved");
        QCOMPARE(dir.Read(name + ".kox"), QByteArray("saved"));
        QCOMPARE(Files::FindFileNoCase(name.toUpper() + ".KOX"), path);
    }

    void safeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");

        QTest::newRow("plain") << "ma sauvegarde" << true;
        QTest::newRow("a separator") << "../x" << false;
        QTest::newRow("a backslash") << "a\\b" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        // Built from pieces because a C string literal would end at the NUL, leaving just "a",
        // which is a valid name.
        QTest::newRow("a NUL") << QString("a") + QChar(0) + "b" << false;
    }

    void safeName()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        // CheckSafeName answers by throwing or by returning, and CodeOf makes that a number: 0 for
        // an accepted name, BadFileName for a refused one.
        QCOMPARE(
            CodeOf([&] { Files::CheckSafeName(name); }), safe ? 0 : int(ErrorCode::BadFileName));
    }
};

// Runs under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestWholeFiles)
#include "tst_wholefiles.moc"
