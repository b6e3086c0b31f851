// The application icon, drawn for any size: what the task-bar window and make-icons use.

#include "AppIcon.h"

#include <QSet>
#include <QtTest>

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void icon_data();
    void icon();
};

void TestAppIcon::icon_data()
{
    QTest::addColumn<int>("size");
    for (int size : { 16, 24, 32, 48, 256 })
        QTest::addRow("%d pixels", size) << size;
}

void TestAppIcon::icon()
{
    QFETCH(int, size);
    const QImage image = DrawAppIcon(size);
    QCOMPARE(image.size(), QSize(size, size));
    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY(colours.size() >= 2); // a picture, not a blank
    QVERIFY(colours.size() <= 16);
    // The glider's cells are lit at every size: the middle of the board's bottom row of three.
    const int cell = size / 5;
    const int margin = (size - cell * 5) / 2;
    const QRgb live = image.pixel(margin + 2 * cell + cell / 2, margin + 3 * cell + cell / 2);
    const QRgb dead = image.pixel(margin + cell / 2, margin + cell / 2);
    QVERIFY(live != dead);
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
