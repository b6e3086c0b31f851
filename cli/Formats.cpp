#include "Formats.h"

#include "CellList.h"
#include "MdlGame.h"
#include "Gzip.h"
#include "PatternFormats.h"
#include "PatternIo.h"
#include "Picture.h"
#include "WholeFiles.h"

#include <QFile>

namespace Cli {

namespace {

Codec::ReadResult ReadSaveFile(const QString &path, const ReadOptions &, Codec::MessageSink &sink)
{
    return Codec::ReadSaveFile(Patterns::GunzipIfCompressed(ReadAll(path)), sink);
}

// A name that tells nothing: a save file by its signature, else a pattern by its first lines.
Codec::ReadResult ReadByContent(
    const QString &path, const ReadOptions &options, Codec::MessageSink &sink)
{
    const QByteArray bytes = Patterns::GunzipIfCompressed(ReadAll(path));
    if (bytes.startsWith("Kotrab")) {
        if (options.size || options.at)
            throw Patterns::PatternError(QStringLiteral(
                "sauvegarde : --size et --at ne valent que pour un motif."));
        return Codec::ReadSaveFile(bytes, sink);
    }
    MdlGame::Terrain = Patterns::Place(Patterns::ReadPatternFile(path, bytes), options);
    return Codec::ReadResult::Loaded;
}

Codec::ReadResult ReadPicture(const QString &path, const ReadOptions &, Codec::MessageSink &)
{
    Codec::ImportImage(Codec::DecodePicture(ReadAll(path)));
    return Codec::ReadResult::Loaded;
}

Codec::ReadResult ReadCellList(const QString &path, const ReadOptions &, Codec::MessageSink &)
{
    QFile file(path);
    Files::OpenForReading(file, Files::Sources::AlsoPipes);
    Codec::ReadCellList(file);
    return Codec::ReadResult::Loaded;
}

QByteArray WriteSaveFile(const MdlGame::TerrainArray &terrain, const WriteOptions &options)
{
    return Codec::WriteSaveFile(terrain, options.plain ? 1 : 2);
}

QByteArray WritePicture(const MdlGame::TerrainArray &terrain, const WriteOptions &)
{
    return Codec::EncodeBmp(Codec::ExportImage(terrain));
}

QByteArray WriteCellList(const MdlGame::TerrainArray &terrain, const WriteOptions &)
{
    return Codec::WriteCellList(terrain);
}

bool EndsWith(const QString &path, const QString &ending)
{
    return !ending.isEmpty() && path.endsWith(ending, Qt::CaseInsensitive);
}

bool Gzipped(const QString &path)
{
    return path.endsWith(QLatin1StringView(".gz"), Qt::CaseInsensitive);
}

QString WithoutGz(const QString &path)
{
    return Gzipped(path) ? path.chopped(3) : path;
}

} // namespace

QByteArray ReadAll(const QString &path)
{
    return Files::ReadWholeFile(path, Files::Sources::AlsoPipes);
}

const QList<Format> &Formats()
{
    // The last row takes every input name that no other row claims, by its content.
    static const QList<Format> formats = QList<Format> {
        { "image BMP", "bmp", ".bmp", ReadPicture, WritePicture },
        { "liste de cellules", "txt", ".txt", ReadCellList, WriteCellList },
        { "sauvegarde", "kox", ".kox", ReadSaveFile, WriteSaveFile },
    } + PatternFormats()
        + QList<Format> { { "selon le contenu (sauvegarde ou motif)", "", "", ReadByContent,
            nullptr, true } };
    return formats;
}

const Format &InputFormat(const QString &path)
{
    const Format *fallback = nullptr;
    const QString name = WithoutGz(path);
    for (const Format &format : Formats()) {
        if (!format.read)
            continue;
        if (EndsWith(name, format.inputEnding))
            return format;
        if (format.inputEnding.isEmpty())
            fallback = &format;
    }
    return *fallback;
}

const Format *OutputFormat(const QString &path)
{
    const QString name = WithoutGz(path);
    for (const Format &format : Formats()) {
        if (format.write && EndsWith(name, format.outputEnding))
            return &format;
    }
    return nullptr;
}

QByteArray Encode(const QString &path, const MdlGame::TerrainArray &terrain,
    const WriteOptions &options)
{
    const QByteArray bytes = OutputFormat(path)->write(terrain, options);
    return Gzipped(path) ? Patterns::Gzip(bytes) : bytes;
}

QString OutputEndings()
{
    QStringList endings;
    for (const Format &format : Formats()) {
        if (format.write && !format.outputEnding.isEmpty())
            endings << format.outputEnding;
    }
    return endings.join(QStringLiteral(", "));
}

QStringList FormatsHelp()
{
    // Rows of one format (.lif and .life) make one line.
    QStringList lines, names;
    QList<QStringList> inputs, outputs;
    for (const Format &format : Formats()) {
        qsizetype i = names.indexOf(format.name);
        if (i < 0) {
            i = names.size();
            names << format.name;
            inputs << QStringList();
            outputs << QStringList();
        }
        if (format.read)
            inputs[i] << (format.inputEnding.isEmpty() ? QStringLiteral("toute autre fin")
                                                       : QStringLiteral("fin en ") + format.inputEnding);
        if (format.write && !format.outputEnding.isEmpty())
            outputs[i] << QStringLiteral("fin en ") + format.outputEnding;
    }
    const auto either = [](const QStringList &list) {
        return list.isEmpty() ? QStringLiteral("-") : list.join(QStringLiteral(" ou "));
    };
    for (qsizetype i = 0; i < names.size(); ++i)
        lines << QStringLiteral("  %1 : lue pour INPUT %2, écrite pour OUTPUT %3")
                     .arg(names[i], either(inputs[i]), either(outputs[i]));
    lines << QStringLiteral("  Un fichier gzip est lu décompressé quel que soit son nom ; un nom de "
                            "sortie finissant par .gz (gun.rle.gz) est écrit compressé.");
    return lines;
}

} // namespace Cli
