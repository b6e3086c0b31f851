/*
 * Checks the text of an error line and the way such lines reach Errors.log. ErrorLine is tested
 * alone as a pure formatter, LogError through the bytes it leaves on disk. LogError is given no
 * path, so each test that calls it first creates a ProgramDirectory, the folder in which the log
 * then appears. A log that cannot be written raises a RunTimeError.
 */
#include "ErrorLog.h"
#include "ProgramDirectoryFixture.h"

#include <QtTest>

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;
using TestSupport::ProgramDirectory;

class TestErrorLog : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void appendsInOrder();
    void failureGoesToTheCaller();
    void linkReplacedNeverItsTarget_data();
    void linkReplacedNeverItsTarget();
};

void TestErrorLog::line_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no space before the parenthesis")
        << 5 << "xyz" << 7 << "Erreur n°5(xyz) à la ligne n°7";
    QTest::newRow("empty description") << 5 << "" << 7 << "Erreur n°5() à la ligne n°7";
    // Written as a subtraction because 2147483648 does not fit an int: the plain literal would
    // have a wider type than the column.
    QTest::newRow("negative number with its sign")
        << -2147483647 - 1 << "x" << 0 << "Erreur n°-2147483648(x) à la ligne n°0";
    QTest::newRow("negative line number") << 75 << "a" << -3 << "Erreur n°75(a) à la ligne n°-3";
    QTest::newRow("no group separators")
        << 1234567 << "b" << 1000000 << "Erreur n°1234567(b) à la ligne n°1000000";
}

void TestErrorLog::line()
{
    QFETCH(int, number);
    QFETCH(QString, description);
    QFETCH(int, lineNumber);
    QFETCH(QString, expected);
    QCOMPARE(MdlPublic::ErrorLine(number, description, lineNumber), expected);
}

void TestErrorLog::appendsInOrder()
{
    ProgramDirectory dir;
    MdlPublic::LogError("SaveFile", RunTimeError(ErrorCode::BadFileName), 0);
    // The log is in the local 8-bit encoding with CRLF line ends. The error was built without a
    // description, so the text for number 52 is filled in, and "SaveFile" does not show in the
    // line.
    QCOMPARE(dir.Read("Errors.log"),
        QString("Erreur n°52(Nom ou numéro de fichier incorrect) à la ligne n°0\r\n")
            .toLocal8Bit());

    // A description given with the error takes the place of the standard "Disque plein".
    MdlPublic::LogError("SaveFile", RunTimeError(ErrorCode::DiskFull, "plein à ras"), 12);
    QCOMPARE(dir.Read("Errors.log"),
        QString("Erreur n°52(Nom ou numéro de fichier incorrect) à la ligne n°0\r\n"
                "Erreur n°61(plein à ras) à la ligne n°12\r\n")
            .toLocal8Bit());
    QCOMPARE(dir.Everything(), QStringList { "prog/Errors.log" });
}

void TestErrorLog::failureGoesToTheCaller()
{
    ProgramDirectory dir;
    // A directory under the log's name makes opening fail even for root, which permission bits
    // would not.
    QVERIFY(QDir(dir.Path()).mkdir("Errors.log"));
    QVERIFY_THROWS_EXCEPTION(
        RunTimeError, MdlPublic::LogError("SaveFile", RunTimeError(ErrorCode::DeviceIo), 0));
}

void TestErrorLog::linkReplacedNeverItsTarget_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("a link to a file outside the folder") << true;
    QTest::newRow("a link to a file that does not exist yet") << false;
}

// The log never goes outside the program's folder through a link: the link is replaced by the
// log itself.
void TestErrorLog::linkReplacedNeverItsTarget()
{
    QFETCH(bool, targetExists);
    ProgramDirectory dir;
    const QString outside = dir.File("../outside.txt");
    if (targetExists)
        dir.Write("../outside.txt", "mine");
    // The link can be made while its target is missing. In that row, writing through it would
    // create outside.txt, which the existence check below would notice.
    QVERIFY(QFile::link(outside, dir.File("Errors.log")));
    MdlPublic::LogError("SaveFile", RunTimeError(ErrorCode::DiskFull), 3);
    const QFileInfo log(dir.File("Errors.log"));
    QVERIFY(!log.isSymLink());
    QCOMPARE(dir.Read("Errors.log"),
        QString("Erreur n°61(Disque plein) à la ligne n°3\r\n").toLocal8Bit());
    QCOMPARE(QFileInfo::exists(outside), targetExists);
    if (targetExists)
        QCOMPARE(dir.Read("../outside.txt"), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(TestErrorLog)
#include "tst_errorlog.moc"
