#include "Formats.h"

#include "CellList.h"
#include "PatternIo.h"
#include "Picture.h"
#include "WholeFiles.h"

#include <QFile>

namespace Cli {

namespace {

Codec::ReadResult ReadSaveFile(const QString &path, const ReadOptions &, Codec::MessageSink &sink)
{
    return Codec::ReadSaveFile(ReadAll(path), sink);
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

} // namespace

QByteArray ReadAll(const QString &path)
{
    return Files::ReadWholeFile(path, Files::Sources::AlsoPipes);
}

const QList<Format> &Formats()
{
    // The save file takes every input name that no other row claims.
    static const QList<Format> formats = QList<Format> {
        { "image BMP", "bmp", ".bmp", ReadPicture, WritePicture },
        { "liste de cellules", "txt", ".txt", ReadCellList, WriteCellList },
        { "sauvegarde", "", ".kox", ReadSaveFile, WriteSaveFile },
    } + PatternFormats();
    return formats;
}

const Format &InputFormat(const QString &path)
{
    const Format *fallback = nullptr;
    for (const Format &format : Formats()) {
        if (!format.read)
            continue;
        if (EndsWith(path, format.inputEnding))
            return format;
        if (format.inputEnding.isEmpty())
            fallback = &format;
    }
    return *fallback;
}

const Format *OutputFormat(const QString &path)
{
    for (const Format &format : Formats()) {
        if (format.write && EndsWith(path, format.outputEnding))
            return &format;
    }
    return nullptr;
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
    QStringList lines;
    for (const Format &format : Formats()) {
        const QString input = !format.read ? QStringLiteral("-")
            : format.inputEnding.isEmpty() ? QStringLiteral("toute autre fin")
                                           : QStringLiteral("fin en ") + format.inputEnding;
        const QString output = format.write && !format.outputEnding.isEmpty()
            ? QStringLiteral("fin en ") + format.outputEnding
            : QStringLiteral("-");
        lines << QStringLiteral("  %1 : lue pour INPUT %2, écrite pour OUTPUT %3")
                     .arg(format.name, input, output);
    }
    return lines;
}

} // namespace Cli
