/*
 * Appends one line per run-time error to Errors.log, in the system's encoding, and throws to the
 * caller when the log cannot be opened or written.
 */
#include "ErrorLog.h"

#include "CommandFiles.h"

#include <QFile>
#include <QStringEncoder>

namespace MdlPublic {

QString ErrorLine(std::int32_t number, const QString &description, std::int32_t lineNumber)
{
    // One arg() call fills all three places together, so a "%1" inside description stays plain
    // text.
    return QStringLiteral("Erreur n°%1(%2) à la ligne n°%3")
        .arg(QString::number(number), description, QString::number(lineNumber));
}

void LogError(
    const QString &procedureName, const MdlGame::RunTimeError &error, std::int32_t lineNumber)
{
    (void)procedureName;
    const QString line
        = ErrorLine(error.Number(), QString::fromStdString(error.Description()), lineNumber)
        + QStringLiteral("\r\n");
    QStringEncoder local(QStringConverter::System);
    const QByteArray bytes = local.encode(line);

    QFile log(MdlGame::ProgramFileFor(QStringLiteral("Errors"), QStringLiteral(".log")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        throw MdlGame::OpenError(log, MdlGame::Access::Write);
    // write() may only fill QFile's buffer; flush() makes a full disk show here instead of at
    // close.
    if (log.write(bytes) != bytes.size() || !log.flush())
        throw MdlGame::WriteError(log);
}

} // namespace MdlPublic
