/*
 * Checks how the command line program recognises a terrain that has settled and how it writes the
 * population file. The table feeds settles(), which writes the cells as plaintext, runs the
 * program and compares its output lines and p.csv. In the rows that settle without dying out, the
 * settled line appears once two full periods have passed since the settled generation. Two more
 * slots cover a population file that cannot be written and the option without its value.
 */
#include "CliFolder.h"

#include <QTest>

using namespace CliTest;

class TestSettlingCli : public QObject, CliTest::CliFolder
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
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
        QTest::newRow("block, confirmed at the second step")
            << block << QStringList { "--size", "6x6", "-n", "10" }
            << QStringList { "settled=0 period=1", "live=4 generation=10" } << QByteArray();
        // A still life has period 1 and takes two steps to confirm, so after a single step there
        // is no settled line.
        QTest::newRow("one step is too few to confirm a still life")
            << block << QStringList { "--size", "6x6", "-n", "1" }
            << QStringList { "live=4 generation=1" } << QByteArray();
        // Two periods of 2 steps after generation 0 make 4, where the run stops by itself. The
        // next row ends at step 3, one too early, and so reports nothing settled.
        QTest::newRow("blinker until settled")
            << blinker << QStringList { "--size", "5x5", "--until-settled" }
            << QStringList { "settled=0 period=2", "live=3 generation=4" } << QByteArray();
        QTest::newRow("until settled, bounded by -n")
            << blinker << QStringList { "--size", "5x5", "--until-settled", "-n", "3" }
            << QStringList { "live=3 generation=3" } << QByteArray();
        // The same count holds from a later start: settled at 15 with period 1, confirmed at 15 +
        // 2 = 17.
        QTest::newRow("glider becomes a block in the corner")
            << glider << QStringList { "--size", "6x6", "--at", "0,0", "--until-settled" }
            << QStringList { "settled=15 period=1", "live=4 generation=17" } << QByteArray();
        QTest::newRow("glider still moving")
            << glider << QStringList { "--size", "6x6", "--at", "0,0", "-n", "10" }
            << QStringList { "live=5 generation=10" } << QByteArray();
        // The column stands on the left edge. Step 1 leaves two cells, as the third would be born
        // outside the terrain, and step 2 leaves none. The counter is then reset, hence settled=2
        // beside generation=0.
        QTest::newRow("blinker at the edge dies out: at once, counter back to 0")
            << upright << QStringList { "--size", "5x5", "--at", "0,1", "--until-settled" }
            << QStringList { "settled=2 period=1", "live=0 generation=0" } << QByteArray();
        QTest::newRow("population of a blinker")
            << blinker << QStringList { "--size", "5x5", "-n", "3", "--population", "p.csv" }
            << QStringList { "live=3 generation=3" } << QByteArray("0,3\n1,3\n2,3\n3,3\n");
        // Four steps give five lines. The death is still written as 2,0; the counter then restarts
        // from 0 before a further step of the empty terrain, so both remaining lines read 1,0.
        QTest::newRow("population through a die-out, as the panel counts")
            << upright
            << QStringList { "--size", "5x5", "--at", "0,1", "-n", "4", "--population", "p.csv" }
            << QStringList { "settled=2 period=1", "live=0 generation=0" }
            << QByteArray("0,3\n1,2\n2,0\n1,0\n1,0\n");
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
        QCOMPARE(outcome.err, QStringList());
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, out);
        // Rows without --population expect empty contents here, which relies on cleanup() having
        // removed the p.csv of the row before.
        QCOMPARE(Contents("p.csv"), csv);
    }

    void unwritablePopulation()
    {
        Write("p.cells", "OOO\n");
        // The directory named missing is not created, so the file cannot be opened. The run then
        // ends with code 1 and prints no live= line either.
        const Outcome outcome
            = Run({ "run", "p.cells", "-n", "2", "--population", "missing/p.csv" });
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out, QStringList());
        QCOMPARE(outcome.err.size(), 1);
        QVERIFY2(outcome.err[0].startsWith("jeudelavie-cli: écriture de missing/p.csv impossible"),
            qPrintable(outcome.err[0]));
    }

    void populationNeedsAName()
    {
        Write("p.cells", "OOO\n");
        const Outcome outcome = Run({ "run", "p.cells", "--population" });
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.err.value(0), "jeudelavie-cli: valeur manquante après --population");
    }
};

QTEST_GUILESS_MAIN(TestSettlingCli)
#include "tst_settling_cli.moc"
