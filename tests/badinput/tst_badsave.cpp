// The save command against file systems that refuse it and names that could reach where they
// should not: what the user sees, what the log says, and that nothing already saved is lost.

#include "Commands.h"
#include "CommandsFixture.h"
#include "SaveCodec.h"

#include <QtTest>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace CommandsTest;

namespace {

const QString FailedSaveText = "Une erreur est survenue lors de la sauvegarde, le fichier "
                               "est probablement endomagé et inutilisable";
const QByteArray OldSave = "old glider.kox";

// A small memory file system mounted over the program directory for the test's duration.
class TinyFileSystem
{
public:
    // Empty text when mounted, else why not.
    QString Mount(const QString &path, qint64 bytes)
    {
        // The encoded path is kept even if the mount fails, because MakeReadOnly, FreeBytes and
        // the destructor all work on it.
        path_ = QFile::encodeName(path);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", path_.constData(), "tmpfs", 0, options.constData()) != 0)
            return QStringLiteral("cannot mount a small file system here (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        mounted_ = true;
        return {};
    }
    bool MakeReadOnly()
    {
        // Remounting changes the flags and keeps the files, so what was written beforehand is
        // still there to be checked. It fails when nothing was mounted, and the caller then falls
        // back to directory permissions.
        return ::mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    qint64 FreeBytes() const
    {
        struct statvfs status
        {
        };
        if (::statvfs(path_.constData(), &status) != 0)
            return -1;
        // f_bavail counts units of f_frsize, so the product is bytes. The -1 returned on failure
        // makes the filler's size negative, which stops the test there.
        return qint64(status.f_bavail) * qint64(status.f_frsize);
    }
    ~TinyFileSystem()
    {
        // A detached unmount succeeds even while a file inside is still open. The test declares
        // this object after the directory, so the unmount comes before the directory itself is
        // destroyed.
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }

private:
    QByteArray path_;
    bool mounted_ = false;
};

enum Setup {
    ReadOnlyDirectory, // the program directory cannot be written at all
    DiskFullButLog, // too little room for the save, enough for one line of the log
    DiskFull, // no room at all
    Plain, // an ordinary directory
};

// "=name" types name and presses OK; anything else is a button.
void Queue(Boxes &boxes, const QStringList &replies)
{
    // "=glider" gives the text "glider" with OK, and "=*" gives "*". Arm comes after the loop,
    // once the whole list is queued.
    for (const QString &reply : replies) {
        if (reply.startsWith(QLatin1Char('=')))
            boxes.Answer(QStringLiteral("OK"), reply.mid(1));
        else
            boxes.Answer(reply);
    }
    boxes.Arm();
}

} // namespace

class TestBadSave : public QObject
{
    Q_OBJECT

private slots:
    void save_data();
    void save();
};

void TestBadSave::save_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("titles"); // the boxes, in order
    QTest::addColumn<QString>("log"); // Errors.log afterwards; "-" for no log file
    QTest::addColumn<QStringList>("files"); // the program directory afterwards, but the filler

    const QString diskFull = "Erreur n°61(Disque plein) à la ligne n°0\r\n";
    // Replies pair one to one with the titles below: the name, yes to replacing the old save, no
    // to a picture, no to compression, then OK on the error. Choosing a picture skips the
    // compression box, so toPicture is one shorter.
    const QStringList toSave { "=glider", "Oui", "Non", "Non", "OK" };
    const QStringList toPicture { "=glider", "Oui", "Oui", "OK" };
    const QStringList replaced { "Enregistrer le tableau", "Sauvegarde existante", "Enregistrer",
        "Compression ?", "Erreur" };
    const QStringList pictured { "Enregistrer le tableau", "Sauvegarde existante", "Enregistrer",
        "Erreur" };
    const QStringList onlyOld { "glider.kox" };

    QTest::newRow("read-only directory, save file: the failed-save box, the old save kept")
        << int(ReadOnlyDirectory) << toSave << replaced << "-" << onlyOld;
    QTest::newRow("read-only directory, picture: the failed-save box")
        << int(ReadOnlyDirectory) << toPicture << pictured << "-" << onlyOld;
    QTest::newRow("full disk, save file: logged, the old save kept, no partial file")
        << int(DiskFullButLog) << toSave << replaced << diskFull
        << QStringList { "Errors.log", "glider.kox" };
    QTest::newRow("full disk, picture: logged")
        << int(DiskFullButLog) << toPicture << pictured << diskFull
        << QStringList { "Errors.log", "glider.kox" };
    // An empty log text means that Errors.log exists with nothing in it, unlike "-", which means
    // that there is no such file.
    QTest::newRow("no room even for the log: the failed-save box all the same, no partial line")
        << int(DiskFull) << toSave << replaced << "" << QStringList { "Errors.log", "glider.kox" };

