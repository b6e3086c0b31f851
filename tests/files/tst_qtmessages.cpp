/*
 * Runs each row's messages, in order, through one QtMessageFilter, joins the lines it returns and
 * compares the result with the expected bytes. A message that yields no line adds nothing. Every
 * row gets a fresh filter, so its memory of repeats and its count of shown lines cannot pass from
 * one row to the next.
 */
#include "QtMessages.h"

#include <QTest>

using Files::QtMessageFilter;

namespace {

struct Message
{
    QtMsgType type;
    QString text;
};

} // namespace

// A test column stores its values as QVariants, which need the list type declared as a metatype.
// The macro specialises a Qt template, so it stays outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Message>)

class TestQtMessages : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<QByteArray>("written"); // all the lines, one after the other

        QTest::newRow("debugging and information output dropped") << QList<Message> {
            { QtDebugMsg, "qt.core.plugin.loader: looking at x" }, { QtInfoMsg, "info" }
        } << QByteArray();
        QTest::newRow("a warning shown as one line")
            << QList<Message> { { QtWarningMsg, "QImage::setColor: Index out of bound 2" } }
            << QByteArray("Qt : QImage::setColor: Index out of bound 2\n");
        QTest::newRow("control characters escaped, line ends too")
            << QList<Message> { { QtCriticalMsg, QString::fromUtf8("a\x1b[31mb\x07\nc\xc2\x85") } }
            << QByteArray("Qt : a\\x1B[31mb\\x07\\x0Ac\\x85\n");
        // Repeats are judged by text alone: the critical "w" is dropped because the warning "w"
        // was already shown.
        QTest::newRow("the same warning once however often it comes")
            << QList<Message> { { QtWarningMsg, "w" }, { QtWarningMsg, "v" }, { QtWarningMsg, "w" },
                   { QtCriticalMsg, "w" } }
            << QByteArray("Qt : w\nQt : v\n");
        QList<Message> many;
        QByteArray shown;
        for (int i = 0; i < 1000; ++i) {
            many.append({ QtWarningMsg, QStringLiteral("Index out of bound %1").arg(i) });
            // Each text carries its own number, so the repeat rule drops none of them and only the
            // limit can.
            if (i < QtMessageFilter::MaxLines)
                shown += "Qt : Index out of bound " + QByteArray::number(i) + '\n';
        }
        shown += "Qt : d'autres messages ne sont pas affichés\n";
        QTest::newRow("a flood of warnings cut short, and said so once") << many << shown;
        many.append({ QtFatalMsg, "the end" });
        QTest::newRow("a fatal message shown after the cut") << many << shown + "Qt : the end\n";
    }
    void lines()
    {
        QFETCH(QList<Message>, messages);
        QFETCH(QByteArray, written);
        QtMessageFilter filter;
        QByteArray all;
        for (const Message &message : messages)
            if (const std::optional<QByteArray> line = filter.Line(message.type, message.text))
                all += *line;
        QCOMPARE(all, written);
    }
};

QTEST_GUILESS_MAIN(TestQtMessages)
#include "tst_qtmessages.moc"
