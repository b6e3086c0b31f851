/*
 * Formats a run-time error as one line of text and appends it to Errors.log in the program
 * directory, or to an existing file whose name differs from that only in case.
 */
#include "ErrorLog.h"

#include "ProgramFolder.h"
#include "WholeFiles.h"

#include <QStringEncoder>

namespace MdlPublic {

QString ErrorLine(std::int32_t number, const QString &description, std::int32_t lineNumber)
{
    // All three values go in one call, so a %1 or %3 inside the description is left as it stands.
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

    Files::AppendToFile(
        Files::ProgramFileFor(QStringLiteral("Errors"), QStringLiteral(".log")), bytes);
}

} // namespace MdlPublic
