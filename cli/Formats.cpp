/*
 * Turns a file name into the code that loads or writes that file. One static table pairs name
 * endings with read and write functions; InputFormat and OutputFormat search it in row order after
 * dropping a final ".gz", and Encode runs the writer found. Readers return only a result, not a
 * terrain: the pattern ones assign MdlGame::Terrain here, the others pass what they read to Codec
 * functions.
 */
#include "Formats.h"

#include "CellList.h"
#include "ByteSource.h"
#include "Gzip.h"
#include "MdlGame.h"
#include "PatternFormats.h"
#include "PatternIo.h"
#include "Picture.h"
#include "SaveCodec.h"
#include "WholeFiles.h"

#include <QFile>
#include <cstdint>

namespace Cli {

namespace {

// Only as much of the file as its header says it holds, decompressed when it is gzip: a huge
// or sparse file whose header asks for little costs little, one shorter than its header asks
// is refused unread, and one that expands past its header is refused as soon as it does.
QByteArray ReadByHeader(const QString &path, qsizetype headBytes, Patterns::ExtentOfHead extent,
    Patterns::ExtentOfHead compressedExtent = nullptr)
{
    Files::InputFile file(path);
    // Only a regular file has a length to hold against its header; for a pipe or the like the size
    // goes on as -1.
    return Patterns::ReadByHeader(
        file, headBytes, extent, file.Regular() ? file.Size() : -1, compressedExtent);
}

Codec::ReadResult ReadSaveFile(const QString &path, const ReadOptions &, Codec::MessageSink &sink)
{
    return Codec::ReadSaveFile(
        ReadByHeader(path, Codec::SaveFileHeaderSize, Codec::SaveFileExtent), sink);
}

// A name that tells nothing: a save file by its signature, else a pattern by its first lines.
Codec::ReadResult ReadByContent(
    const QString &path, const ReadOptions &options, Codec::MessageSink &sink)
{
    Files::InputFile file(path);
    // The bytes are needed twice, for the signature and then for the load, and a pipe cannot be
    // opened again.
    MdlGame::Rereadable again(file);
    std::string signature;
    {
        // The braces end this decompressor before the rewind, so nothing still reads through it
        // when the source goes back to its start. The count is the length of the signature
        // compared below and has to change with it.
        Patterns::Decompressed text(again);
        signature = MdlGame::ReadUpTo(text, 6);
    }
    again.Rewind();
    if (signature == "Kotrab") {
        // This row has pattern set, so the runner's argument check lets --size and --at through
        // for an unclaimed ending; only the content shows that they do not apply.
        if (options.size || options.at)
            throw Patterns::PatternError(
                QStringLiteral("sauvegarde : --size et --at ne valent que pour un motif."));
        return Codec::ReadSaveFile(
            Patterns::ReadByHeader(again, Codec::SaveFileHeaderSize, Codec::SaveFileExtent), sink);
    }
    MdlGame::Terrain = Patterns::Place(Patterns::ReadPatternFile(path, again), options);
    return Codec::ReadResult::Loaded;
}

Codec::ReadResult ReadPicture(const QString &path, const ReadOptions &, Codec::MessageSink &)
{
    Codec::ImportImage(Codec::DecodePicture(ReadByHeader(
        path, Codec::PictureHeadSize, Codec::PictureExtent, Codec::DecodableExtent)));
    return Codec::ReadResult::Loaded;
}

Codec::ReadResult ReadCellList(const QString &path, const ReadOptions &, Codec::MessageSink &)
{
    // A chunk at a time, from a file or a pipe alike.
    Files::InputFile file(path);
    Patterns::Decompressed text(file);
    Codec::ReadCellList(text);
    return Codec::ReadResult::Loaded;
}

void WriteSaveFile(
    const MdlGame::TerrainArray &terrain, const WriteOptions &options, MdlGame::ByteSink &out)
{
    Codec::WriteSaveFile(terrain, options.plain ? 1 : 2, out);
}

void WritePicture(
    const MdlGame::TerrainArray &terrain, const WriteOptions &, MdlGame::ByteSink &out)
{
    Codec::EncodeBmp(Codec::ExportImage(terrain), out);
}

void WriteCellList(
    const MdlGame::TerrainArray &terrain, const WriteOptions &, MdlGame::ByteSink &out)
{
    Codec::WriteCellList(terrain, out);
}

bool EndsWith(const QString &path, const QString &ending)
{
    // endsWith holds for an empty ending, so without the first test the content row would count as
    // a match for every name.
    return !ending.isEmpty() && path.endsWith(ending, Qt::CaseInsensitive);
}

bool Gzipped(const QString &path)
{
    return path.endsWith(QLatin1StringView(".gz"), Qt::CaseInsensitive);
}

QString WithoutGz(const QString &path)
{
    // Takes off one ending only: "a.rle.gz.gz" becomes "a.rle.gz", which InputFormat leaves to the
    // content row and OutputFormat answers with nullptr.
    return Gzipped(path) ? path.chopped(3) : path;
}

} // namespace

void ReadPattern(const QString &path, const ReadOptions &options)
{
    Files::InputFile file(path);
    MdlGame::Terrain = Patterns::Place(Patterns::ReadPatternFile(path, file), options);
}

// Built on the first call and kept until the program ends, since InputFormat and OutputFormat hand
// out references and pointers into it. Row order sets which match wins and the order of the help
// lines.
const QList<Format> &Formats()
{
    // The last row takes every input name that no other row claims, by its content.
    static const QList<Format> formats = QList<Format> {
        { "image BMP", "bmp", ".bmp", ReadPicture, WritePicture, false,
            "Une erreur est survenue lors du chargement de l'image. Image non chargée." },
        { "liste de cellules", "txt", ".txt", ReadCellList, WriteCellList, false,
            "Une erreur est survenue lors du chargement de la liste de cellules. Liste non "
            "chargée." },
        { "sauvegarde", "kox", ".kox", ReadSaveFile, WriteSaveFile, false, {} },
    } + PatternFormats()
        + QList<Format> { { "selon le contenu (sauvegarde ou motif)", "", "", ReadByContent,
            nullptr, true, {} } };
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
    // Relies on the table keeping a readable row with an empty inputEnding. "GUN.RLE.GZ" is
    // searched as "GUN.RLE" and stops at the .rle row; "gun" matches no ending and gets here.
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

void Encode(const QString &path, const MdlGame::TerrainArray &terrain, const WriteOptions &options,
    MdlGame::ByteSink &out)
{
    // No null test: the runner's Parse has already turned down an output name without a format.
    const Format &format = *OutputFormat(path);
    if (!Gzipped(path)) {
        format.write(terrain, options, out);
        return;
    }
    // The writer sees a ByteSink either way. Finish has to follow its last byte, and is not
    // reached when the writer throws.
    Patterns::GzipSink gzip(out);
    format.write(terrain, options, gzip);
    gzip.Finish();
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
    // names, inputs and outputs grow together, so index i means the same format in all three.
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
            inputs[i] << (format.inputEnding.isEmpty()
                    ? QStringLiteral("toute autre fin")
                    : QStringLiteral("fin en ") + format.inputEnding);
        if (format.write && !format.outputEnding.isEmpty())
            outputs[i] << QStringLiteral("fin en ") + format.outputEnding;
    }
    const auto either = [](const QStringList &list) {
        return list.isEmpty() ? QStringLiteral("-") : list.join(QStringLiteral(" ou "));
    };
    // The three texts go into one arg call, so a "%1" inside one of them would not be taken for a
    // place marker. The two Life rows come out as "fin en .lif ou fin en .life".
    for (qsizetype i = 0; i < names.size(); ++i)
        lines << QStringLiteral("  %1 : lue pour INPUT %2, écrite pour OUTPUT %3")
                     .arg(names[i], either(inputs[i]), either(outputs[i]));
    lines << QStringLiteral(
        "  Un fichier gzip est lu décompressé quel que soit son nom ; un nom de "
        "sortie finissant par .gz (gun.rle.gz) est écrit compressé.");
    return lines;
}

} // namespace Cli
