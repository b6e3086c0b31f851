#pragma once

// Runs the built jeudelavie-cli in a temporary folder of its own and collects what it says.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace CliTest {

inline QStringList Lines(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

struct Outcome
{
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

class CliFolder
{
protected:
    QTemporaryDir dir;

    QString Path(const QString &name) const { return dir.filePath(name); }

    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray Contents(const QString &name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void RemoveFiles() const
    {
        for (const QString &name :
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(Path(name));
    }

    // inChild runs in the child before the program starts (limits); input is its standard input.
    Outcome Run(const QStringList &arguments, std::function<void()> inChild = {},
        const QByteArray &input = {}) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // Messages must come out in UTF-8 even where the locale says otherwise.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C");
        process.setProcessEnvironment(environment);
        if (inChild)
            process.setChildProcessModifier(inChild);
        process.start(JDLV_CLI_PATH, arguments);
        process.write(input);
        process.closeWriteChannel();
        Outcome outcome;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return outcome;
        outcome.exitCode = process.exitCode();
        outcome.out = Lines(process.readAllStandardOutput());
        outcome.err = Lines(process.readAllStandardError());
        return outcome;
    }
};

} // namespace CliTest