    // No box about an existing save is expected, since no file can have this name. The usual limit
    // is 255 bytes, and the ending comes on top of the 300 letters.
    QTest::newRow("a name longer than the file system takes: logged, nothing written")
        << int(Plain) << QStringList { "=" + QString(300, 'a'), "Non", "Non", "OK" }
        << QStringList { "Enregistrer le tableau", "Enregistrer", "Compression ?", "Erreur" }
        << "Erreur n°52(Nom ou numéro de fichier incorrect) à la ligne n°0\r\n"
        << QStringList { "Errors.log", "glider.kox", "pic.bmp" };
    QTest::newRow("a wildcard is a name: no other save asked about or touched")
        << int(Plain) << QStringList { "=*", "Non", "Non" }
        << QStringList { "Enregistrer le tableau", "Enregistrer", "Compression ?" } << "-"
        << QStringList { "*.kox", "glider.kox", "pic.bmp" };
    QTest::newRow("a name with a line break stays one file of that name")
        << int(Plain) << QStringList { "=a\nb", "Non", "Non" }
        << QStringList { "Enregistrer le tableau", "Enregistrer", "Compression ?" } << "-"
        << QStringList { "a\nb.kox", "glider.kox", "pic.bmp" };
    QTest::newRow("a directory named like the picture: logged, the directory left")
        << int(Plain) << QStringList { "=pic", "Oui", "OK" }
        << QStringList { "Enregistrer le tableau", "Enregistrer", "Erreur" }
        << "Erreur n°75(Erreur d'accès au chemin/fichier) à la ligne n°0\r\n"
        << QStringList { "Errors.log", "glider.kox", "pic.bmp" };
}

void TestBadSave::save()
{
    QFETCH(int, setup);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, titles);
    QFETCH(QString, log);
    QFETCH(QStringList, files);

    ProgramDirectory dir;
    TinyFileSystem tiny;
    if (setup != Plain) {
        const QString why = tiny.Mount(dir.Path(), 64 * 1024);
        if (!why.isEmpty()) {
            // Root passes over permission bits, so for root a failed mount leaves no way to make
            // the directory read-only. The disk-full setups need the small file system whoever
            // runs them.
            if (setup != ReadOnlyDirectory || geteuid() == 0)
                QSKIP(qPrintable(why));
            // Without root, permissions alone make the directory read-only.
        }
    }
    // This must follow the mount, which would hide a file written earlier, and precede the steps
    // that make the directory read-only or full.
    dir.Write("glider.kox", OldSave);
    if (setup == Plain)
        QVERIFY(QDir(dir.Path()).mkdir("pic.bmp"));
    if (setup == ReadOnlyDirectory) {
        if (!tiny.MakeReadOnly())
            QVERIFY(
                QFile::setPermissions(dir.Path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    if (setup == DiskFull || setup == DiskFullButLog) {
        // What the log needs: one block of the file system.
        const qint64 leave = setup == DiskFull ? 0 : 4096;
        QFile filler(dir.File("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // With 61440 bytes free and 4096 to leave, the filler gets 57344 bytes.
        const qint64 size = tiny.FreeBytes() - leave;
        QVERIFY(size > 0);
        QCOMPARE(filler.write(QByteArray(size, 'x')), size);
        // Bytes still in QFile's buffer would not count as used in the check of free space below.
        QVERIFY(filler.flush());
        filler.close();
        QCOMPARE(tiny.FreeBytes(), leave);
    }

    TimerHost host;
    // 300 x 300: a plain save takes three blocks, more than the full disk leaves.
    QStringList rows(300, QString(300, '.'));
    // One row of live cells keeps the terrain from being empty. At one bit a cell, 90000 cells are
    // 11250 bytes, which is more than two blocks of 4096 and less than three.
    rows[1] = QString(300, '#');
    SetTerrain(rows);
    Boxes driver;
    // The replies have to be waiting before SaveFile is called, as the titles are checked as soon
    // as it returns.
    Queue(driver, replies);
    MdlGame::SaveFile();

    QCOMPARE(driver.Titles(), titles);
    QVERIFY(driver.AllAnswered());
    if (titles.back() == QLatin1String("Erreur"))
        QCOMPARE(driver.Seen().back().text, FailedSaveText);
    // Hidden and system entries are listed too, so a partial or temporary file left behind makes
    // the comparison fail. Sorting by name gives the order in which the expected lists are
    // written.
    QStringList entries
        = QDir(dir.Path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDir::Name);
    entries.removeAll("filler");
    QCOMPARE(entries, files);
    QCOMPARE(dir.Read("glider.kox"), OldSave);
    if (log == QLatin1String("-"))
        QVERIFY(!QFile::exists(dir.File("Errors.log")));
    else
        QCOMPARE(dir.Read("Errors.log"), log.toLocal8Bit());
    QCOMPARE(TerrainRows(), rows);
    QCOMPARE(host.timerOff, 0);
    // This picks out the saves the run itself made, such as "*.kox". Their rows answer no to
    // compression, so the content must be exactly the version 1 encoding of the terrain.
    for (const QString &name : files) {
        if (name != QLatin1String("glider.kox") && name.endsWith(QLatin1String(".kox")))
            QCOMPARE(dir.Read(name), Codec::WriteSaveFile(MdlGame::Terrain, 1));
    }
    // Gives the owner write access back, without which the files in the directory could not be
    // deleted. On a file system mounted read-only the call fails, and the result is ignored
    // because the unmount takes care of that case.
    if (setup == ReadOnlyDirectory)
        QFile::setPermissions(dir.Path(), QFile::permissions(dir.Path()) | QFileDevice::WriteOwner);
}

QTEST_MAIN(TestBadSave)
#include "tst_badsave.moc"
