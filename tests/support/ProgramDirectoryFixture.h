#pragma once

// A program directory of the test's own, for every test that reads or writes the program's
// files.

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

// A fresh program directory, "prog" inside a temporary one, so that a file written beside it
// (outside the program directory) can be seen.
class ProgramDirectory
{
public:
    ProgramDirectory()
    {
        QDir(outer_.path()).mkdir(QStringLiteral("prog"));
        Files::SetProgramDirectory(Path());
    }
    ~ProgramDirectory() { Files::SetProgramDirectory({}); }
    ProgramDirectory(const ProgramDirectory &) = delete;
    ProgramDirectory &operator=(const ProgramDirectory &) = delete;

    QString Path() const { return outer_.filePath(QStringLiteral("prog")); }
    QString File(const QString &name) const { return Path() + QLatin1Char('/') + name; }
    // Everything in the temporary directory, the program directory's entries as "prog/<name>".
    QStringList Everything() const
    {
        QStringList names;
        const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString &name : QDir(outer_.path()).entryList(filter, QDir::Name))
            if (name != QLatin1String("prog"))
                names << name;
        for (const QString &name : QDir(Path()).entryList(filter, QDir::Name))
            names << QStringLiteral("prog/") + name;
        return names;
    }
    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(File(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray Read(const QString &name) const
    {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir outer_;
};

} // namespace TestSupport
