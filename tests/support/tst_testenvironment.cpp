// What every test of the suite runs in: folders of its own in the build tree, fresh for the run,
// the runtime folder private, and one locale.

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

// Checks the environment the test process was started with, setting nothing itself. One
// data-driven slot compares each folder variable with a path under JDLV_TEST_HOMES and wants the
// folder there and empty; the next asks Qt for the same places and compares its answers with the
// variables; the last reads the locale variables. The slots share no state.
class TestTestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void ownFolders_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("folder");
        QTest::newRow("home") << "HOME" << "home";
        QTest::newRow("configuration") << "XDG_CONFIG_HOME" << "config";
        QTest::newRow("data") << "XDG_DATA_HOME" << "data";
        QTest::newRow("cache") << "XDG_CACHE_HOME" << "cache";
        QTest::newRow("runtime") << "XDG_RUNTIME_DIR" << "runtime";
    }
    void ownFolders()
    {
        QFETCH(QString, variable);
        QFETCH(QString, folder);
        const QString path = qEnvironmentVariable(qPrintable(variable));
        // JDLV_TEST_HOMES must be a string literal, since it is joined to its neighbour at compile
        // time; the "home" row then expects it followed by /tst_testenvironment/home.
        QCOMPARE(path, QString(JDLV_TEST_HOMES "/tst_testenvironment/" + folder));
        // Has to come before the listing: a missing folder lists as empty too, and would pass for
        // a fresh one.
        QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
        // Fresh: nothing left from an earlier run.
        QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }

    void qtFindsThem()
    {
        // A runtime folder that is not private, or missing, makes Qt warn.
        QTest::failOnWarning(QRegularExpression("QStandardPaths"));
        QCOMPARE(QDir::homePath(), qEnvironmentVariable("HOME"));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
            qEnvironmentVariable("XDG_CONFIG_HOME"));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
            qEnvironmentVariable("XDG_CACHE_HOME"));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            qEnvironmentVariable("XDG_DATA_HOME"));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
            qEnvironmentVariable("XDG_RUNTIME_DIR"));
        struct stat status {};
        QCOMPARE(::stat(qPrintable(qEnvironmentVariable("XDG_RUNTIME_DIR")), &status), 0);
        // st_mode also carries the file type, so a private directory reads 040700; the mask leaves
        // 0700.
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
    }

    void oneLocale()
    {
        QCOMPARE(qEnvironmentVariable("LANG"), QStringLiteral("C.UTF-8"));
        QCOMPARE(qEnvironmentVariable("LC_ALL"), QStringLiteral("C.UTF-8"));
        // An unset variable reads as a null string, which equals QString(): only this check tells
        // unset from set but empty.
        QVERIFY(qEnvironmentVariableIsSet("LANGUAGE"));
        QCOMPARE(qEnvironmentVariable("LANGUAGE"), QString());
    }
};

QTEST_MAIN(TestTestEnvironment)
#include "tst_testenvironment.moc"
