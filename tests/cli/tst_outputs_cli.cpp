// What the runner writes, and under which names: the checks of --population and -o, no output
// replaced unless all are complete, names taken by their bytes, and writers in one folder that
// never undo one another.

#include "CliFolder.h"
#include "RefuseUnnamedFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace CliTest;

extern char **environ;

namespace {

const QString Usage
    = "usage: jeudelavie-cli run INPUT [-n N] [-o OUTPUT] [--plain] [--size WxH] [--at X,Y] "
      "[--until-settled] [--population FILE.csv] [--threads N]";
const QByteArray Blinker = "5,5\n1,2\n2,2\n3,2\n";
const QString Temporary = ".jeudelavie-tmp-";

// The entries of a folder by their bytes (QDir would decode a name that is not UTF-8 into
// another), sorted.
QList<QByteArray> Entries(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *entries = ::opendir(folder.constData());
    if (!entries)
        return names;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

QList<QByteArray> Temporaries(const QString &folder)
{
    QList<QByteArray> found;
    for (const QByteArray &name : Entries(QFile::encodeName(folder))) {
        if (name.startsWith(Temporary.toLatin1()))
            found << name;
    }
    return found;
}

QByteArray ReadBytes(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(got));
    ::close(fd);
    return bytes;
}

void WriteBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// How the writer makes its temporaries.
enum class Mode {
    Unnamed, // as the file system allows: no name until just before the rename
    Named, // as on a file system without unnamed files
};

} // namespace

class TestOutputsCli : public QObject, CliTest::CliFolder
{
    Q_OBJECT

    QByteArray Native(const QByteArray &name) const
    {
        return QFile::encodeName(dir.path()) + '/' + name;
    }

