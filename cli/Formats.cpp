/*
 * Maps file names to readers and writers through one table of rows. Reading ignores a trailing
 * .gz, takes the first row whose input ending matches, and otherwise falls to the row that looks
 * at the content; writing looks up the output ending the same way but has no fallback. Compression
 * on output is a sink wrapped around the row's writer, so the writers know nothing of it.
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

bool IsGzip(QByteArrayView head)
{
    // Length first, as the head may be empty. The casts matter where char is signed: there 0x8B
    // would read as -117 and never match.
    return head.size() >= 2 && std::uint8_t(head[0]) == 0x1F && std::uint8_t(head[1]) == 0x8B;
}

// Only as much of the file as its header says it holds: a huge or sparse file whose header
// asks for little costs little, and one shorter than its header asks is refused unread.
Files::ExtentOf ByHeader(Codec::ByteRange (*extent)(QByteArrayView head))
{
    return [extent](QByteArrayView head) -> std::optional<Files::Extent> {
        if (IsGzip(head))
            return std::nullopt; // its length says nothing until it is expanded
        const Codec::ByteRange range = extent(head);
        return Files::Extent { range.minimum, range.maximum };
    };
}

Codec::ReadResult ReadSaveFile(const QString &path, const ReadOptions &, Codec::MessageSink &sink)
{
    const QByteArray bytes
        = Files::ReadInput(path, Codec::SaveFileHeaderSize, ByHeader(Codec::SaveFileExtent));
    // Read where they are unless compressed: a copy would hold the file twice.
    if (Patterns::IsGzip(bytes))
        return Codec::ReadSaveFile(Patterns::Gunzip(bytes), sink);
    return Codec::ReadSaveFile(bytes, sink);
}

// A name that tells nothing: a save file by its signature, else a pattern by its first lines.
Codec::ReadResult ReadByContent(
    const QString &path, const ReadOptions &options, Codec::MessageSink &sink)
{
    Files::InputFile file(path);
    MdlGame::Rereadable again(file);
    std::string signature;
    {
        // In its own scope so that this decompressor is gone before the source is rewound under
        // it.
        Patterns::Decompressed text(again);
        signature = MdlGame::ReadUpTo(text, 6);
    }
    // The check used up the start of the input, and either branch below needs it from the first
    // byte.
    again.Rewind();
    if (signature == "Kotrab") {
        if (options.size || options.at)
            throw Patterns::PatternError(
                QStringLiteral("sauvegarde : --size et --at ne valent que pour un motif."));
        Patterns::Decompressed text(again);
        return Codec::ReadSaveFile(Files::ReadRest(text), sink);
    }
    // The right side is complete before the assignment, so a pattern that fails to parse or to be
    // placed is never assigned to the terrain.
    MdlGame::Terrain = Patterns::Place(Patterns::ReadPatternFile(path, again), options);
    return Codec::ReadResult::Loaded;
}

Codec::ReadResult ReadPicture(const QString &path, const ReadOptions &, Codec::MessageSink &)
{
    Codec::ImportImage(Codec::DecodePicture(
        Files::ReadInput(path, Codec::PictureHeadSize, ByHeader(Codec::PictureExtent))));
    return Codec::ReadResult::Loaded;
}

// A source as the device the cell-list reader takes; a failed read is the device's error.
class SourceDevice final : public QIODevice
{
public:
    explicit SourceDevice(MdlGame::ByteSource &source)
        : source_(source)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        // The caller here is QIODevice, which expects -1 for an error and not an exception.
        try {
            return source_.Read(data, std::ptrdiff_t(size));
        } catch (...) {
            return -1;
        }
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    MdlGame::ByteSource &source_;
};

Codec::ReadResult ReadCellList(const QString &path, const ReadOptions &, Codec::MessageSink &)
{
    // A chunk at a time, from a file or a pipe alike.
    Files::InputFile file(path);
    SourceDevice device(file);
    Codec::ReadCellList(device);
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
    // Every string ends with the empty one, so without the first test a row with no ending would
    // claim every name.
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

void ReadPattern(const QString &path, const ReadOptions &options)
{
    Files::InputFile file(path);
    MdlGame::Terrain = Patterns::Place(Patterns::ReadPatternFile(path, file), options);
}

// Built once at the first call and kept, so the references and pointers handed out below stay
// valid. Order counts: the lookups return the first row that matches.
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

// For terrain.KOX.gz the .gz goes first, and terrain.KOX then matches the kox row, case ignored.
const Format &InputFormat(const QString &path)
{
    const Format *fallback = nullptr;
    const QString name = WithoutGz(path);
    for (const Format &format : Formats()) {
        if (!format.read)
            continue;
        if (EndsWith(name, format.inputEnding))
            return format;
        // Remembered and not returned, so that a row with a real ending can still win. The content
        // row of Formats sets it, which makes the dereference below valid.
        if (format.inputEnding.isEmpty())
            fallback = &format;
    }
    return *fallback;
}

// Null means that no format writes this name, so test the result before use. The content row has
// no writer and is never chosen.
const Format *OutputFormat(const QString &path)
{
    const QString name = WithoutGz(path);
    for (const Format &format : Formats()) {
        if (format.write && EndsWith(name, format.outputEnding))
            return &format;
    }
    return nullptr;
}

// The name must have an output format, since the lookup result is used without a test;
// OutputFormat tells beforehand.
void Encode(const QString &path, const MdlGame::TerrainArray &terrain, const WriteOptions &options,
    MdlGame::ByteSink &out)
{
    const Format &format = *OutputFormat(path);
    if (!Gzipped(path)) {
        format.write(terrain, options, out);
        return;
    }
    Patterns::GzipSink gzip(out);
    format.write(terrain, options, gzip);
    // A gzip stream closes with the checksum and length of all its data, so this follows the last
    // write.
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

// Groups the rows by name: names, inputs and outputs grow together, and one index i stands for the
// same format in all three.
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
            inputs[i] << (format.inputEnding.isEmpty()
                    ? QStringLiteral("toute autre fin")
                    : QStringLiteral("fin en ") + format.inputEnding);
        if (format.write && !format.outputEnding.isEmpty())
            outputs[i] << QStringLiteral("fin en ") + format.outputEnding;
    }
    const auto either = [](const QStringList &list) {
        return list.isEmpty() ? QStringLiteral("-") : list.join(QStringLiteral(" ou "));
    };
    // All three texts go in with one arg call, so a percent sign inside one of them is not taken
    // for a place to fill.
    for (qsizetype i = 0; i < names.size(); ++i)
        lines << QStringLiteral("  %1 : lue pour INPUT %2, écrite pour OUTPUT %3")
                     .arg(names[i], either(inputs[i]), either(outputs[i]));
    lines << QStringLiteral(
        "  Un fichier gzip est lu décompressé quel que soit son nom ; un nom de "
        "sortie finissant par .gz (gun.rle.gz) est écrit compressé.");
    return lines;
}

} // namespace Cli
