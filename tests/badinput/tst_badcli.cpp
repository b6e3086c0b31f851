// Hostile inputs handed to the built jeudelavie-cli: its exit status, what it says on stderr,
// and that a failed run leaves the output file as it was.

#include "CliFolder.h"
#include "HostileFiles.h"

#include <QScopeGuard>
#include <QtTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CliTest;
using namespace HostileFiles;

namespace {

// The load command's general message, for what the file holds.
QString General(int number, const QString &description, const QString &what = "de la sauvegarde. Sauvegarde non chargée.")
{
    // Each arg call fills the lowest-numbered marker left, so the texts passed in must hold none
    // of their own; outsideLimits has its %1 filled before it comes here.
    return QStringLiteral("Erreur: Une erreur est survenue lors du chargement %1 (erreur n°%2 : %3)")
        .arg(what)
        .arg(number)
        .arg(description);
}

QString ListGeneral(int number, const QString &description)
{
    return General(number, description, "de la liste de cellules. Liste non chargée.");
}

QString PictureGeneral(int number, const QString &description)
{
    return General(number, description, "de l'image. Image non chargée.");
}

// A file that could not be read, whatever it holds.
QString FileError(const QString &name, const QString &description)
{
    // The two-argument arg fills both markers in one pass, so a file name that contains a marker
    // is not expanded in turn.
    return QStringLiteral("jeudelavie-cli: %1 : %2").arg(name, description);
}

// How a row's input is put in place. The run() test also picks the memory limit and the use of
// standard input from it.
enum Setup {
    Bytes,
    Directory,
    DanglingLink,
    LinkToZero,
    AddressSpaceLimit, // the row's bytes, read in 224 MiB of address space
    SparseHuge, // 2 GiB of holes, read in 224 MiB of address space
    Pipe, // the row's bytes through a pipe, as standard input
    Fifo, // a FIFO that nobody opens for writing
    SparseLimited, // the row's bytes then holes to the length they state, in 300000 KiB
};

} // namespace

