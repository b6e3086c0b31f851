#include "Runner.h"

#include "Analysis.h"
#include "Formats.h"
#include "MdlGame.h"
#include "NativeNames.h"
#include "PatternIo.h"
#include "RunTimeError.h"
#include "WholeFiles.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <unistd.h>

namespace Cli {

namespace {

// Exit statuses, repeated in the help text printed by Run and in the header's comment; the three
// places must agree.
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int BadArguments = 2;

const char Usage[]
    = "usage: jeudelavie-cli run INPUT [-n N] [-o OUTPUT] [--plain] [--size WxH] [--at X,Y] "
      "[--until-settled] [--population FILE.csv] [--threads N]";

QString OutOfMemory()
{
    return QString::fromStdString(MdlGame::ErrorDescription(MdlGame::ErrorCode::OutOfMemory));
}

// UTF-8 whatever the locale says, one line at a time.
// Control characters as \xHH: a message quotes bytes of a file, and a file must not be able to
// drive the terminal (escape sequences, bells) through it.
QString Escaped(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // A byte of a file name that is not UTF-8, as the name has it.
        if (const int byte = Files::CarriedByte(c); byte >= 0)
            shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper();
        else if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x")
                + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

void Line(std::FILE *stream, const QString &text)
{
    const QByteArray bytes
        = (stream == stderr ? Escaped(text) : Files::DisplayedName(text)).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Given to the format's read function by Load, so that a reader's messages appear as they come,
// through the same escaping as other errors.
class StderrSink : public Codec::MessageSink
{
public:
    void Show(const Codec::ReaderMessage &message) override
    {
        Line(stderr, message.title + QStringLiteral(": ") + message.text);
    }
};

struct Options
{
    QString input;
    QString output; // empty: none
    bool outputGiven = false;
    std::optional<qint64> generations;
    bool untilSettled = false;
    QString population; // empty: none
    bool populationGiven = false;
    bool plain = false;
    bool help = false;
    bool version = false;
    int threads = 0; // 0: all hardware threads
    ReadOptions placement;
};

// Thrown by Parse and Next, and caught only in Run, which prints the reason followed by the usage
// line.
struct ArgumentError
{
    QString reason;
};

// Moves the caller's index onto the value, so the loop in Parse does not see it again as an
// argument. The value is taken even if it starts with a dash, which "--at -3,4" relies on. When
// nothing follows, i - 1 is the option itself, and the message names it.
QString Next(const QStringList &arguments, qsizetype &i)
{
    if (++i >= arguments.size())
        throw ArgumentError { QStringLiteral("valeur manquante après %1").arg(arguments[i - 1]) };
    return arguments[i];
}

// The CSV goes to a file of its own: never over the input or the output of the same run.
void CheckPopulation(const Options &options)
{
    const QString &name = options.population;
    if (!name.endsWith(QLatin1StringView(".csv"), Qt::CaseInsensitive))
        throw ArgumentError {
            QStringLiteral("--population : le nom doit finir par .csv : %1").arg(name)
        };
    if (Files::SameFile(name, options.input))
        throw ArgumentError {
            QStringLiteral("--population nomme le fichier d'entrée : %1").arg(name)
        };
    if (!options.output.isEmpty() && Files::SameFile(name, options.output))
        throw ArgumentError { QStringLiteral("--population nomme la sortie -o : %1").arg(name) };
}

Options Parse(const QStringList &arguments)
{
    Options options;
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        options.help = true;
        return options;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        options.version = true;
        return options;
    }
    if (arguments.size() < 2 || arguments[1] != QStringLiteral("run"))
        throw ArgumentError { QStringLiteral("commande attendue : run") };
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QStringLiteral("-n")) {
            bool ok = false;
            const QString value = Next(arguments, i);
            options.generations = value.toLongLong(&ok);
            if (!ok || *options.generations < 0)
                throw ArgumentError {
                    QStringLiteral("nombre de générations incorrect : %1").arg(value)
                };
        } else if (argument == QStringLiteral("-o")) {
            options.output = Next(arguments, i);
            options.outputGiven = true;
        } else if (argument == QStringLiteral("--until-settled")) {
            options.untilSettled = true;
        } else if (argument == QStringLiteral("--population")) {
            options.population = Next(arguments, i);
            options.populationGiven = true;
        } else if (argument == QStringLiteral("--threads")) {
            bool ok = false;
            const QString value = Next(arguments, i);
            options.threads = value.toInt(&ok);
            if (!ok || options.threads < 1 || options.threads > 256)
                throw ArgumentError { QStringLiteral(
                    "nombre de fils d'exécution incorrect : %1 (de 1 à 256)")
                                          .arg(value) };
        } else if (argument == QStringLiteral("--plain")) {
            options.plain = true;
        } else if (argument == QStringLiteral("--size")) {
            const QString value = Next(arguments, i);
            if (!(options.placement.size = ParseSize(value)))
                throw ArgumentError { QStringLiteral("taille incorrecte : %1 (attendu WxH, chaque "
                                                     "dimension de 1 à 32767)")
                                          .arg(value) };
        } else if (argument == QStringLiteral("--at")) {
            const QString value = Next(arguments, i);
            if (!(options.placement.at = ParsePoint(value)))
                throw ArgumentError {
                    QStringLiteral("position incorrecte : %1 (attendu X,Y)").arg(value)
                };
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            throw ArgumentError { QStringLiteral("option inconnue : %1").arg(argument) };
        } else if (options.input.isEmpty()) {
            options.input = argument;
        } else {
            throw ArgumentError { QStringLiteral("argument en trop : %1").arg(argument) };
        }
    }
    if (options.input.isEmpty())
        throw ArgumentError { QStringLiteral("fichier d'entrée manquant") };
    if ((options.placement.size || options.placement.at) && !InputFormat(options.input).pattern)
        throw ArgumentError { QStringLiteral("--size et --at ne valent que pour un motif (.rle, "
                                             ".cells, .lif, .life) : %1")
                                  .arg(options.input) };
    if (options.outputGiven && options.output.isEmpty())
        throw ArgumentError { QStringLiteral("nom de sortie vide après -o") };
    if (options.populationGiven)
        CheckPopulation(options);
    if (!options.output.isEmpty() && !OutputFormat(options.output))
        throw ArgumentError { QStringLiteral("fin de nom de sortie inconnue : %1 (%2)")
                                  .arg(options.output, OutputEndings()) };
    return options;
}

// Why the file itself could not be read, whatever it holds: no file, no right to it, a failed
// read.
bool IsFileError(MdlGame::ErrorCode code)
{
    using MdlGame::ErrorCode;
    return code == ErrorCode::FileNotFound || code == ErrorCode::PermissionDenied
        || code == ErrorCode::PathFileAccess || code == ErrorCode::PathNotFound
        || code == ErrorCode::BadFileName || code == ErrorCode::DeviceIo;
}

// The file's own cause, else the load command's general message for what the file holds, with
// the cause it does not show.
bool LoadFailed(const QString &input, const Format &format, const MdlGame::RunTimeError &error)
{
    const QString cause = QString::fromStdString(error.Description());
    if (IsFileError(error.Code())) {
        Line(stderr, QStringLiteral("jeudelavie-cli: %1 : %2").arg(input, cause));
        return false;
    }
    const QString general = format.loadFailure.isEmpty()
        ? QStringLiteral("Une erreur est survenue lors du chargement de la sauvegarde. "
                         "Sauvegarde non chargée.")
        : format.loadFailure;
    Line(stderr,
        QStringLiteral("Erreur: %1 (erreur n°%2 : %3)").arg(general).arg(error.Number()).arg(cause));
    return false;
}

bool Load(const QString &input, const ReadOptions &placement)
{
    StderrSink sink;
    const Format &format = InputFormat(input);
    try {
        return format.read(input, placement, sink) == Codec::ReadResult::Loaded;
    } catch (const Patterns::PatternError &error) {
        Line(stderr, QStringLiteral("jeudelavie-cli: %1 : %2").arg(input, error.Message()));
        return false;
    } catch (const MdlGame::RunTimeError &error) {
        return LoadFailed(input, format, error);
    } catch (const std::bad_alloc &) {
        // A pipe that brings more than memory holds.
        return LoadFailed(input, format, MdlGame::RunTimeError(MdlGame::ErrorCode::OutOfMemory));
    }
}

// The generations as the runner counts them, from the loaded terrain (0) on: "generation,live".
class PopulationCsv
{
public:
    // Adds one line; Simulate calls it once for the loaded terrain and once after each step, so
    // three steps give four lines. The text stays in memory until the run is over and grows with
    // the number of generations.
    void Add(std::int64_t generation, std::int64_t live)
    {
        bytes_ += QByteArray::number(qint64(generation)) + ',' + QByteArray::number(qint64(live))
            + '\n';
    }

