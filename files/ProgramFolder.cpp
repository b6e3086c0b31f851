#include "ProgramFolder.h"

#include "NativeNames.h"
#include "RunTimeError.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <dirent.h>
#include <sys/stat.h>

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

namespace {

// Every entry of the program directory that is not a directory (nor a link to one), by the
// bytes of its name: QDir decodes a name that is not UTF-8 into one that opens nothing.
QStringList FileNames()
{
    QStringList names;
    const QByteArray folder = NativeName(ProgramDirectory());
    DIR *entries = ::opendir(folder.constData());
    if (!entries)
        return names;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status = {};
        // A link that leads nowhere counts as a file, as QDir::System lists it.
        if (::stat((folder + '/' + name.toByteArray()).constData(), &status) == 0
            && S_ISDIR(status.st_mode))
            continue;
        names << NameFromNative(name);
    }
    ::closedir(entries);
    return names;
}

} // namespace

QStringList ListFiles(const QString &pattern)
{
    const QString wildcard = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(wildcard),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString &name : FileNames()) {
        // The pattern's engine takes no lone surrogate: a carried byte matches as any character.
        if (match.match(DisplayedName(name)).hasMatch())
            names << name;
    }
    return names;
}

QString FindFileNoCase(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    QStringList matches;
    for (const QString &name : FileNames()) {
        if (name == fileName)
            return ProgramPath(name);
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            matches << name;
    }
    if (matches.isEmpty())
        return {};
    matches.sort();
    return ProgramPath(matches.constFirst());
}

bool NamesFileOrLink(const QString &path)
{
    const QByteArray native = NativeName(path);
    struct stat status = {};
    if (::lstat(native.constData(), &status) != 0)
        return false;
    return !S_ISDIR(status.st_mode)
        && !(S_ISLNK(status.st_mode) && ::stat(native.constData(), &status) == 0
            && S_ISDIR(status.st_mode));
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
