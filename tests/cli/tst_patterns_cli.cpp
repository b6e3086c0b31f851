#include "CliFolder.h"
#include "CodecTestSupport.h"
#include "CellList.h"
#include "Gzip.h"
#include "PatternFormats.h"
#include "Picture.h"
#include "SaveCodec.h"

#include <QTest>

using namespace CliTest;
using namespace CodecTest;

namespace {

// In RLE a count precedes b (dead) or o (live), $ ends a row and ! ends the pattern: bob is .#.,
// 2bo is ..# and 3o is ###, the three rows of Glider below.
const QByteArray GliderRle = "#N Glider\n#C a comment\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n";
const QByteArray GunRle = "#N Gosper glider gun\n"
                          "x = 36, y = 9, rule = B3/S23\n"
                          "24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4b\n"
                          "obo$10bo5bo7bo$11bo3bo$12b2o!\n";
const QStringList Glider { ".#.", "..#", "###" };

const QByteArray GliderList = "3,3\n1,0\n2,1\n0,2\n1,2\n2,2\n";

QByteArray SaveFileOf(const QStringList &rows)
{
    SetTerrain(rows);
    return Codec::WriteSaveFile(MdlGame::Terrain, 1);
}

QByteArray BmpOf(const QStringList &rows)
{
    SetTerrain(rows);
    return Codec::EncodeBmp(Codec::ExportImage(MdlGame::Terrain));
}

// The terrain an output file describes: save files through the codec, patterns through their
// reader, placed at the origin of a terrain of their own box (RLE and plaintext keep the size).
QStringList TerrainOf(const QString &name, const QByteArray &bytes)
{
    // The comparison is case-sensitive, so an output name in the table has to end in lower-case
    // .kox to be read as a save file. A refused file yields a row that no table expects, which
    // makes the comparison fail instead of passing on a terrain left by an earlier step.
    if (name.endsWith(".kox")) {
        RecordingSink sink;
        if (Codec::ReadSaveFile(bytes, sink) != Codec::ReadResult::Loaded)
            return { "(refused)" };
        return Rows();
    }
    return Rows(Patterns::Place(Patterns::ReadPatternFile(name, bytes)));
}

} // namespace

