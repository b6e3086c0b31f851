// The tests' box driver on planted boxes: a box nobody answers, or that does not take its
// answer, fails the test by its deadline with a message naming the box, and is closed; a button
// is pressed once the box enables it, and only once the box is active.

#include "BoxDriver.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using TestSupport::BoxDriver;

namespace {

const QString Title = QStringLiteral("Boîte plantée");

// A dialog whose only button, "Valider", accepts it.
std::unique_ptr<QDialog> PlantedDialog(bool enabled)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle(Title);
    auto *buttons = new QDialogButtonBox(dialog.get());
    QPushButton *valider = buttons->addButton(QStringLiteral("&Valider"), QDialogButtonBox::AcceptRole);
    valider->setEnabled(enabled);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    (new QVBoxLayout(dialog.get()))->addWidget(buttons);
    return dialog;
}

} // namespace

class TestBoxDriver : public QObject
{
    Q_OBJECT

private slots:
    void unansweredBoxFailsByItsDeadline_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("failure"); // what the failure says after the box's name
        QTest::newRow("a message box nobody answers")
            << "message box" << "still open after 300 ms (nobody answered it): closed";
        QTest::newRow("a dialog whose button stays disabled")
            << "disabled button" << "still open after 300 ms (nobody answered it): closed";
        QTest::newRow("an answer the dialog does not take")
            << "answer ignored" << "still open after 300 ms (it did not take the answer): closed";
        QTest::newRow("an answer naming a button the box lacks")
            << "no such button" << "has no button \"Oui\"";
    }
    void unansweredBoxFailsByItsDeadline()
    {
        QFETCH(QString, planted);
        QFETCH(QString, failure);
        BoxDriver driver;
        driver.SetDeadline(300ms);
        QStringList reported;
        driver.OnFailure([&](const QString &message) { reported << message; });
        std::unique_ptr<QDialog> box;
        if (planted == "message box") {
            box = std::make_unique<QMessageBox>(QMessageBox::Warning, Title, QStringLiteral("?"),
                                                QMessageBox::Ok);
        } else {
            box = PlantedDialog(planted != "disabled button");
            if (planted == "disabled button")
                driver.Answer(QStringLiteral("Valider"));
            else if (planted == "answer ignored")
                driver.Then([](QWidget *) {});
            else
                driver.Answer(QStringLiteral("Oui"));
        }
        const QString className = QString::fromLatin1(box->metaObject()->className());
        box->exec(); // returns only once the driver has closed it
        QVERIFY(!box->isVisible());
        QCOMPARE(box->result(), int(QDialog::Rejected));
        const QString expected = QStringLiteral("modal box %1 \"%2\" %3").arg(className, Title, failure);
        QCOMPARE(reported, QStringList { expected });
        QCOMPARE(driver.Failures(), reported);
    }

    void buttonPressedOnceEnabled()
    {
        BoxDriver driver;
        QStringList reported;
        driver.OnFailure([&](const QString &message) { reported << message; });
        std::unique_ptr<QDialog> box = PlantedDialog(false);
        QPushButton *valider = box->findChild<QPushButton *>();
        bool activeWhenAnswered = false;
        driver.Answer([&](QWidget *shown) { activeWhenAnswered = shown->isActiveWindow(); },
            QStringLiteral("Valider"));
        QTimer::singleShot(100, valider, [valider] { valider->setEnabled(true); });
        QCOMPARE(box->exec(), int(QDialog::Accepted));
        QVERIFY(activeWhenAnswered);
        QCOMPARE(reported, QStringList());
        QCOMPARE(driver.Pending(), 0);
        QCOMPARE(driver.Seen().size(), 1);
        QCOMPARE(driver.Seen().front().title, Title);
    }

    // Without a shorter deadline the driver waits the suite's own, then fails the running test.
    void defaultDeadlineFailsTheTest()
    {
        BoxDriver driver;
        std::unique_ptr<QDialog> box = PlantedDialog(true);
        QElapsedTimer clock;
        clock.start();
        QEXPECT_FAIL("", "the planted dialog is answered by nobody", Continue);
        box->exec();
        const auto waited = std::chrono::milliseconds(clock.elapsed());
        QVERIFY(!box->isVisible());
        QCOMPARE(driver.Failures().size(), 1);
        QVERIFY2(driver.Failures().front().contains("QDialog \"" + Title + "\""),
            qPrintable(driver.Failures().front()));
        QVERIFY(waited >= TestSupport::Deadline());
    }
};

QTEST_MAIN(TestBoxDriver)
#include "tst_boxdriver.moc"