    const QByteArray &Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// "1 h 02 min 03 s", for the progress line.
QString Duration(double seconds)
{
    // Written as a negation so that NaN is caught along with infinity and huge values; converting
    // those to qint64 below would be undefined.
    if (!(seconds < 1e15))
        return QStringLiteral("plus de 30 millions d'années");
    // With 93784 seconds, one day is taken off, leaving 7384: the text is "1 j 2 h 03 min 04 s".
    // The day part is left out when it is zero.
    auto left = qint64(seconds);
    const qint64 days = left / 86400;
    left %= 86400;
    QString text = days > 0 ? QStringLiteral("%1 j ").arg(days) : QString();
    return text
        + QStringLiteral("%1 h %2 min %3 s")
              .arg(left / 3600)
              .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
              .arg(left % 60, 2, 10, QLatin1Char('0'));
}

// A line on the terminal, rewritten in place, for runs longer than a second: a run of a
// billion generations otherwise gives no sign of life. Never on a pipe or in a file, where
// it would only be noise in what a script reads.
class Progress
{
public:
    // A negative limit means the run has no known end, and the remaining time is then not shown.
    explicit Progress(qint64 limit)
        : limit_(limit)
        , shown_(::isatty(STDERR_FILENO) == 1)
    {
        started_.start();
    }
    ~Progress()
    {
        // Goes back to the start of the line and erases it, so the next message starts on an empty
        // line. This also happens when an exception leaves Simulate.
        if (written_)
            std::fputs("\r\x1b[K", stderr);
    }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void Done(qint64 generations)
    {
        // The clock is read once in a while: a step of a small terrain takes less than it.
        if (!shown_ || (generations & 255) != 0 || started_.elapsed() < nextAt_)
            return;
        // At most one rewrite each half second after the first, which waits a full second.
        nextAt_ = started_.elapsed() + 500;
        // Neither division can meet a zero: the test above lets through only multiples of 256,
        // starting at 256 itself, and only once at least 1000 ms have passed.
        const double rate = generations / (started_.elapsed() / 1000.0);
        QString line
            = QStringLiteral("%1 générations, %2 générations/s").arg(generations).arg(qint64(rate));
        if (limit_ >= 0)
            line += QStringLiteral(", reste %1").arg(Duration((limit_ - generations) / rate));
        const QByteArray bytes = ("\r\x1b[K" + line).toUtf8();
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
        std::fflush(stderr);
        written_ = true;
    }

private:
    qint64 limit_;
    bool shown_;
    bool written_ = false;
    QElapsedTimer started_;
    qint64 nextAt_ = 1000;
};

// Steps as asked: N generations, or until the terrain repeats itself (at most N when given),
// and never past a die-out. The generation goes on counting from the loaded terrain: the
// window's die-out (the clear, the counter back to 0) is not the runner's. Returns the
// generation at which nothing lived any more, if the run got there; an empty INPUT has died
// at 0 for any run that steps at all.
std::optional<std::int64_t> Simulate(const Options &options, PopulationCsv *population)
{
    MdlGame::RestartAnalysis();
    if (population)
        population->Add(MdlGame::GenerationCount, MdlGame::Terrain.LiveCount());
    const qint64 limit = options.generations.value_or(options.untilSettled ? -1 : 0);
    if (limit == 0)
        return std::nullopt;
    if (MdlGame::Terrain.LiveCount() == 0)
        return MdlGame::GenerationCount;
    Progress progress(limit);
    for (qint64 i = 0; limit < 0 || i < limit; ++i) {
        if (options.untilSettled && MdlGame::Settled())
            break;
        const std::int64_t live = MdlGame::ComputeGeneration();
        if (population)
            population->Add(MdlGame::GenerationCount, live);
        if (live == 0)
            return MdlGame::GenerationCount;
        progress.Done(i + 1);
    }
    return std::nullopt;
}

void WriteFailed(const QString &path, const QString &reason)
{
    Line(
        stderr, QStringLiteral("jeudelavie-cli: écriture de %1 impossible : %2").arg(path, reason));
}

// Writes and syncs the whole temporary of path, through the atomic writer; says why on failure.
bool Prepare(Files::PreparedWrite &write, const QString &path, const Files::Produce &produce)
{
    QString reason;
    try {
        const std::optional<Files::WriteFailure> failure
            = write.Prepare(path, produce, Files::Links::Follow);
        if (!failure)
            return true;
        reason = Files::CauseOf(*failure);
    } catch (const MdlGame::RunTimeError &error) {
        reason = QString::fromStdString(error.Description());
    } catch (const std::bad_alloc &) {
        reason = OutOfMemory();
    }
    WriteFailed(path, reason);
    return false;
}

// Loads, runs and writes what the options say; the result line last. Every output is complete
// in its temporary before the first replaces its file: a run that fails writes none.
int LoadRunWrite(const Options &options)
{
    if (!Load(options.input, options.placement))
        return Failed;
    PopulationCsv population;
    const std::optional<std::int64_t> died
        = Simulate(options, options.population.isEmpty() ? nullptr : &population);
    Files::PreparedWrite output, csv;
    if (!options.output.isEmpty() && !Prepare(output, options.output, [&](MdlGame::ByteSink &out) {
            Encode(options.output, MdlGame::Terrain, WriteOptions { options.plain }, out);
        }))
        return Failed;
    if (!options.population.isEmpty()
        && !Prepare(csv, options.population, [&](MdlGame::ByteSink &out) {
               const QByteArray &bytes = population.Bytes();
               out.Put(bytes.constData(), std::size_t(bytes.size()));
           }))
        return Failed;
    if (const std::optional<Files::WriteFailure> failure = Files::CommitAll({ &output, &csv })) {
        WriteFailed(failure->path, Files::CauseOf(*failure));
        return Failed;
    }
    // A die-out is also the empty terrain's settling, period 1 from the same generation: it
    // is told as what it is.
    if (died)
        Line(stdout, QStringLiteral("died=%1").arg(*died));
    else if (const std::optional<MdlGame::Settling> &settled = MdlGame::Settled())
        Line(stdout,
            QStringLiteral("settled=%1 period=%2").arg(settled->generation).arg(settled->period));
    Line(stdout,
        QStringLiteral("live=%1 generation=%2")
            .arg(MdlGame::Terrain.LiveCount())
            .arg(MdlGame::GenerationCount));
    return Done;
}

} // namespace

int Run(const QStringList &arguments)
{
    Options options;
    try {
        options = Parse(arguments);
    } catch (const ArgumentError &error) {
        Line(stderr, QStringLiteral("jeudelavie-cli: ") + error.reason);
        Line(stderr, QString::fromLatin1(Usage));
        return BadArguments;
    }
    if (options.help) {
        Line(stdout, QString::fromLatin1(Usage));
        Line(stdout,
            QStringLiteral("Charge INPUT, calcule N générations (0 par défaut) et, avec -o, écrit "
                           "OUTPUT ; les fins de nom se comparent sans égard à la casse ; "
                           "--plain : sauvegarde non compressée."));
        Line(stdout,
            QStringLiteral("--until-settled : s'arrête dès que le terrain se répète (période de 1 "
                           "à 1024), au plus après N générations si -n est donné ; la ligne "
                           "settled=<g> period=<p> donne la première génération du cycle et sa "
                           "période. Avec ou sans --until-settled, la simulation s'arrête quand "
                           "plus rien ne vit : la ligne died=<g> donne alors, à la place de "
                           "settled=, la génération de l'extinction (0 pour un INPUT sans cellule "
                           "active, si -n vaut au moins 1 ou avec --until-settled). La dernière "
                           "ligne, live=<n> generation=<g>, donne les cellules actives et le "
                           "nombre de générations calculées depuis le chargement d'INPUT, qui ne "
                           "revient jamais à 0. --population FICHIER.csv : une ligne "
                           "generation,live par génération, depuis le terrain chargé (un nom qui "
                           "finit par .csv, ni INPUT ni OUTPUT). --threads N : calcule sur N fils "
                           "(1 à 256 ; par défaut, autant que la machine en a) ; le résultat ne "
                           "dépend pas de leur nombre."));
        for (const QString &line : FormatsHelp())
            Line(stdout, line);
        for (const QString &line : PatternHelp())
            Line(stdout, line);
        Line(stdout,
            QStringLiteral("Codes de sortie : 0 réussite ; 1 fichier refusé ou écriture "
                           "impossible (message sur la sortie d'erreur, aucun fichier écrit) ; 2 "
                           "arguments incorrects."));
        Line(stdout, QStringLiteral("--version : la version du programme."));
        return Done;
    }
    if (options.version) {
        Line(stdout, QStringLiteral("jeudelavie-cli ") + QLatin1StringView(JDLV_VERSION));
        return Done;
    }
    if (options.threads > 0)
        MdlGame::SetStepThreads(options.threads);
    try {
        return LoadRunWrite(options);
    } catch (const std::bad_alloc &) {
        // Reading, stepping or writing: whatever ran out, the run ends with a message.
        Line(stderr, QStringLiteral("jeudelavie-cli: ") + OutOfMemory());
        return Failed;
    }
}

} // namespace Cli
