/*
 * Checks the dialog that lists the save files of the program directory and hands back the chosen
 * path in FileName. The list is filled when the dialog is constructed, so each test creates its
 * directory and files first, then the dialog. The modal exec() blocks, so the actions are queued
 * beforehand on a Boxes driver, which performs them once the box is displayed; results are checked
 * after exec() returns. The last tests use a file name that is not UTF-8, up to loading it into
 * the terrain.
 */
#include "Commands.h"
#include "CommandsFixture.h"
#include "FrmLoadFile.h"
#include "SaveCodec.h"
#include "WholeFiles.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace CommandsTest;

namespace {

// Gives the labels in display order, so a comparison checks the sorting as well as the text.
QStringList Entries(const FrmLoadFile &dialog)
{
    QStringList entries;
    for (int i = 0; i < dialog.Lst->count(); ++i)
        entries << dialog.Lst->item(i)->text();
    return entries;
}

// Runs the dialog modally, doing `act` on it once it is displayed.
int RunDialog(FrmLoadFile &dialog, std::function<void(FrmLoadFile &)> act)
{
    Boxes driver;
    // The checks sit in a lambda of their own because a failed QCOMPARE returns from the function
    // it is in. The return then leaves only the inner lambda, and the closing code after it still
    // runs.
    driver.Then([&dialog, act](QWidget *box) {
        [&] {
            QCOMPARE(box, &dialog);
            act(dialog);
        }();
        // A check that failed half-way must not leave the test hanging.
        if (box->isVisible())
            CloseUnexpected(box);
    });
    // Adds the spare answers after the test's own; AllAnswered() then expects exactly those spares
    // to be left.
    driver.Arm();
    const int result = dialog.exec();
    // What the test did not close itself was closed as unexpected.
    [&] { QVERIFY(driver.AllAnswered()); }();
    return result;
}

// A file in the program directory under a name that is not UTF-8, which QDir would decode
// into another name; removed with the fixture's folder by its bytes.
class ForeignName
{
public:
    // Joins raw bytes and never passes the name through QString, which could not give the odd byte
    // back.
    ForeignName(
        const TestSupport::ProgramDirectory &dir, const QByteArray &name, const QByteArray &bytes)
        : path_(QFile::encodeName(dir.Path()) + '/' + name)
    {
        const int fd = ::open(path_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The && keeps write() from being called with a failed descriptor. A short write counts as
        // a failure too. A constructor cannot return a result, so tests ask Written().
        written_
            = fd >= 0 && ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
        if (fd >= 0)
            ::close(fd);
    }
    // Declared after the directory in each test, this object is destroyed first, while the folder
    // still exists.
    ~ForeignName() { ::unlink(path_.constData()); }
    // A copy would unlink the same path a second time, or while the first object still needs it.
    ForeignName(const ForeignName &) = delete;
    ForeignName &operator=(const ForeignName &) = delete;
    bool Written() const { return written_; }

private:
    QByteArray path_;
    bool written_ = false;
};

} // namespace

// Qt Test runs the private slots in declaration order and takes the rows of a test from the slot
// of the same name ending in _data.
class TestFrmLoadFile : public QObject
{
    Q_OBJECT

private slots:
    void window();
    void listing_data();
    void listing();
    void emptyDirectory();
    void cancel_data();
    void cancel();
    void eachSpellingOpensItsOwnFile();
    void doubleClickOpens();
    void enterOpensSelected();
    void openWithoutSelectionDoesNothing();
    void minimizedComesBack();
    void nameThatIsNotUtf8();
    void loadsANameThatIsNotUtf8();
};

void TestFrmLoadFile::window()
{
    ProgramDirectory dir;
    dir.Write("glider.kox", "x");
    FrmLoadFile dialog;
    QCOMPARE(dialog.windowTitle(), QString("Charger une sauvegarde"));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The mask separates the window type from the hint bits, which share the same flags value.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    // This hint turns off the default title bar decorations, so that a button shows only if its
    // own hint is set; the next checks find none set.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.size(), QSize(202, 357));
    // The parts fill the 202 x 357 window: the list ends at 329, the buttons start 2 pixels lower
    // and 331 + 26 = 357; across, 115 + 87 = 202.
    QCOMPARE(dialog.Lst->geometry(), QRect(0, 0, 202, 329));
    QCOMPARE(dialog.CmdOpen->geometry(), QRect(0, 331, 87, 26));
    QCOMPARE(dialog.CmdCancel->geometry(), QRect(115, 331, 87, 26));
    QCOMPARE(dialog.CmdOpen->text(), QString("&Ouvrir"));
    QCOMPARE(dialog.CmdCancel->text(), QString("&Annuler"));
    QVERIFY(dialog.CmdOpen->isDefault());
    QVERIFY(dialog.FileName.isEmpty());
}

void TestFrmLoadFile::listing_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("opened"); // the name FileName gives for the first entry

