/*
 * Checks three text parsers against tables of inputs. Qt Test runs each slot once per row that the
 * matching _data slot has filled in, so a new case is a new row and needs no new code. The texts
 * go in as a pointer with a length, so a NUL byte reaches the parser as an ordinary byte. The
 * tables differ in how they treat bad text: LeadingNumber falls back to 0, PeriodMilliseconds
 * takes the same lenient text but refuses what does not fit, and ParseDimension refuses anything
 * but a plain whole number in range.
 */
#include "TextNumbers.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace TextNumbers;

class TstTextNumbers : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumber_data();
    void leadingNumber();
    void period_data();
    void period();
    void dimension_data();
    void dimension();
};

void TstTextNumbers::leadingNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain whole number") << QByteArray("100") << 100.0;
    QTest::newRow("leading blanks skipped") << QByteArray("  \t42") << 42.0;
    // Blanks are dropped between digits as well, so the three digits join into 123 instead of the
    // number ending at 1.
    QTest::newRow("blanks inside skipped") << QByteArray("1 2 3") << 123.0;
    QTest::newRow("negative") << QByteArray("-40") << -40.0;
    QTest::newRow("plus sign") << QByteArray("+7") << 7.0;
    QTest::newRow("blank after sign") << QByteArray("- 5") << -5.0;
    QTest::newRow("point is the decimal separator") << QByteArray("12.6") << 12.6;
    QTest::newRow("comma ends the number") << QByteArray("12,6") << 12.0;
    QTest::newRow("leading point") << QByteArray(".5") << 0.5;
    QTest::newRow("trailing point") << QByteArray("5.") << 5.0;
    QTest::newRow("second point ends it") << QByteArray("1.2.3") << 1.2;
    QTest::newRow("letters after digits") << QByteArray("250ms") << 250.0;
    QTest::newRow("exponent") << QByteArray("1e3") << 1000.0;
    QTest::newRow("capital exponent with sign") << QByteArray("25E-1") << 2.5;
    // An e belongs to the number if a digit follows it, directly or after a sign. Otherwise the
    // number ends before the e, and both this row and the next give 12.
    QTest::newRow("exponent without digits stops before e") << QByteArray("12e") << 12.0;
    QTest::newRow("exponent sign without digits") << QByteArray("12e+x") << 12.0;
    QTest::newRow("letters only") << QByteArray("abc") << 0.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("sign alone") << QByteArray("-") << 0.0;
    QTest::newRow("point alone") << QByteArray(".") << 0.0;
    QTest::newRow("two signs") << QByteArray("--5") << 0.0;
    QTest::newRow("letter first") << QByteArray("x12") << 0.0;
    // 1e-400 lies below the smallest positive double, about 4.9e-324. The next row gets there
    // without an exponent: its 1 stands at the 401st decimal place.
    QTest::newRow("underflow is zero") << QByteArray("1e-400") << 0.0;
    QTest::newRow("many leading zeros underflow")
        << QByteArray("0." + QByteArray(400, '0') + "1") << 0.0;
    // The length 3 is needed: without it QByteArray would measure the literal up to the NUL and
    // the 8 would be lost.
    QTest::newRow("nul byte ends it") << QByteArray("7\0"
                                                    "8",
        3) << 7.0;
}

void TstTextNumbers::leadingNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    // QCOMPARE allows doubles a tiny relative difference, which suits 12.6. Against an expected 0
    // that margin shrinks to nothing, so the zero rows need an exact zero.
    QCOMPARE(LeadingNumber(std::string_view(text.constData(), text.size())), value);
}

