/*
 * Runs the command line's "run" command on small terrains and checks the exit code, the output
 * lines and the population file. Each data function pairs a pattern and its options with the
 * expected results; the matching test writes the pattern, runs the program and compares. One pair
 * covers runs that settle or are cut short, another covers runs where nothing is left alive, and
 * the other tests cover -o after a die-out and the failures of --population. The tests share one
 * folder, so what one row leaves there must go before the next.
 */
#include "CliFolder.h"

#include <QTest>

using namespace CliTest;

// moc needs QObject as the first base, so CliFolder has to stay second.
class TestSettlingCli : public QObject, CliTest::CliFolder
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row; when the check fails, the row's test body is not
    // run.
    void init() { QVERIFY(dir.isValid()); }
    // Runs after each data row. Without it, a p.csv left by one row would be read back by a later
    // row that expects no contents.
    void cleanup() { RemoveFiles(); }

    void settles_data()
    {
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QByteArray>("csv");

        const QByteArray block = "OO\nOO\n";
        const QByteArray blinker = "OOO\n";
        const QByteArray upright = "O\nO\nO\n";
        const QByteArray glider = ".O.\n..O\nOOO\n";
        // In these rows a state of period p reached at generation s is confirmed at s + 2p: the
        // block at 0 + 2 = 2, the blinker at 0 + 4 = 4, the glider's block at 15 + 2 = 17. Given
        // -n without --until-settled, the run still goes on to n, hence generation=10 here.
        QTest::newRow("block, confirmed at the second step")
            << block << QStringList { "--size", "6x6", "-n", "10" }
            << QStringList { "settled=0 period=1", "live=4 generation=10" } << QByteArray();
        QTest::newRow("one step is too few to confirm a still life")
            << block << QStringList { "--size", "6x6", "-n", "1" }
            << QStringList { "live=4 generation=1" } << QByteArray();
        QTest::newRow("blinker until settled")
            << blinker << QStringList { "--size", "5x5", "--until-settled" }
            << QStringList { "settled=0 period=2", "live=3 generation=4" } << QByteArray();
        // Confirming the blinker takes 4 generations, so the limit of 3 ends the run first and no
        // settled= line is printed.
        QTest::newRow("until settled, bounded by -n")
            << blinker << QStringList { "--size", "5x5", "--until-settled", "-n", "3" }
            << QStringList { "live=3 generation=3" } << QByteArray();
        QTest::newRow("glider becomes a block in the corner")
            << glider << QStringList { "--size", "6x6", "--at", "0,0", "--until-settled" }
            << QStringList { "settled=15 period=1", "live=4 generation=17" } << QByteArray();
        QTest::newRow("glider still moving")
            << glider << QStringList { "--size", "6x6", "--at", "0,0", "-n", "10" }
            << QStringList { "live=5 generation=10" } << QByteArray();
        // The loaded terrain has a row of its own, so 3 steps give 4 rows, 0 to 3.
        QTest::newRow("population of a blinker")
            << blinker << QStringList { "--size", "5x5", "-n", "3", "--population", "p.csv" }
            << QStringList { "live=3 generation=3" } << QByteArray("0,3\n1,3\n2,3\n3,3\n");
        // With neither -n nor --until-settled no step is made: the file holds just the row of
        // generation 0.
        QTest::newRow("population without steps")
            << glider << QStringList { "--population", "p.csv" }
            << QStringList { "live=5 generation=0" } << QByteArray("0,5\n");
    }
    void settles()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QStringList, options);
        QFETCH(QStringList, out);
        QFETCH(QByteArray, csv);
        Write("p.cells", cells);
        const Outcome outcome = Run(QStringList { "run", "p.cells" } + options);
        // Compared before the exit code so that a failing run shows its message in the test log.
        QCOMPARE(outcome.err, QStringList());
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, out);
        // Rows without --population expect empty bytes here, so this also checks that no
        // population was written unasked.
        QCOMPARE(Contents("p.csv"), csv);
    }

    // The runner's die-out: the run stops at the generation g where nothing lives any more,
    // says died=<g> (never settled=, though the empty terrain is also settled from g), and
    // counts on from the loaded terrain without going back to 0.
    void diesOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QByteArray>("csv");

        const QByteArray upright = "O\nO\nO\n";
        const QByteArray diehard = "......O.\nOO......\n.O...OOO\n";
        // The pattern is 8 cells wide and 3 high, so it covers columns 16 to 23 and rows 15 to 17.
        const QStringList inTheMiddle { "--size", "40x40", "--at", "16,15" };
        // The diehard's live counts on this 40 x 40 terrain from its generation 0 to 130, where
        // it dies: bgolly's on the same bounded plane (B3/S23:P40,40).
        const QList<int> diehardCounts { 7, 8, 8, 11, 10, 10, 12, 12, 16, 16, 24, 18, 17, 19, 19,
            25, 21, 30, 19, 21, 18, 18, 22, 20, 20, 20, 23, 20, 23, 20, 15, 23, 15, 16, 16, 15, 16,
            17, 20, 18, 19, 21, 25, 27, 30, 33, 30, 36, 30, 29, 24, 22, 22, 23, 23, 37, 26, 26, 28,
            31, 33, 35, 30, 30, 25, 23, 17, 15, 12, 16, 12, 14, 11, 8, 9, 10, 13, 15, 22, 13, 15,
            16, 17, 17, 24, 20, 25, 21, 29, 23, 27, 28, 37, 32, 40, 22, 30, 23, 21, 21, 23, 17, 21,
            17, 16, 16, 20, 15, 23, 18, 21, 20, 23, 20, 22, 13, 15, 10, 13, 9, 11, 7, 5, 7, 6, 5, 6,
            5, 3, 2, 0 };
        QByteArray diehardCsv;
        // The index in the list is the generation: the text starts with "0,7" and ends with
        // "130,0", 131 rows in all.
        for (qsizetype g = 0; g < diehardCounts.size(); ++g)
            diehardCsv += QByteArray::number(g) + ',' + QByteArray::number(diehardCounts[g]) + '\n';

        QTest::newRow("one cell, -n 3: dies at 1, two rows")
            << "p.cells" << QByteArray("O\n") << QStringList { "-n", "3", "--population", "p.csv" }
            << QStringList { "died=1", "live=0 generation=1" } << QByteArray("0,1\n1,0\n");
        // The limit of 200 is not reached, and the file must have no row after the one with 0 live
        // cells.
        QTest::newRow("diehard, -n 200: stops at 130, rows 0 to 130")
            << "p.cells" << diehard
            << inTheMiddle + QStringList { "-n", "200", "--population", "p.csv" }
            << QStringList { "died=130", "live=0 generation=130" } << diehardCsv;
        QTest::newRow("diehard until settled")
            << "p.cells" << diehard << inTheMiddle + QStringList { "--until-settled" }
            << QStringList { "died=130", "live=0 generation=130" } << QByteArray();
        // The last step allowed is the one that empties the terrain; the die-out must still be
        // reported.
        QTest::newRow("diehard, -n ending on the die-out")
            << "p.cells" << diehard << inTheMiddle + QStringList { "-n", "130", "--until-settled" }
            << QStringList { "died=130", "live=0 generation=130" } << QByteArray();
        // Entry 129 of the counts is 2, so the run ends with cells alive and prints no died= line.
        QTest::newRow("diehard, -n one short of the die-out")
            << "p.cells" << diehard << inTheMiddle + QStringList { "-n", "129" }
            << QStringList { "live=2 generation=129" } << QByteArray();
        // The upright blinker stands in column 0, so one of its two births falls outside the
        // terrain. Generation 1 keeps 2 cells, each with a single neighbour, and generation 2 is
        // empty.
        QTest::newRow("blinker at the edge until settled: died, on the generation it settles")
            << "p.cells" << upright
            << QStringList { "--size", "5x5", "--at", "0,1", "--until-settled" }
            << QStringList { "died=2", "live=0 generation=2" } << QByteArray();
        QTest::newRow("population through a die-out stops with it")
            << "p.cells" << upright
            << QStringList { "--size", "5x5", "--at", "0,1", "-n", "4", "--population", "p.csv" }
            << QStringList { "died=2", "live=0 generation=2" } << QByteArray("0,3\n1,2\n2,0\n");

        // A size line with no cells after it loads as a 5 x 5 terrain where nothing lives.
        const QByteArray empty = "5,5\n";
        QTest::newRow("empty, -n 0: nothing run")
            << "e.txt" << empty << QStringList { "-n", "0", "--population", "p.csv" }
            << QStringList { "live=0 generation=0" } << QByteArray("0,0\n");
        QTest::newRow("empty, -n 0 until settled: nothing run")
            << "e.txt" << empty << QStringList { "-n", "0", "--until-settled" }
            << QStringList { "live=0 generation=0" } << QByteArray();
        QTest::newRow("empty, no -n: nothing run")
            << "e.txt" << empty << QStringList {} << QStringList { "live=0 generation=0" }
            << QByteArray();
        // Asking for a step is what makes the difference from -n 0: the die-out is reported at 0,
        // and the generation does not advance, so the file keeps its single row.
        QTest::newRow("empty, -n 1: died at 0")
            << "e.txt" << empty << QStringList { "-n", "1", "--population", "p.csv" }
            << QStringList { "died=0", "live=0 generation=0" } << QByteArray("0,0\n");
        QTest::newRow("empty, -n 5: died at 0")
            << "e.txt" << empty << QStringList { "-n", "5" }
            << QStringList { "died=0", "live=0 generation=0" } << QByteArray();
        QTest::newRow("empty until settled: died at 0")
            << "e.txt" << empty << QStringList { "--until-settled", "--population", "p.csv" }
            << QStringList { "died=0", "live=0 generation=0" } << QByteArray("0,0\n");
    }
    void diesOut()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, cells);
        QFETCH(QStringList, options);
        QFETCH(QStringList, out);
        QFETCH(QByteArray, csv);
        Write(name, cells);
        const Outcome outcome = Run(QStringList { "run", name } + options);
        QCOMPARE(outcome.err, QStringList());
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, out);
        QCOMPARE(Contents("p.csv"), csv);
    }

    // -o after a die-out writes the dead terrain at the size it was loaded at, as an empty
    // terrain of that size is written.
    void outputAfterDieOut_data()
    {
        QTest::addColumn<QString>("output");
        // The literal serves twice, as the row's name and as the QString column value, which Qt
        // Test converts from const char *.
        for (const char *output : { "out.kox", "out.rle", "out.cells", "out.txt", "out.bmp" })
            QTest::newRow(output) << output;
    }
    void outputAfterDieOut()
    {
        QFETCH(QString, output);
        Write("p.cells", "......O.\nOO......\n.O...OOO\n");
        const Outcome died = Run({ "run", "p.cells", "--size", "40x40", "--at", "16,15",
            "--until-settled", "-o", output });
        QCOMPARE(died.exitCode, 0);
        QCOMPARE(died.out.value(0), "died=130");
        // Read before the second run, which writes to the same name.
        const QByteArray written = Contents(output);
        // The size must match --size above, since the two outputs are compared byte for byte.
        Write("e.txt", "40,40\n");
        const Outcome empty = Run({ "run", "e.txt", "-o", output });
        QCOMPARE(empty.exitCode, 0);
        // Without this check, two empty results would pass as equal.
        QVERIFY(!written.isEmpty());
        QCOMPARE(written, Contents(output));
    }

    void unwritablePopulation()
    {
        // The folder "missing" is never created, so the population file cannot be opened. The run
        // must then print no result line at all, only one error.
        Write("p.cells", "OOO\n");
        const Outcome outcome
            = Run({ "run", "p.cells", "-n", "2", "--population", "missing/p.csv" });
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out, QStringList());
        // Also guards the err[0] below: a failed QCOMPARE leaves the function.
        QCOMPARE(outcome.err.size(), 1);
        QVERIFY2(outcome.err[0].startsWith("jeudelavie-cli: écriture de missing/p.csv impossible"),
            qPrintable(outcome.err[0]));
    }

    void populationNeedsAName()
    {
        Write("p.cells", "OOO\n");
        // The option comes last, with nothing after it to take as a name. A wrong command line
        // exits with 2, where a failed write exits with 1.
        const Outcome outcome = Run({ "run", "p.cells", "--population" });
        QCOMPARE(outcome.exitCode, 2);
        // value(0) gives an empty string when there is no line, so a silent program fails the
        // comparison instead of indexing past the end.
        QCOMPARE(outcome.err.value(0), "jeudelavie-cli: valeur manquante après --population");
    }
};

// The guiless main creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestSettlingCli)
#include "tst_settling_cli.moc"