    QTest::newRow("a save file comes back under its own name")
        << QStringList { "glider.kox" } << QStringList { "KOX glider" } << "glider.kox";
    QTest::newRow("a name in capitals")
        << QStringList { "GLIDER.KOX" } << QStringList { "KOX GLIDER" } << "GLIDER.KOX";
    QTest::newRow("a picture") << QStringList { "Photo.BMP" } << QStringList { "BMP Photo" }
                               << "Photo.BMP";
    // The kind is recognised by the last three letters, dot or no dot, yet four characters are
    // cut: 7 - 4 leaves "not". FileName must still give the full name.
    QTest::newRow("notebmp without a dot: four characters dropped")
        << QStringList { "notebmp" } << QStringList { "BMP not" } << "notebmp";
    QTest::newRow("a bare .txt") << QStringList { ".txt" } << QStringList { "TXT " } << ".txt";
    QTest::newRow("kinds sort apart by their labels, names in order")
        << QStringList { "zeta.bmp", "alpha.txt", "mid.kox", "beta.bmp", "Aa.txt" }
        << QStringList { "BMP beta", "BMP zeta", "KOX mid", "TXT Aa", "TXT alpha" } << "beta.bmp";
    // A plain comparison of characters would put "Beta" first, as capitals come before small
    // letters.
    QTest::newRow("names sort without regard to case")
        << QStringList { "Beta.kox", "alpha.kox", "gamma.KOX" }
        << QStringList { "KOX alpha", "KOX Beta", "KOX gamma" } << "alpha.kox";
    // The trailing slash in "dir.txt/" tells listing() to create a directory instead of a file.
    QTest::newRow("other files, a bare kox and directories are not listed")
        << QStringList { "Errors.log", "jeudelavie", "kox", "readme.md", "glider.kox", "dir.txt/" }
        << QStringList { "KOX glider" } << "glider.kox";
    QTest::newRow("hidden files are listed")
        << QStringList { ".hidden.kox" } << QStringList { "KOX .hidden" } << ".hidden.kox";
    QTest::newRow("a name with dots")
        << QStringList { "a.b.c.txt" } << QStringList { "TXT a.b.c" } << "a.b.c.txt";
    // Both temporary names end in a listed kind, "xkox" even without a dot, so only their prefix
    // can keep them out.
    QTest::newRow("the writer's temporaries are not listed") << QStringList {
        Files::TemporaryPrefix() + "xkox", Files::TemporaryPrefix() + "a.bmp", "glider.kox"
    } << QStringList { "KOX glider" } << "glider.kox";
}

void TestFrmLoadFile::listing()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, entries);
    QFETCH(QString, opened);

    ProgramDirectory dir;
    for (const QString &file : files) {
        if (file.endsWith('/'))
            QVERIFY(QDir(dir.Path()).mkdir(file.chopped(1)));
        else
            dir.Write(file, "x");
    }
    FrmLoadFile dialog;
    QCOMPARE(Entries(dialog), entries);
    // The first entry is selected from the start, which lets the click below open it without
    // choosing a row.
    QCOMPARE(dialog.Lst->currentRow(), 0);
    QVERIFY(dialog.Lst->item(0)->isSelected());
    QVERIFY(dialog.CmdOpen->isEnabled());

    const int result = RunDialog(dialog, [](FrmLoadFile &shown) { shown.CmdOpen->click(); });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(dialog.isHidden());
    QCOMPARE(dialog.FileName, dir.Path() + "/" + opened);
}