// Gives the runner one bad input per row and compares all that can be seen from outside: exit
// status, stderr, the last line of stdout and the output file. The folder is emptied after each
// row, so rows may reuse a name.
class TestBadCli : public QObject, CliTest::CliFolder
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void cleanup()
    {
        // System is needed for the FIFO and the dangling link to be listed at all.
        for (const QString &name :
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // Removing a link removes the link itself, not its target. A directory makes remove
            // fail and is then deleted with its contents.
            if (!QFile::remove(Path(name)))
                QDir(Path(name)).removeRecursively();
        }
    }

    void run_data()
    {
        // The columns follow the order of the << chain: the row helper below feeds the first two
        // and each row adds the other four.
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("err");
        QTest::addColumn<QString>("out"); // the last line of stdout

        const QStringList none;
        const QString pastEnd = General(62, "L'entrée dépasse la fin de fichier");
        const QString listOutside = ListGeneral(9, "L'indice n'appartient pas à la sélection");
        const QString picture = PictureGeneral(481, "Image incorrecte");
        // The marker is filled by each row with the dimensions its header states.
        const QString outsideLimits
            = "dimensions hors limites : de 1 à 32767, l'en-tête donne %1";
        // Three by three white pixels; rows patch single header fields of it to make one lie at a
        // time.
        const QByteArray bmp = MonoBmp(3, 3);
        const QByteArray noBytes;
        // Returns the row by reference, so that the caller goes on adding columns with <<.
        const auto row = [](const char *name, Setup setup, const QString &file) -> QTestData & {
            return QTest::newRow(name) << int(setup) << file;
        };

        row("empty save file", Bytes, "empty.kox") << noBytes << 1 << QStringList { pastEnd } << "";
        row("empty list", Bytes, "empty.txt")
            << noBytes << 1 << QStringList { ListGeneral(62, "L'entrée dépasse la fin de fichier") }
            << "";
        row("empty picture", Bytes, "empty.bmp") << noBytes << 1 << QStringList { picture } << "";
        row("save header alone", Bytes, "head.kox")
            << Header(1, 3, 3) << 1 << QStringList { pastEnd } << "";
        // The header promises over a thousand million cells and none follow: the error must be the
        // end of the file, not a lack of memory.
        row("header alone claiming 32767 x 32767", Bytes, "big.kox")
            << Header(2, 32767, 32767) << 1 << QStringList { pastEnd } << "";
        // A dimension of 0 gives error 9, while one above 32767 gives error 6 in the rows further
        // down.
        row("width 0", Bytes, "zero.kox")
            << Header(1, 0, 1) + QByteArray::fromHex("00FF") << 1
            << QStringList { General(9, outsideLimits.arg("0 x 1")) } << "";
        // 4095 bytes of eight set bits and the seven in 0xFE make 32767 live cells. The last 0xFE
        // is 0xFF xored with all those bytes, the rule Header uses for its own check byte.
        row("width 32767, every cell alive", Bytes, "wide.kox")
            << Header(1, 32767, 1) + QByteArray(4095, char(0xFF)) + QByteArray::fromHex("FEFE") << 0
            << none << "live=32767 generation=0";
        row("width 32768", Bytes, "w.kox")
            << Header(1, 32768, 1) + QByteArray(4097, 0) << 1
            << QStringList { General(6, outsideLimits.arg("32768 x 1")) } << "";
        // Taken as a signed 16-bit number 65535 would be -1; the message expected here requires it
        // to be read as unsigned.
        row("height 65535", Bytes, "h.kox")
            << Header(2, 1, 65535) << 1
            << QStringList { General(6, outsideLimits.arg("1 x 65535")) } << "";
        row("runs overshooting the row end", Bytes, "over.kox")
            << Header(2, 3, 2) + QByteArray::fromHex("E1F0") << 0 << none << "live=3 generation=0";
        row("list with a negative x", Bytes, "neg.txt")
            << QByteArray("5,5\n-1,0\n") << 1 << QStringList { listOutside } << "";
        // Fractions are accepted. The count of 2 shows that both points land on distinct cells
        // inside the terrain, not which cells they are.
        row("list with fractions", Bytes, "frac.txt")
            << QByteArray("5,5\n1.5,2.5\n3.49,0.51\n") << 0 << none << "live=2 generation=0";
        row("list with a huge width", Bytes, "huge.txt")
            << QByteArray("1e10,5\n") << 1
            << QStringList { ListGeneral(6, "Dépassement de capacité") } << "";
        // An outsized coordinate is an index outside the terrain, error 9, whereas the outsized
        // dimension in the row before is an overflow, error 6.
        row("list with a huge y", Bytes, "huge.txt")
            << QByteArray("5,5\n1,1e300\n") << 1 << QStringList { listOutside } << "";
        row("list with a stray character", Bytes, "stray.txt")
            << QByteArray("5,5\n1,1;\n") << 1
            << QStringList { ListGeneral(13, "Type incompatible") } << "";
        // Offset 10 of a BMP holds the place of its pixel array, here about 2 GiB into a file of
        // 74 bytes.
        row("BMP pixel offset past the end", Bytes, "lie.bmp")
            << WithLe32(bmp, 10, 0x7FFFFFF0) << 1 << QStringList { picture } << "";
        // Offsets 18 and 22 are the width and height. Rows of 3752 bytes times 30000 would need
        // about 112 MB, which the file does not have.
        row("BMP claiming 30000 x 30000 pixels", Bytes, "lie.bmp")
            << WithLe32(WithLe32(bmp, 18, 30000), 22, 30000) << 1 << QStringList { picture } << "";
        // Offset 46 is the number of palette colours: 91 entries of 4 bytes take 364 bytes, more
        // than the whole file.
        row("1-bit BMP of 75 bytes declaring 91 colours", Bytes, "palette.bmp")
            << WithLe32(bmp + QByteArray(1, '\0'), 46, 91) << 1 << QStringList { picture } << "";
        row("8-bit BMP whose indices point past its palette", Bytes, "indices.bmp")
            << IndexedBmp({ 0, 1, 7, 1 }) << 1 << QStringList { picture } << "";
        // The counterpart of the row before: three white pixels load as three live cells, so the
        // refusal there comes from index 7 and not from the 8-bit format.
        row("8-bit BMP whose indices lie in its palette", Bytes, "indices.bmp")
            << IndexedBmp({ 0, 1, 1, 1 }) << 0 << none << "live=3 generation=0";
        // Rows of 4096 bytes times 32767 make 134213632 bytes of pixels, all present as holes, so
        // that memory is the only thing that can fail.
        row("a valid 32767 x 32767 1-bit BMP without the memory to decode it", SparseLimited,
            "big.bmp")
            << MonoBmpHead(32767, 32767) << 1
            << QStringList { PictureGeneral(7, "Mémoire insuffisante") } << "";
        // One pixel over the limit with every pixel present, so the size alone is the reason for
        // the refusal.
        row("BMP 32768 pixels wide, complete", Bytes, "wide.bmp")
            << MonoBmp(32768, 1) << 1
            << QStringList { PictureGeneral(6, "Dépassement de capacité") } << "";
        row("a directory named like a save", Directory, "dir.kox")
            << noBytes << 1
            << QStringList { FileError("dir.kox", "Erreur d'accès au chemin/fichier") } << "";
        row("a dangling symbolic link", DanglingLink, "ghost.kox")
            << noBytes << 1 << QStringList { FileError("ghost.kox", "Fichier introuvable") } << "";
        row("a link to /dev/zero named like a picture: refused, not read forever", LinkToZero,
            "zero.bmp")
            << noBytes << 1
            << QStringList { FileError("zero.bmp", "Erreur d'accès au chemin/fichier") } << "";
        // Twelve bytes of text are enough to ask for the largest terrain, so the file's size is no
        // guide to the memory it needs.
        row("a terrain that cannot be allocated", AddressSpaceLimit, "huge.txt")
            << QByteArray("32767,32767\n") << 1
            << QStringList { ListGeneral(7, "Mémoire insuffisante") } << "";
        // The same bytes as the overshooting runs above, so a pipe, whose length is not known
        // beforehand, must give the same result as a file.
        row("a save file through a pipe is read to its end", Pipe, "/dev/stdin")
            << Header(2, 3, 2) + QByteArray::fromHex("E1F0") << 0 << none << "live=3 generation=0";
        // An ordinary blocking open of such a FIFO for reading would wait until a writer came.
        row("a FIFO nobody writes to: refused at once, not waited on", Fifo, "fifo.kox")
            << noBytes << 1 << QStringList { FileError("fifo.kox", "Tube sans écrivain") } << "";
        // Read only as far as their headers say: the holes are never read into memory.
        row("2 GiB of holes named like a picture", SparseHuge, "holes.bmp")
            << noBytes << 1 << QStringList { picture } << "";
        row("2 GiB of holes behind a small picture's header", SparseHuge, "small.bmp")
            << bmp << 0 << none << "live=9 generation=0";
        row("2 GiB of holes behind a small save's header", SparseHuge, "small.kox")
            << Header(1, 3, 1) + QByteArray::fromHex("E01F") << 0 << none << "live=3 generation=0";
        // Patterns are read a chunk at a time: refused at the first fault, ended at the "!".
        row("2 GiB of holes after a finished RLE pattern", SparseHuge, "done.rle")
            << QByteArray("x = 3, y = 1\n3o!\n") << 0 << none << "live=3 generation=0";
        // Holes read as zero bytes, so there is never an end of line; the column limit is what
        // stops the reading.
        row("2 GiB of holes named like a plaintext pattern", SparseHuge, "holes.cells")
            << noBytes << 1
            << QStringList { "jeudelavie-cli: holes.cells : Texte simple (.cells) : le motif a plus "
                             "de 32767 colonnes." }
            << "";
        row("2 GiB of holes under a name that tells nothing", SparseHuge, "holes")
            << noBytes << 1
            << QStringList { "jeudelavie-cli: holes : format de fichier non reconnu : ni la fin du "
                             "nom ni le contenu ne désignent un format de motif lu (RLE, .cells, "
                             "Life 1.05 ou 1.06, macrocell)." }
            << "";
    }

    void run()
    {
        QFETCH(int, setup);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QStringList, err);
        QFETCH(QString, out);

        const QByteArray path = QFile::encodeName(Path(name));
        switch (Setup(setup)) {
        // Nothing is written to the folder: the bytes are handed to Run below as standard input.
        case Pipe:
            break;
        case Bytes:
        case AddressSpaceLimit:
            Write(name, bytes);
            break;
        case Directory:
            QVERIFY(QDir(dir.path()).mkdir(name));
            break;
        case DanglingLink:
            // The target is never created, so opening the link finds no file.
            QCOMPARE(::symlink("nowhere.kox", path.constData()), 0);
            break;
        case Fifo:
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            break;
        case LinkToZero:
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
            break;
        case SparseHuge:
        case SparseLimited: {
            QFile file(Path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
            // The length that the picture's headers state; only SparseLimited uses it, for a file
            // exactly as long as a complete one.
            const qint64 stated = Codec::PictureExtent(bytes).maximum;
            // Growing the file leaves a hole that reads as zeros, so 2 GiB need no writing, nor
            // that much disk where the file system keeps holes.
            QVERIFY(file.resize(setup == SparseHuge ? qint64(2) << 30 : stated));
            break;
        }
        }
        // Known contents in the output file, so that a failed run that touches it is noticed at
        // the end.
        Write("out.kox", "old");
        Outcome outcome;
        if (setup == AddressSpaceLimit || setup == SparseHuge || setup == SparseLimited) {
#if defined(__SANITIZE_ADDRESS__)
            // QSKIP leaves the function, so under the sanitizer these rows stop here and the
            // limits below are not applied.
            QSKIP("the address sanitizer reserves more address space than the limit leaves");
#endif
        }
        if (setup == SparseLimited) {
            // As `ulimit -v 300000`: room for the file's 134 MB, not for its pixels beside it.
            outcome = Run({ "run", name, "-o", "out.kox" }, [] {
                // The limit is given in bytes: 300000 KiB shifted by 10 is 307200000, for the soft
                // and the hard limit alike.
                rlimit limit { rlim_t(300000) << 10, rlim_t(300000) << 10 };
                setrlimit(RLIMIT_AS, &limit);
            });
        } else if (setup == AddressSpaceLimit || setup == SparseHuge) {
            // The 270 MB of a 32767 x 32767 terrain cannot fit beside the program in 224 MiB.
            outcome = Run({ "run", name, "-o", "out.kox" }, [] {
                // 224 shifted by 20 is 234881024 bytes, which is also far below the 2 GiB of the
                // sparse files: reading one whole would fail.
                rlimit limit { rlim_t(224) << 20, rlim_t(224) << 20 };
                setrlimit(RLIMIT_AS, &limit);
            });
        } else if (setup == Pipe) {
            outcome = Run({ "run", name, "-o", "out.kox" }, {}, bytes);
        } else {
            outcome = Run({ "run", name, "-o", "out.kox" });
        }
        QCOMPARE(outcome.exitCode, exitCode);
        QCOMPARE(outcome.err, err);
        // Calling back() on an empty list is not allowed, so a run that printed nothing is
        // compared as an empty line.
        QCOMPARE(outcome.out.isEmpty() ? QString() : outcome.out.back(), out);
        if (exitCode != 0)
            QCOMPARE(Contents("out.kox"), QByteArray("old"));
    }

    // Qt's own output does not reach the terminal raw: its debugging output not at all, even
    // when the environment asks Qt for it.
    void qtDebugOutputNotShown()
    {
        Write("small.bmp", MonoBmp(3, 3));
        qputenv("QT_DEBUG_PLUGINS", "1");
        // A failing QCOMPARE returns at once; the guard clears the variable on that path too, so
        // that it does not reach the tests that follow.
        const auto unset = qScopeGuard([] { qunsetenv("QT_DEBUG_PLUGINS"); });
        const Outcome outcome = Run({ "run", "small.bmp" });
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.err, QStringList());
        QCOMPARE(outcome.out, QStringList { "live=9 generation=0" });
    }

    // A message that quotes the file's bytes shows its control characters escaped: a file
    // cannot drive the terminal (colours, bells, NUL) through the runner's messages.
    void controlCharactersEscaped()
    {
        // The length is explicit because the text contains a NUL, at which a plain C string would
        // end: 35 bytes up to and including it, then the line end and the four bytes of "3o!" with
        // its own.
        Write("esc.rle", QByteArray("x = 3, y = 1, rule = B3/S\x1b[31mRED\x07\x00\n3o!\n", 40));
        const Outcome outcome = Run({ "run", "esc.rle" });
        QCOMPARE(outcome.exitCode, 1);
        // Must come before err[0] below, which needs at least one line.
        QCOMPARE(outcome.err.size(), 1);
        const QString line = outcome.err[0];
        // The doubled backslashes stand for real ones: each control byte has to appear as four
        // printable characters, with upper-case hex digits.
        QVERIFY2(line.contains("\\x1B[31mRED\\x07\\x00"), qPrintable(line));
        // Looks at the whole line, so a control character that slips through outside the quoted
        // part is caught as well.
        for (const QChar c : line)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(line));
    }
};

// Supplies main() for the test. The .moc file has to be included after it because the class with
// Q_OBJECT is defined in a .cpp file, not in a header.
QTEST_MAIN(TestBadCli)
#include "tst_badcli.moc"
