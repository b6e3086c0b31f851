// The file layer on its own: the atomic writer and the append, the two ways of reading, and the
// case-insensitive lookup in the program directory.

#include "FileSizeLimit.h"
#include "ProgramDirectoryFixture.h"
#include "ProgramFolder.h"
#include "WholeFiles.h"

#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;
using TestSupport::FileSizeLimit;
using TestSupport::ProgramDirectory;

namespace {

enum Target { NewFile, OldFile, ReadOnlyFile, Directory, MissingFolder, OverSizeLimit };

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

class TestWholeFiles : public QObject
{
    Q_OBJECT

private slots:
    void write_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("error"); // 0: written
        QTest::addColumn<int>("cause"); // the errno the failure carries, -1: not checked

        QTest::newRow("a new file") << int(NewFile) << 0 << 0;
        QTest::newRow("replaces a file") << int(OldFile) << 0 << 0;
        QTest::newRow("a read-only file is refused")
            << int(ReadOnlyFile) << int(ErrorCode::PermissionDenied) << EACCES;
        QTest::newRow("a directory") << int(Directory) << int(ErrorCode::PathFileAccess) << -1;
        QTest::newRow("a folder that does not exist")
            << int(MissingFolder) << int(ErrorCode::PathNotFound) << -1;
        // Smaller than the writer's buffer: the failing write is the flush before the rename.
        QTest::newRow("a file-size limit")
            << int(OverSizeLimit) << int(ErrorCode::DeviceIo) << EFBIG;
    }

    void write()
    {
        QFETCH(int, target);
        QFETCH(int, error);
        QFETCH(int, cause);
        ProgramDirectory dir;
        const QByteArray old = "the previous content";
        const QByteArray bytes(200, 'x');
        QString path = dir.File("out.kox");
        switch (Target(target)) {
        case NewFile:
            break;
        case OldFile:
        case OverSizeLimit:
            dir.Write("out.kox", old);
            break;
        case ReadOnlyFile:
            if (geteuid() == 0)
                QSKIP("root writes a read-only file");
            dir.Write("out.kox", old);
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            break;
        case Directory:
            QVERIFY(QDir(dir.Path()).mkdir("out.kox"));
            break;
        case MissingFolder:
            path = dir.File("no/such/out.kox");
            break;
        }
        const QStringList before = dir.Everything();

        std::optional<Files::WriteFailure> failure;
        int thrown = 0;
        {
            std::optional<FileSizeLimit> limit;
            if (target == OverSizeLimit)
                limit.emplace(64);
            failure = Files::TryWriteFileAtomically(path, bytes);
            if (error != 0)
                thrown = CodeOf([&] { Files::WriteFileAtomically(path, bytes); });
        }
        if (error == 0) {
            QVERIFY(!failure);
            QCOMPARE(dir.Read("out.kox"), bytes);
            QCOMPARE(dir.Everything(), QStringList { "prog/out.kox" });
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->path, path);
        if (cause >= 0)
            QCOMPARE(failure->cause, cause);
        QCOMPARE(Files::ErrorOf(*failure).Number(), error);
        QCOMPARE(thrown, error);
        QCOMPARE(dir.Everything(), before); // no temporary left
        if (target != Directory && target != MissingFolder)
            QCOMPARE(dir.Read("out.kox"), old);
    }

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
        QCOMPARE(
            CodeOf([&] { bytes = Files::ReadWholeFile(path, Files::Sources(sources)); }), error);
        if (error == 0)
            QCOMPARE(bytes, QByteArray("some bytes"));
    }

    void pipeReadToItsEnd()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        QCOMPARE(::write(ends[1], "piped", 5), 5);
        QFile file(QStringLiteral("/proc/self/fd/%1").arg(ends[0]));
        Files::OpenForReading(file, Files::Sources::AlsoPipes);
        ::close(ends[1]);
        ::close(ends[0]);
        QCOMPARE(file.readAll(), QByteArray("piped"));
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
        QTest::newRow("exact spelling preferred")
            << QStringList { "GLIDER.KOX", "Glider.kox", "glider.kox" } << QStringList()
            << "Glider.kox"
            << "Glider.kox";
        QTest::newRow("a directory does not count")
            << QStringList() << QStringList { "glider.kox" } << "GLIDER.KOX"
            << "";
        QTest::newRow("none") << QStringList { "other.kox" } << QStringList() << "glider.kox"
                              << "";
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
        QCOMPARE(Files::FindFileNoCase(asked), found.isEmpty() ? QString() : dir.File(found));
    }

    void listFiles_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("listed");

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
        QVERIFY(QDir(dir.Path()).mkdir("folder.kox"));
        QStringList names = Files::ListFiles(pattern);
        names.sort();
        QCOMPARE(names, listed);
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
        QTest::newRow("a NUL") << QString("a") + QChar(0) + "b" << false;
    }

    void safeName()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(
            CodeOf([&] { Files::CheckSafeName(name); }), safe ? 0 : int(ErrorCode::BadFileName));
    }
};

QTEST_GUILESS_MAIN(TestWholeFiles)
#include "tst_wholefiles.moc"