class TestPatternsCli : public QObject, CliTest::CliFolder
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after a test function or a row of its table. A
    // check that fails here skips the row, and the removal keeps one row's output from being taken
    // for the next one's.
    void init() { QVERIFY(dir.isValid()); }
    void cleanup() { RemoveFiles(); }

    void convert_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("rows");
        const QStringList none;
        QTest::newRow("RLE glider to a save file, terrain is its box")
            << "glider.rle" << GliderRle << none << "glider.kox"
            << "live=5 generation=0" << Glider;
        QTest::newRow("RLE glider centred in --size, an odd margin goes below")
            << "glider.rle" << GliderRle << QStringList { "--size", "5x4" } << "glider.kox"
            << "live=5 generation=0" << QStringList { "..#..", "...#.", ".###.", "....." };
        QTest::newRow("--at places the top-left corner, then four steps move it one cell")
            << "glider.RLE" << GliderRle
            << QStringList { "--size", "6x6", "--at", "0,0", "-n", "4" } << "out.cells"
            << "live=5 generation=4"
            << QStringList { "......", "..#...", "...#..", ".###..", "......", "......" };
        QTest::newRow("plaintext to RLE")
            << "glider.cells" << QByteArray("!Name: Glider\n.O.\n..O\nOOO\n") << none << "out.rle"
            << "live=5 generation=0" << Glider;
        QTest::newRow("Life 1.06 with negative coordinates to plaintext")
            << "glider.lif" << QByteArray("#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n") << none
            << "out.cells"
            << "live=5 generation=0" << Glider;
        QTest::newRow("Life 1.06 named .life")
            << "glider.Life" << QByteArray("#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n") << none
            << "out.kox"
            << "live=5 generation=0" << Glider;
        QTest::newRow("RLE bounded plane gives the terrain size")
            << "dot.rle" << QByteArray("x = 1, y = 1, rule = B3/S23:P3,2\no!\n") << none
            << "dot.kox"
            << "live=1 generation=0" << QStringList { ".#.", "..." };
        QTest::newRow("macrocell to RLE")
            << "glider.mc" << QByteArray("[M2] (golly 3.3)\n#R B3/S23\n.*$..*$***$\n4 1 0 0 0\n")
            << none << "out.rle" << "live=5 generation=0" << Glider;
        QTest::newRow("gzip RLE to macrocell")
            << "glider.rle.gz" << Patterns::Gzip(GliderRle) << none << "out.mc"
            << "live=5 generation=0" << Glider;
        QTest::newRow("Life 1.05 to gzip RLE")
            << "glider.lif" << QByteArray("#Life 1.05\n#N\n#P -1 -1\n.*\n..*\n***\n") << none
            << "out.rle.gz" << "live=5 generation=0" << Glider;
        QTest::newRow("a name that tells nothing: RLE by its content")
            << "glider-download" << GliderRle << none << "out.kox" << "live=5 generation=0"
            << Glider;
        // gzip is read decompressed whatever the name says.
        QTest::newRow("gzip cell list named .txt")
            << "glider.txt" << Patterns::Gzip(GliderList) << none << "out.kox"
            << "live=5 generation=0" << Glider;
        QTest::newRow("gzip cell list named .txt.gz")
            << "glider.txt.gz" << Patterns::Gzip(GliderList) << none << "out.kox"
            << "live=5 generation=0" << Glider;
        QTest::newRow("gzip picture named .bmp")
            << "glider.bmp" << Patterns::Gzip(BmpOf(Glider)) << none << "out.kox"
            << "live=5 generation=0" << Glider;
        QTest::newRow("gzip picture named .BMP.GZ")
            << "glider.BMP.GZ" << Patterns::Gzip(BmpOf(Glider)) << none << "out.kox"
            << "live=5 generation=0" << Glider;
        QTest::newRow("gzip save file named .kox")
            << "glider.kox" << Patterns::Gzip(SaveFileOf(Glider)) << none << "out.kox"
            << "live=5 generation=0" << Glider;
        QTest::newRow("gzip save file under a name that tells nothing")
            << "glider-download" << Patterns::Gzip(SaveFileOf(Glider)) << none << "out.kox"
            << "live=5 generation=0" << Glider;
        QTest::newRow("Gosper gun after 30 steps has made its first glider")
            << "gun.rle" << GunRle << QStringList { "--size", "40x20", "--at", "0,0", "-n", "30" }
            << "gun.rle"
            << "live=41 generation=30" << QStringList();
    }
    void convert()
    {
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(QString, status);
        QFETCH(QStringList, rows);
        Write(input, bytes);
        const Outcome outcome = Run(QStringList { "run", input, "-o", output } + options);
        QCOMPARE(outcome.err, QStringList());
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QStringList { status });
        if (!rows.isEmpty())
            QCOMPARE(TerrainOf(output, Contents(output)), rows);
    }

    // Goes from a save file to RLE and back, and expects the same rows, dead borders included.
    void saveFileToRleAndBack()
    {
        SetTerrain(RandomRows(90, 40, 7));
        const QStringList original = Rows();
        Write("soup.kox", Codec::WriteSaveFile(MdlGame::Terrain, 2));
        QCOMPARE(Run({ "run", "soup.kox", "-o", "soup.rle" }).exitCode, 0);
        const QByteArray rle = Contents("soup.rle");
        // The bounded plane P90,40 in the rule carries the terrain size, which lets the second run
        // rebuild 90 x 40 cells without --size.
        QVERIFY(rle.startsWith("x = 90, y = 40, rule = B3/S23:P90,40\n"));
        // RLE readers may rely on lines of at most 70 characters. The empty piece that split()
        // returns after a final line break passes the check too.
        for (const QByteArray &line : rle.split('\n'))
            QVERIFY2(line.size() <= 70, line.constData());
        QCOMPARE(Run({ "run", "soup.rle", "-o", "back.kox" }).exitCode, 0);
        QCOMPARE(TerrainOf("back.kox", Contents("back.kox")), original);
    }

    // Whatever the runner writes, it reads back: compressed or not, in every format that keeps
    // the terrain's size.
    void writtenFilesReadBack_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("options");
        for (const char *output : { "out.kox", "out.kox.gz", "out.rle.gz", "out.cells.gz",
                 "out.txt", "out.txt.gz", "out.bmp", "out.bmp.gz" })
            QTest::newRow(output) << output << QStringList();
        QTest::newRow("out.kox.gz --plain") << "out.kox.gz" << QStringList { "--plain" };
    }
    void writtenFilesReadBack()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, options);
        SetTerrain(RandomRows(90, 40, 11));
        const QStringList original = Rows();
        Write("soup.kox", Codec::WriteSaveFile(MdlGame::Terrain, 2));
        QCOMPARE(Run(QStringList { "run", "soup.kox", "-o", output } + options).exitCode, 0);
        const Outcome back = Run({ "run", output, "-o", "back.kox" });
        QCOMPARE(back.err, QStringList());
        QCOMPARE(back.exitCode, 0);
        QCOMPARE(TerrainOf("back.kox", Contents("back.kox")), original);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        const QStringList none;
        QTest::newRow("another rule")
            << "high.rle" << QByteArray("x = 3, y = 1, rule = B36/S23\n3o!\n") << none << 1
            << "jeudelavie-cli: high.rle : RLE : règle « B36/S23 » refusée : ce programme ne "
               "simule que B3/S23 (naissance à 3 voisines, survie à 2 ou 3).";
        QTest::newRow("missing !")
            << "cut.rle" << QByteArray("x = 3, y = 3\nbob$2bo$3o\n") << none << 1
            << "jeudelavie-cli: cut.rle : RLE : le motif ne se termine pas par « ! » : fichier "
               "incomplet ou tronqué.";
        QTest::newRow("cells outside --size are an error, not dropped")
            << "glider.rle" << GliderRle << QStringList { "--size", "2x2" } << 1
            << "jeudelavie-cli: glider.rle : La cellule vivante (0, -1) du motif tombe hors du "
               "terrain de 2 x 2 (coin haut-gauche du motif en -1, -1).";
        QTest::newRow("--at pushing cells past the edge")
            << "glider.rle" << GliderRle << QStringList { "--size", "4x4", "--at", "2,1" } << 1
            << "jeudelavie-cli: glider.rle : La cellule vivante (4, 2) du motif tombe hors du "
               "terrain de 4 x 4 (coin haut-gauche du motif en 2, 1).";
        QTest::newRow("plaintext stray character")
            << "bad.cells" << QByteArray(".O.\n.X.\n") << none << 1
            << "jeudelavie-cli: bad.cells : Texte simple (.cells) : caractère « X » inattendu à "
               "la ligne 2, colonne 2 : seuls « . » (morte) et « O » (vivante) sont permis.";
        QTest::newRow("Life 1.06 without its header")
            << "bad.lif" << QByteArray("0 0\n") << none << 1
            << "jeudelavie-cli: bad.lif : Life 1.06 : la première ligne doit être « #Life 1.06 ».";
        // A missing file is not a save file, nor is a refused pattern, picture or list.
        QTest::newRow("missing pattern file")
            << "" << QByteArray() << none << 1 << "jeudelavie-cli: absent.rle : Fichier introuvable";
        QTest::newRow("picture cut short")
            << "cut.bmp" << BmpOf(Glider).chopped(1) << none << 1
            << "Erreur: Une erreur est survenue lors du chargement de l'image. Image non chargée. "
               "(erreur n°481 : Image incorrecte)";
        QTest::newRow("cell list with a word")
            << "words.txt" << QByteArray("3,3\nun,deux\n") << none << 1
            << "Erreur: Une erreur est survenue lors du chargement de la liste de cellules. Liste "
               "non chargée. (erreur n°13 : Type incompatible)";
        // Messages name what the file holds.
        QTest::newRow("RLE dimension of twenty digits")
            << "big.rle" << QByteArray("x = 99999999999999999999, y = 3\n3o!\n") << none << 1
            << "jeudelavie-cli: big.rle : RLE : dimension x = 99999999999999999999 trop grande "
               "dans l'en-tête : au plus 32767.";
        QTest::newRow("save file of width 0")
            << "flat.kox" << QByteArray::fromHex("4B6F74726162 00 01 0000 0003 DC 00FF 00FF 00FF")
            << none << 1
            << "Erreur: Une erreur est survenue lors du chargement de la sauvegarde. Sauvegarde "
               "non chargée. (erreur n°9 : dimensions hors limites : de 1 à 32767, l'en-tête "
               "donne 0 x 3)";
        // gzip: bounded by what the reader takes, and its damage named as such.
        QTest::newRow("gzip save file expanding past its header")
            << "long.kox" << Patterns::Gzip(SaveFileOf(Glider) + QByteArray(1000, '\0')) << none
            << 1
            << "jeudelavie-cli: long.kox : gzip : le fichier décompressé dépasse les 19 octets que "
               "son en-tête annonce : refusé.";
        QTest::newRow("gzip picture expanding past its header")
            << "long.bmp" << Patterns::Gzip(BmpOf(Glider) + QByteArray(1000, '\0')) << none << 1
            << QStringLiteral("jeudelavie-cli: long.bmp : gzip : le fichier décompressé dépasse "
                              "les %1 octets que son en-tête annonce : refusé.")
                   .arg(BmpOf(Glider).size());
        QTest::newRow("gzip cell list cut short")
            << "glider.txt" << Patterns::Gzip(GliderList).chopped(9) << none << 1
            << "jeudelavie-cli: glider.txt : gzip : fichier compressé tronqué : il se termine "
               "avant la fin des données.";
        QTest::newRow("--size 0x5")
            << "glider.rle" << GliderRle << QStringList { "--size", "0x5" } << 2
            << "jeudelavie-cli: taille incorrecte : 0x5 (attendu WxH, "
               "chaque dimension de 1 à 32767)";
        QTest::newRow("--size 32768x5")
            << "glider.rle" << GliderRle << QStringList { "--size", "32768x5" } << 2
            << "jeudelavie-cli: taille incorrecte : 32768x5 (attendu WxH, chaque dimension de 1 "
               "à 32767)";
        QTest::newRow("--size without x")
            << "glider.rle" << GliderRle << QStringList { "--size", "20" } << 2
            << "jeudelavie-cli: taille incorrecte : 20 (attendu "
               "WxH, chaque dimension de 1 à 32767)";
        QTest::newRow("--at with one number")
            << "glider.rle" << GliderRle << QStringList { "--at", "3" } << 2
            << "jeudelavie-cli: position incorrecte : 3 (attendu X,Y)";
        QTest::newRow("no reader claims it")
            << "notes.dat" << QByteArray("hello\n") << none << 1
            << "jeudelavie-cli: notes.dat : format de fichier non reconnu : ni la fin du nom ni le "
               "contenu ne désignent un format de motif lu (RLE, .cells, Life 1.05 ou 1.06, "
               "macrocell).";
        QTest::newRow("gzip bomb-like damage in a .rle.gz")
            << "gun.rle.gz" << Patterns::Gzip(GunRle).chopped(9) << none << 1
            << "jeudelavie-cli: gun.rle.gz : gzip : fichier compressé tronqué : il se termine "
               "avant la fin des données.";
        QTest::newRow("macrocell wider than 32767")
            << "wide.mc" << [] {
                   QByteArray text = "[M2]\n*$\n4 1 0 0 1\n";
                   for (int level = 5; level <= 16; ++level)
                       text += QByteArray::number(level) + ' ' + QByteArray::number(level - 3)
                           + " 0 0 " + QByteArray::number(level - 3) + '\n';
                   return text;
               }() << none
            << 1
            << "jeudelavie-cli: wide.mc : Macrocell (.mc) : les cellules vivantes s'étendent sur "
               "65529 x 65529 cellules : au plus 32767 dans chaque sens.";
        QTest::newRow("--size for a save file")
            << "glider.kox" << QByteArray() << QStringList { "--size", "9x9" } << 2
            << "jeudelavie-cli: --size et --at ne valent que pour un motif (.rle, .cells, .lif, "
               ".life) : glider.kox";
    }
    void refusals()
    {
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        if (!input.isEmpty())
            Write(input, bytes);
        const QString name = input.isEmpty() ? QStringLiteral("absent.rle") : input;
        const Outcome outcome = Run(QStringList { "run", name, "-o", "out.kox" } + options);
        QCOMPARE(outcome.exitCode, exitCode);
        QCOMPARE(outcome.err.value(0), err);
        QCOMPARE(outcome.out, QStringList());
        QVERIFY(!QFile::exists(Path("out.kox")));
    }

    void helpGivesEachFormatsRules()
    {
        const Outcome outcome = Run({ "--help" });
        QCOMPARE(outcome.exitCode, 0);
        const QString help = outcome.out.join(u'\n');
        // The texts hold accents and guillemets, hence the conversion from UTF-8. The two Life
        // notations share their endings but need a line each, since their rules differ.
        for (const char *rule : { "  .rle  RLE : lignes « # » de commentaire",
                 "  .cells  texte simple : lignes « ! » de commentaire",
                 "  .lif, .life  Life 1.06 : première ligne « #Life 1.06 »",
                 "  .lif, .life  Life 1.05 : première ligne « #Life 1.05 »",
                 "  .mc  macrocell : première ligne « [M2] »", "  --size WxH", "  --at X,Y",
                 "Codes de sortie : 0 réussite ; 1 fichier refusé", "; 2 arguments incorrects.",
                 "--version" })
            QVERIFY2(help.contains(QString::fromUtf8(rule)), rule);
        // One line a format, whatever number of endings it has.
        for (const char *format : { "notation RLE :", "notation Life 1.06 (lue aussi en 1.05) :", "notation macrocell :",
                 "sauvegarde :", "image BMP" })
            QCOMPARE(help.count(QString::fromUtf8(format)), 1);
    }

    void versionIsOneLine()
    {
        const Outcome outcome = Run({ "--version" });
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out.size(), 1);
        // Indexing is possible because the size check above leaves the function when it fails.
        QVERIFY2(outcome.out[0].startsWith("jeudelavie-cli "), qPrintable(outcome.out[0]));
    }
};

QTEST_GUILESS_MAIN(TestPatternsCli)
#include "tst_patterns_cli.moc"