    // The runner with arguments given as bytes, exactly: QProcess would encode them from text.
    Outcome RunBytes(const QList<QByteArray> &arguments) const
    {
        std::vector<QByteArray> owned { QByteArray(JDLV_CLI_PATH) };
        owned.insert(owned.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (QByteArray &argument : owned)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const QByteArray folder = QFile::encodeName(dir.path());
        // The modifier runs in the child: it becomes the runner with those bytes.
        return Run({}, [&argv, &folder] {
            if (::chdir(folder.constData()) == 0)
                ::execv(argv[0], argv.data());
            ::_exit(127);
        });
    }

    // Removes what the test made, names that are not UTF-8 included.
    static void RemoveAll(const QByteArray &folder)
    {
        for (const QByteArray &name : Entries(folder)) {
            const QByteArray path = folder + '/' + name;
            if (::unlink(path.constData()) != 0 && errno == EISDIR) {
                RemoveAll(path);
                ::rmdir(path.constData());
            }
        }
    }
    void RemoveAll() const { RemoveAll(QFile::encodeName(dir.path())); }

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() { RemoveAll(); }

    // Usage errors: nothing read, nothing written, the input as it was.
    void badOutputNames_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link"); // "name>target": a link made first
        QTest::addColumn<QString>("reason");
        QTest::newRow("--population not ending in .csv")
            << QStringList { "--population", "in.kox" } << ""
            << "--population : le nom doit finir par .csv : in.kox";
        QTest::newRow("--population empty") << QStringList { "--population", "" } << ""
                                            << "--population : le nom doit finir par .csv : ";
        QTest::newRow("--population naming the input through a link")
            << QStringList { "--population", "in.csv" } << "in.csv>in.kox"
            << "--population nomme le fichier d'entrée : in.csv";
        QTest::newRow("--population naming the output, which exists, through a link")
            << QStringList { "-o", "out.kox", "--population", "out.csv" } << "out.csv>out.kox"
            << "--population nomme la sortie -o : out.csv";
        QTest::newRow("--population naming the output, not there yet, through a link")
            << QStringList { "-o", "new.kox", "--population", "new.csv" } << "new.csv>new.kox"
            << "--population nomme la sortie -o : new.csv";
        QTest::newRow("--population naming the output by another path")
            << QStringList { "-o", "new.kox", "--population", "./sub/../new.csv" }
            << "new.csv>new.kox"
            << "--population nomme la sortie -o : ./sub/../new.csv";
        QTest::newRow("-o empty") << QStringList { "-o", "" } << ""
                                  << "nom de sortie vide après -o";
    }
    void badOutputNames()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        QFETCH(QString, reason);
        Write("in.kox", "old input");
        Write("out.kox", "old output");
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        if (!link.isEmpty())
            QVERIFY(QFile::link(link.section('>', 1), Path(link.section('>', 0, 0))));
        const QStringList before
            = QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDir::Name);
        const Outcome outcome = Run(QStringList { "run", "in.kox" } + arguments);
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.out, QStringList());
        QCOMPARE(outcome.err, QStringList({ "jeudelavie-cli: " + reason, Usage }));
        QCOMPARE(Contents("in.kox"), "old input");
        QCOMPARE(Contents("out.kox"), "old output");
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDir::Name),
            before);
    }

    // A name that merely resembles the input's or the output's is another file.
    void populationBesideItsNamesakes()
    {
        Write("in.txt", Blinker);
        Write("in.csv", "an older count");
        const Outcome outcome
            = Run({ "run", "in.txt", "-n", "1", "-o", "in.txt.kox", "--population", "in.csv" });
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(Contents("in.csv"), "0,3\n1,3\n");
        QCOMPARE(Contents("in.txt"), Blinker);
    }

    // Exit 1 writes no file: an output whose temporary is complete is not put in place while
    // another of the run's outputs cannot be written.
    void failedPopulationWritesNothing_data()
    {
        QTest::addColumn<QString>("population");
        QTest::addColumn<QString>("cause");
        QTest::newRow("in a folder that does not exist") << "no/such/pop.csv"
                                                         << "Chemin introuvable";
        QTest::newRow("a directory of that name") << "pop.csv"
                                                  << "Erreur d'accès au chemin/fichier";
    }
    void failedPopulationWritesNothing()
    {
        QFETCH(QString, population);
        QFETCH(QString, cause);
        Write("blinker.txt", Blinker);
        Write("out.kox", "an older file");
        if (population == "pop.csv")
            QVERIFY(QDir(dir.path()).mkdir("pop.csv"));
        const Outcome outcome
            = Run({ "run", "blinker.txt", "-n", "1", "-o", "out.kox", "--population", population });
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out, QStringList());
        QCOMPARE(outcome.err,
            QStringList { QStringLiteral("jeudelavie-cli: écriture de %1 impossible : %2")
                              .arg(population, cause) });
        QCOMPARE(Contents("out.kox"), "an older file");
        QCOMPARE(Temporaries(dir.path()), QList<QByteArray>());
    }

    // Names that are not UTF-8 are read and written by their bytes; a message shows such a
    // byte as \xHH.
    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("population");
        QTest::newRow("input") << QByteArray("caf\xE9.txt") << QByteArray("out.txt")
                               << QByteArray();
        QTest::newRow("output") << QByteArray("in.txt") << QByteArray("out\xE9.txt")
                                << QByteArray();
        QTest::newRow("population")
            << QByteArray("in.txt") << QByteArray() << QByteArray("pop\xE9.csv");
        QTest::newRow("all three, in a folder of such a name") << QByteArray(
            "caf\xE9.txt") << QByteArray("d\xE9/out\xE9.txt") << QByteArray("d\xE9/pop\xE9.csv");
    }
    void namesThatAreNotUtf8()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, population);
        QVERIFY(::mkdir(Native("d\xE9").constData(), 0755) == 0);
        WriteBytes(Native(input), Blinker);
        // What the name would be decoded to, in the same folder, which must stay as it is.
        const QByteArray decoded = QFile::encodeName(QFile::decodeName(output));
        if (!output.isEmpty() && decoded != output && !output.contains('/'))
            WriteBytes(Native(decoded), "not this one");
        QList<QByteArray> arguments { "run", input, "-n", "1" };
        if (!output.isEmpty())
            arguments << "-o" << output;
        if (!population.isEmpty())
            arguments << "--population" << population;
        const Outcome outcome = RunBytes(arguments);
        QCOMPARE(outcome.err, QStringList());
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringList { "live=3 generation=1" });
        if (!output.isEmpty())
            QCOMPARE(ReadBytes(Native(output)), QByteArray("5,5\r\n2,1\r\n2,2\r\n2,3\r\n"));
        if (!output.isEmpty() && decoded != output && !output.contains('/'))
            QCOMPARE(ReadBytes(Native(decoded)), QByteArray("not this one"));
        if (!population.isEmpty())
            QCOMPARE(ReadBytes(Native(population)), QByteArray("0,3\n1,3\n"));
    }
    void messageShowsTheNameAsGiven()
    {
        WriteBytes(Native("in.txt"), Blinker);
        const Outcome outcome = RunBytes({ "run", "in.txt", "--population", "pop\xE9.txt" });
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.err.value(0),
            QString("jeudelavie-cli: --population : le nom doit finir par .csv : pop\\xE9.txt"));
    }

    // Six runners writing different outputs into one folder at once: each write lands, and no
    // temporary is left, whichever way the writer makes its temporaries.
    void concurrentWriters_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("unnamed temporaries") << int(Mode::Unnamed);
        QTest::newRow("temporaries named from the start") << int(Mode::Named);
    }
    void concurrentWriters()
    {
        QFETCH(int, mode);
        // Fewer where each start of the runner costs more: the named way is the rarer one, and
        // the instrumented runner is slower to start.
        int writes = Mode(mode) == Mode::Named ? 100 : 300;
#if defined(__SANITIZE_ADDRESS__)
        writes /= 3;
#endif
        constexpr int Writers = 6;
        Write("blinker.txt", Blinker);
        std::vector<std::unique_ptr<QProcess>> loops;
        for (int w = 0; w < Writers; ++w) {
            auto loop = std::make_unique<QProcess>();
            loop->setWorkingDirectory(dir.path());
            if (Mode(mode) == Mode::Named)
                loop->setChildProcessModifier([] {
                    if (!RefuseUnnamedFiles())
                        ::_exit(126);
                });
            const QString script = QStringLiteral(
                "for i in $(seq %1); do \"$0\" run blinker.txt -n 1 -o out-%2-$i.kox >/dev/null "
                "|| echo \"write $i failed\"; done")
                                       .arg(writes)
                                       .arg(w);
            loop->start("bash", { "-c", script, JDLV_CLI_PATH });
            QVERIFY(loop->waitForStarted());
            loops.push_back(std::move(loop));
        }
        QStringList failures;
        for (auto &loop : loops) {
            QVERIFY(loop->waitForFinished(240000));
            QCOMPARE(loop->exitCode(), 0);
            failures << Lines(loop->readAllStandardOutput()) << Lines(loop->readAllStandardError());
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 6).join('\n')));
        QCOMPARE(QDir(dir.path()).entryList({ "out-*.kox" }, QDir::Files).size(), Writers * writes);
        QCOMPARE(Temporaries(dir.path()), QList<QByteArray>());
    }

    // A runner killed with SIGKILL while it writes: the output stays as it was, and after the
    // next write into the folder nothing of the killed one is left.
    void killedWriterLeavesNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("unnamed temporaries") << int(Mode::Unnamed);
        QTest::newRow("temporaries named from the start") << int(Mode::Named);
    }
    void killedWriterLeavesNothing()
    {
        QFETCH(int, mode);
        // 16 million live cells: a cell list of about 180 MB, long enough to be caught at it.
        Write(
            "full.rle", "x = 4000, y = 4000\n" + QByteArray("4000o$").repeated(3999) + "4000o!\n");
        Write("out.txt", "an older file");
        Write("blinker.txt", Blinker);
        QProcess writer;
        writer.setWorkingDirectory(dir.path());
        if (Mode(mode) == Mode::Named)
            writer.setChildProcessModifier([] {
                if (!RefuseUnnamedFiles())
                    ::_exit(126);
            });
        writer.start(JDLV_CLI_PATH, { "run", "full.rle", "-o", "out.txt" });
        QVERIFY(writer.waitForStarted());
        // Writing: a file of the folder is open, and it is not the input, closed once read.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(writer.processId());
        const QString inFolder = QDir(dir.path()).canonicalPath() + '/';
        QString writing;
        QDeadlineTimer deadline(30000);
        while (writing.isEmpty() && !deadline.hasExpired() && writer.state() == QProcess::Running) {
            for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::System | QDir::Files)) {
                const QString target = fd.symLinkTarget();
                if (target.startsWith(inFolder) && !target.endsWith("/full.rle"))
                    writing = target;
            }
            if (writing.isEmpty())
                QTest::qWait(1);
        }
        QVERIFY2(!writing.isEmpty(), "the runner was never seen writing");
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        // Unnamed, the temporary was gone with the process; named, it stays for the next writer.
        QCOMPARE(Temporaries(dir.path()).size(), Mode(mode) == Mode::Named ? 1 : 0);
        QVERIFY2(writing.contains(Mode(mode) == Mode::Named ? Temporary : "(deleted)"),
            qPrintable(writing));
        QCOMPARE(Contents("out.txt"), "an older file");

        const Outcome next = Run({ "run", "blinker.txt", "-o", "next.kox" });
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
            QStringList({ "blinker.txt", "full.rle", "next.kox", "out.txt" }));
    }
};

QTEST_GUILESS_MAIN(TestOutputsCli)
#include "tst_outputs_cli.moc"
