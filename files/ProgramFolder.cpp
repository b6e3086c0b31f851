/*
 * Finds files in one directory, the application's own unless SetProgramDirectory has named
 * another. ProgramPath only joins names, while ListFiles and FindFileNoCase read the directory and
 * compare names without regard to case, even where the file system distinguishes it.
 * ProgramFileFor ties these together: it checks the name, looks for an existing file and otherwise
 * gives the path where a new one would go.
 */
#include "ProgramFolder.h"

#include "RunTimeError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Files {

namespace {

// Empty means no override, so setting an empty directory brings back the application's own.
QString programDirectoryOverride;

} // namespace

QString ProgramDirectory()
{
    if (!programDirectoryOverride.isEmpty())
        return programDirectoryOverride;
    return QCoreApplication::applicationDirPath();
}

void SetProgramDirectory(const QString &directory)
{
    programDirectoryOverride = directory;
}

QString ProgramPath(const QString &fileName)
{
    // Not QDir::filePath: it takes a name that begins with ':' for a resource path and returns
    // it alone, which the file system then resolves against the working directory.
    return ProgramDirectory() + QLatin1Char('/') + fileName;
}

QStringList ListFiles(const QString &pattern)
{
    // As a plain wildcard "*.*" would demand a dot; here it also lists names without one, such as
    // README.
    const QString wildcard = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(wildcard),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QDir directory(ProgramDirectory());
    const QFileInfoList entries = directory.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (match.match(entry.fileName()).hasMatch())
            names << entry.fileName();
    }
    return names;
}

QString FindFileNoCase(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    const QDir directory(ProgramDirectory());
    const QFileInfo exact(ProgramPath(fileName));
    // A name with a directory part fails the last test, since fileName() gives only what follows
    // the final slash.
    if (exact.exists() && !exact.isDir() && exact.fileName() == fileName)
        return exact.filePath();
    // Sorted, so that the choice among names differing only in case does not depend on the order
    // the directory lists them.
    const QFileInfoList entries = directory.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    }
    return {};
}

// Holds a name to one directory entry by throwing BadFileName otherwise. Dots are refused only as
// the whole name: ".." throws, "a..b" passes.
void CheckSafeName(const QString &name)
{
    using MdlGame::ErrorCode;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)) || name == QLatin1String(".") || name == QLatin1String(".."))
        throw MdlGame::RunTimeError(ErrorCode::BadFileName);
}

QString ProgramFileFor(const QString &name, const QString &extension)
{
    CheckSafeName(name);
    const QString fileName = name + extension;
    const QString existing = FindFileNoCase(fileName);
    return existing.isEmpty() ? ProgramPath(fileName) : existing;
}

} // namespace Files