void TestFrmLoadFile::emptyDirectory()
{
    ProgramDirectory dir;
    dir.Write("Errors.log", "x");
    dir.Write("jeudelavie", "x");
    // A directory with a save file's ending must not count as a save.
    QVERIFY(QDir(dir.Path()).mkdir("old.kox"));

    // The driver comes before the dialog here because the message box appears during construction.
    // The first answer is for that message, the second for the dialog itself.
    Boxes driver;
    driver.Answer("OK");
    driver.Then([](QWidget *box) {
        auto *shown = qobject_cast<FrmLoadFile *>(box);
        QVERIFY(shown);
        QVERIFY(!shown->CmdOpen->isEnabled());
        QCOMPARE(shown->Lst->count(), 0);
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    driver.Arm();
    FrmLoadFile dialog;
    // Checked before exec(): the only box so far is the message, so it came from the constructor.
    QCOMPARE(driver.Seen().size(), 1);
    const TestSupport::SeenBox message = driver.Seen().front();
    QCOMPARE(message.text, QString("Aucune sauvegarde enregistrée."));
    QCOMPARE(message.title, QString("Charger"));
    QCOMPARE(message.icon, QMessageBox::Warning);
    QCOMPARE(message.buttons, QStringList { "OK" });

    // The dialog can still be run with an empty list; Escape, queued above, ends it.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(driver.AllAnswered());
    QVERIFY(dialog.FileName.isEmpty());
}

void TestFrmLoadFile::cancel_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Annuler") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("a close from the window system") << 2;
}

void TestFrmLoadFile::cancel()
{
    QFETCH(int, how);
    ProgramDirectory dir;
    dir.Write("glider.kox", "x");
    FrmLoadFile dialog;
    const int result = RunDialog(dialog, [how](FrmLoadFile &shown) {
        // A value set beforehand shows that cancelling clears FileName, and not merely that
        // nothing filled it.
        shown.FileName = "set before";
        if (how == 0)
            shown.CmdCancel->click();
        else if (how == 1)
            QTest::keyClick(&shown, Qt::Key_Escape);
        else
            shown.close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(dialog.isHidden());
    QVERIFY(dialog.FileName.isEmpty());
}

// Three files whose names differ only by case list as three entries; each opens its own file.
void TestFrmLoadFile::eachSpellingOpensItsOwnFile()
{
    ProgramDirectory dir;
    // Written in the order the dialog lists them, so the same row number serves for the list and
    // for this array. The three files can exist together only on a file system that distinguishes
    // case.
    const QStringList files { "GLIDER.KOX", "Glider.kox", "glider.kox" };
    for (const QString &file : files)
        dir.Write(file, "x");
    for (int row = 0; row < files.size(); ++row) {
        FrmLoadFile dialog;
        QCOMPARE(Entries(dialog), (QStringList { "KOX GLIDER", "KOX Glider", "KOX glider" }));
        RunDialog(dialog, [row](FrmLoadFile &shown) {
            shown.Lst->setCurrentRow(row);
            shown.CmdOpen->click();
        });
        QCOMPARE(dialog.FileName, dir.File(files[row]));
    }
}

void TestFrmLoadFile::doubleClickOpens()
{
    ProgramDirectory dir;
    dir.Write("a.kox", "x");
    dir.Write("b.txt", "x");
    FrmLoadFile dialog;
    RunDialog(dialog, [](FrmLoadFile &shown) {
        QListWidget *list = shown.Lst;
        // visualItemRect() answers in viewport coordinates, so the clicks go to the viewport and
        // not to the list widget.
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    });
    QVERIFY(dialog.isHidden());
    QCOMPARE(dialog.FileName, dir.Path() + "/b.txt");
}

void TestFrmLoadFile::enterOpensSelected()
{
    ProgramDirectory dir;
    dir.Write("a.kox", "x");
    dir.Write("b.txt", "x");
    FrmLoadFile dialog;
    const int result = RunDialog(dialog, [](FrmLoadFile &shown) {
        shown.Lst->setFocus();
        shown.Lst->setCurrentRow(1);
        // The key goes to the list, which has the focus, and not to the default button.
        QTest::keyClick(shown.Lst, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.FileName, dir.Path() + "/b.txt");
}

void TestFrmLoadFile::openWithoutSelectionDoesNothing()
{
    ProgramDirectory dir;
    dir.Write("a.kox", "x");
    FrmLoadFile dialog;
    bool stayedOpen = false;
    RunDialog(dialog, [&stayedOpen](FrmLoadFile &shown) {
        // Clearing the selection leaves the current row as it is, so the dialog must go by what is
        // selected, not by the current row.
        shown.Lst->clearSelection();
        shown.CmdOpen->click();
        // Noted while the dialog is still up, because after exec() it is closed in either case.
        stayedOpen = shown.isVisible() && shown.FileName.isEmpty();
        shown.CmdCancel->click();
    });
    QVERIFY(stayedOpen);
}

void TestFrmLoadFile::minimizedComesBack()
{
    ProgramDirectory dir;
    dir.Write("a.kox", "x");
    FrmLoadFile dialog;
    bool restored = false;
    RunDialog(dialog, [&restored](FrmLoadFile &shown) {
        shown.setWindowState(Qt::WindowMinimized);
        // Handles events until the state changes or the wait times out. On a timeout it leaves
        // this lambda, "restored" stays false and RunDialog closes the box.
        QTRY_VERIFY(!(shown.windowState() & Qt::WindowMinimized));
        restored = shown.isVisible();
        shown.CmdCancel->click();
    });
    QVERIFY(restored);
}

// Widgets need a QApplication, which this main creates. Slots defined further down still belong to
// the class declared above.
QTEST_MAIN(TestFrmLoadFile)
#include "tst_frmloadfile.moc"

// "latin\xE9.kox" is listed, its odd byte shown as a replacement character, beside a file whose
// name is that very text in UTF-8; each entry opens its own file.
void TestFrmLoadFile::nameThatIsNotUtf8()
{
    ProgramDirectory dir;
    // In Latin-1 the byte E9 is an accented e; followed by a dot it is not valid UTF-8.
    const ForeignName latin(dir, "latin\xE9.kox", "the Latin-1 name");
    QVERIFY(latin.Written());
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, so the two labels look
    // identical.
    dir.Write(QString::fromUtf8("latin\xEF\xBF\xBD.kox"), "the UTF-8 name");
    const QString shown = QString::fromUtf8("KOX latin\xEF\xBF\xBD");
    QStringList opened;
    // Nothing in the labels tells which row is which file, so both are opened and the contents
    // collected, then sorted to make the order irrelevant.
    for (int row = 0; row < 2; ++row) {
        FrmLoadFile dialog;
        QCOMPARE(Entries(dialog), (QStringList { shown, shown }));
        RunDialog(dialog, [row](FrmLoadFile &dialog) {
            dialog.Lst->setCurrentRow(row);
            dialog.CmdOpen->click();
        });
        QVERIFY(Files::NamesFileOrLink(dialog.FileName));
        opened << QString::fromUtf8(Files::ReadWholeFile(dialog.FileName));
    }
    opened.sort();
    QCOMPARE(opened, (QStringList { "the Latin-1 name", "the UTF-8 name" }));
}

// Chosen in the dialog, such a file is loaded.
void TestFrmLoadFile::loadsANameThatIsNotUtf8()
{
    const QStringList glider { ".#..", "..#.", "###." };
    ProgramDirectory dir;
    const ForeignName latin(dir, "latin\xE9.kox", Codec::WriteSaveFile(MakeTerrain(glider), 1));
    QVERIFY(latin.Written());
    // The starting terrain differs in cells and in width, 5 against 4, so a load that did nothing
    // cannot pass.
    SetTerrain({ "#.#.#", ".....", ".###." });
    // Registers itself as the core's host until the end of the test, so it has to exist before
    // LoadFile() runs.
    TimerHost host;
    Boxes driver;
    // LoadFile() creates the dialog itself, so the test reaches it only through the box the driver
    // passes.
    driver.Then([](QWidget *box) {
        auto *dialog = qobject_cast<FrmLoadFile *>(box);
        [&] {
            QVERIFY(dialog);
            QCOMPARE(dialog->Lst->count(), 1);
            dialog->CmdOpen->click();
        }();
        if (box->isVisible())
            CloseUnexpected(box);
    });
    driver.Arm();
    // Returns only once the dialog has closed, so the answers must be queued by now.
    MdlGame::LoadFile();
    QVERIFY(driver.AllAnswered());
    QCOMPARE(driver.Seen().size(), 1); // the dialog, and no message after it
    QCOMPARE(TerrainRows(), glider);
}
