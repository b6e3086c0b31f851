// jeudelavie-cli's argument parsing and file handling: the bytes are an input file, its name's
// ending and the options; no crash, an exit status of 0, 1 or 2 only, and after a failure the
// output written before is still there. Everything happens in a folder of the target's own,
// made the working directory (give libFuzzer absolute corpus paths, as scripts/fuzz does):
// arguments that name another folder are turned away.

#include "FuzzSupport.h"
#include "Runner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

namespace {

const char *const Endings[]
    = { ".kox", ".bmp", ".txt", ".rle", ".cells", ".lif", ".mc", ".rle.gz", "", ".KOX" };

QTemporaryDir *Folder()
{
    static QTemporaryDir *folder = new QTemporaryDir;
    return folder;
}

// A step count or thread count that would run for ever, or a path out of the folder.
bool TurnedAway(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument.contains(u'/') || argument.startsWith(QLatin1String("..")))
            return true;
        if ((argument == QLatin1String("-n") || argument == QLatin1String("--threads"))
            && i + 1 < arguments.size()) {
            bool ok = false;
            const qint64 value = arguments[i + 1].toLongLong(&ok);
            if (ok && value > 2000)
                return true;
        }
    }
    // Until settled without a bound can run as long as the pattern lives.
    return arguments.contains(QStringLiteral("--until-settled"))
        && !arguments.contains(QStringLiteral("-n"));
}

// The runner's messages go to the terminal: libFuzzer's -close_fd_mask=3 silences them.
void Start()
{
    static int argc = 1;
    static char name[] = "fuzz_runner";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    QDir::setCurrent(Folder()->path());
}

} // namespace

// [ending][options, one a line][0][the input file's bytes]
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool started = (Start(), true);
    (void)started;
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype end = bytes.indexOf('\0');
    const QByteArray options = end < 0 ? bytes : bytes.left(end);
    const QByteArray content = end < 0 ? QByteArray() : bytes.mid(end + 1);
    const QString input
        = QStringLiteral("in") + QLatin1String(Endings[data[0] % std::size(Endings)]);
    QStringList arguments { QStringLiteral("jeudelavie-cli"), QStringLiteral("run"), input };
    for (const QByteArray &line : options.split('\n'))
        if (!line.isEmpty())
            arguments << QString::fromUtf8(line);
    if (arguments.size() > 14 || TurnedAway(arguments))
        return -1;

    for (const QString &name : QDir::current().entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(name);
    {
        QFile file(input.isEmpty() ? QStringLiteral("in") : input);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(content);
    }
    const QByteArray before = "an earlier output";
    for (const char *ending : { ".kox", ".bmp", ".txt", ".rle", ".csv" }) {
        QFile file(QStringLiteral("out") + QLatin1String(ending));
        if (file.open(QIODevice::WriteOnly))
            file.write(before);
    }
    const int status = Cli::Run(arguments);
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    if (status != 0) {
        for (const char *ending : { ".kox", ".bmp", ".txt", ".rle", ".csv" }) {
            QFile file(QStringLiteral("out") + QLatin1String(ending));
            FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == before);
        }
    }
    return 0;
}