void TstTextNumbers::period_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    // Compared in accepted rows alone; the 0 in a refused row is a filler.
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("100") << QByteArray("100") << true << 100;
    QTest::newRow("-40 gives its absolute value") << QByteArray("-40") << true << 40;
    QTest::newRow("12,6 stops at the comma") << QByteArray("12,6") << true << 12;
    QTest::newRow("12.6 rounds up") << QByteArray("12.6") << true << 13;
    QTest::newRow("0.4 rounds to 0") << QByteArray("0.4") << true << 0;
    // With the next row this pins the tie rule: rounding halves up would give 3 here, rounding
    // them down would give 3 for 3.5.
    QTest::newRow("2.5 half to even down") << QByteArray("2.5") << true << 2;
    QTest::newRow("3.5 half to even up") << QByteArray("3.5") << true << 4;
    QTest::newRow("-2.5 half to even") << QByteArray("-2.5") << true << 2;
    QTest::newRow("letters give 0") << QByteArray("vite") << true << 0;
    QTest::newRow("empty gives 0") << QByteArray("") << true << 0;
    QTest::newRow("largest int32") << QByteArray("2147483647") << true << 2147483647;
    // The range is judged after rounding: 2147483647.4 becomes 2147483647 and fits, while
    // 2147483647.5 goes to the even 2147483648 and does not.
    QTest::newRow("largest int32 minus a fraction")
        << QByteArray("-2147483647.4") << true << 2147483647;
    QTest::newRow("half above the largest rounds out of range")
        << QByteArray("2147483647.5") << false << 0;
    QTest::newRow("int32 minimum's magnitude is too large")
        << QByteArray("-2147483648") << false << 0;
    // Cut to 32 bits, 4294967301 would pass as 5.
    QTest::newRow("2^32 + 5 refused, not truncated") << QByteArray("4294967301") << false << 0;
    // 1e400 is beyond the largest double, about 1.8e308. The row of 300 nines is still a finite
    // double, so a check for infinity would not be enough.
    QTest::newRow("overflowing exponent") << QByteArray("1e400") << false << 0;
    QTest::newRow("huge exponent digits") << QByteArray("1e99999999999999999999") << false << 0;
    QTest::newRow("300 digits") << QByteArray(300, '9') << false << 0;
}

void TstTextNumbers::period()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(int, milliseconds);
    const std::optional<std::int32_t> period
        = PeriodMilliseconds(std::string_view(text.constData(), text.size()));
    QCOMPARE(period.has_value(), accepted);
    // A refused period is an empty optional and must not be dereferenced.
    if (accepted)
        QCOMPARE(*period, milliseconds);
}

void TstTextNumbers::dimension_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value"); // 0: refused
    QTest::newRow("100") << QByteArray("100") << 100;
    QTest::newRow("smallest") << QByteArray("1") << 1;
    QTest::newRow("largest") << QByteArray("32767") << 32767;
    QTest::newRow("blanks around") << QByteArray(" 50 ") << 50;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("one too large") << QByteArray("32768") << 0;
    // Twenty digits exceed even 64 bits, so the limit has to hold while the digits are being added
    // up.
    QTest::newRow("much too large") << QByteArray("99999999999999999999") << 0;
    QTest::newRow("negative") << QByteArray("-5") << 0;
    QTest::newRow("plus sign") << QByteArray("+5") << 0;
    QTest::newRow("fraction") << QByteArray("12.5") << 0;
    QTest::newRow("whole with point") << QByteArray("12.") << 0;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("digits then letters") << QByteArray("12a") << 0;
    QTest::newRow("blank inside") << QByteArray("1 2") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("blanks only") << QByteArray("   ") << 0;
    QTest::newRow("exponent") << QByteArray("1e3") << 0;
}

void TstTextNumbers::dimension()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    const std::optional<int> parsed
        = ParseDimension(std::string_view(text.constData(), text.size()));
    // An empty optional becomes 0, the table's mark for a refusal. The accepted sizes start at 1,
    // so the mark collides with none of them.
    QCOMPARE(parsed.value_or(0), value);
}

QTEST_APPLESS_MAIN(TstTextNumbers)
#include "tst_textnumbers.moc"
