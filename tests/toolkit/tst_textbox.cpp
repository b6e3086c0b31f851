// The text box's GotFocus: once for each time it gets the focus, however it gets it.

#include "Controls.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class TestTextBox : public QObject
{
    Q_OBJECT

private slots:
    void gotFocusOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("emitted");
        QTest::newRow("a click on a box without the focus") << "click" << 1;
        QTest::newRow("Tab from the control before") << "tab" << 1;
        QTest::newRow("a click on the box that has the focus") << "click again" << 0;
    }
    void gotFocusOnce()
    {
        QFETCH(QString, how);
        QFETCH(int, emitted);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Created ahead of box in the same window, so Qt's default tab order leads from here to
        // box; the "tab" row relies on that order.
        auto *before = new Toolkit::TextBox(QStringLiteral("before"), &window);
        auto *box = new Toolkit::TextBox(QStringLiteral("123456"), &window);
        layout->addWidget(before);
        layout->addWidget(box);
        window.show();
        window.activateWindow();
        // Without an active window hasFocus() stays false, and the focus checks below would time
        // out.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        (how == "click again" ? box : before)->setFocus();
        QTRY_VERIFY((how == "click again" ? box : before)->hasFocus());

        // The spy starts after the initial focus has settled. In the "click again" row, box
        // already got the focus from setFocus(), so that emission goes uncounted and the click
        // must add 0.
        QSignalSpy spy(box, &Toolkit::TextBox::GotFocus);
        if (how == "tab")
            QTest::keyClick(before, Qt::Key_Tab);
        else
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
        QTRY_VERIFY(box->hasFocus());
        // Lets events still queued run before the count, so a late second GotFocus shows up as 2
        // instead of 1.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), emitted);
    }
};

QTEST_MAIN(TestTextBox)
#include "tst_textbox.moc"
