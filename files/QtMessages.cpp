/*
 * Turns Qt's messages into bounded, single-line text on standard error. The installed handler
 * passes each message through one filter shared by the whole process, which either drops it or
 * returns the finished bytes.
 */
#include "QtMessages.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace Files {

namespace {

// A line feed, U+000A, becomes \x0A, so a message holding one still fills a single line.
QString Escaped(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x")
                + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

void WriteToStandardError(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    static QMutex mutex;
    static QtMessageFilter filter;
    // Held through the write too: messages may come from several threads, and the filter's count
    // and set have no lock of their own.
    QMutexLocker lock(&mutex);
    if (const std::optional<QByteArray> line = filter.Line(type, text)) {
        std::fwrite(line->constData(), 1, std::size_t(line->size()), stderr);
        std::fflush(stderr);
    }
    // Qt itself ends the program after a fatal message.
}

} // namespace

std::optional<QByteArray> QtMessageFilter::Line(QtMsgType type, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return std::nullopt;
    // A fatal message is the last: always shown.
    if (type != QtFatalMsg) {
        if (lines_ > MaxLines || seen_.contains(text))
            return std::nullopt;
        // The 21st distinct text gets this notice in its place and moves lines_ to 21; from then
        // on only fatal messages pass.
        if (lines_ == MaxLines) {
            ++lines_;
            return QByteArrayLiteral("Qt : d'autres messages ne sont pas affichés\n");
        }
        seen_.insert(text);
        ++lines_;
    }
    return (QStringLiteral("Qt : ") + Escaped(text)).toUtf8() + '\n';
}

void InstallQtMessageHandler()
{
    qInstallMessageHandler(WriteToStandardError);
}

} // namespace Files
