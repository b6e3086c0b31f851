#pragma once

// What Qt itself says (its warnings, its debugging output) as the programs pass it on: Qt's
// messages may quote bytes of a file being read, and a damaged file can make Qt repeat one
// for every entry of a table, so they are neither printed raw nor without end.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Files {

// The rules, apart from the handler so they can be checked. Debugging and information output
// is for Qt's own developers and is dropped; a warning, a critical or a fatal message becomes
// one line "Qt : <text>" with control characters as \xHH, shown once however often Qt repeats
// it, and after MaxLines lines one last line says that the rest are not shown.
class QtMessageFilter
{
public:
    static constexpr int MaxLines = 20;
    // The line to write, line end included, or nothing.
    std::optional<QByteArray> Line(QtMsgType type, const QString &text);

private:
    QSet<QString> seen_;
    int lines_ = 0;
};

// Installs a handler that writes QtMessageFilter's lines to standard error. Called first in
// each program's main, before Qt can say anything.
void InstallQtMessageHandler();

} // namespace Files
