/*
 * Turns pattern files into terrains and terrains into files, leaving each format's grammar to the
 * readers and writers it dispatches to. ReadPatternFile wraps the bytes in a decompressing source
 * and, if asked, a stoppable one, settles the format from the name or the content, and hands the
 * text to Read. The resulting Pattern can go to Place, which fixes the terrain's size and the
 * box's corner and checks the live cells before it allocates and fills. Overloads taking bytes
 * wrap them in a source and follow the same path.
 */
#include "Pattern.h"
#include "Collect.h"
#include "Gzip.h"
#include "PatternFormats.h"
#include "TextLines.h"

#include <algorithm>
#include <new>

namespace Patterns {

namespace {

bool InRange(std::int64_t value)
{
    return value >= 1 && value <= MaxDimension;
}

// Rounds towards minus infinity, where C++ division rounds towards zero: a margin of -3 gives -4 /
// 2 = -2, not -1. The margin is negative when the box is larger than the terrain.
std::int64_t HalfRoundedDown(std::int64_t margin)
{
    return margin >= 0 ? margin / 2 : (margin - 1) / 2;
}

// A plane of 0 x 20 over a box of 7 x 5 yields 7 x 20. A requested size gets no such filling-in,
// so a 0 there reaches the range check and is refused.
Size TerrainSize(const Pattern &pattern, const Placement &placement)
{
    Size size = placement.size ? *placement.size : pattern.plane ? *pattern.plane : pattern.box;
    if (!placement.size && pattern.plane) {
        if (size.width == 0)
            size.width = pattern.box.width;
        if (size.height == 0)
            size.height = pattern.box.height;
    }
    // The range check would refuse a zero too, but with a message about limits; this one tells the
    // user that giving a size is the cure.
    if (!placement.size && (size.width == 0 || size.height == 0))
        throw PatternError(QStringLiteral("Le motif est vide et ne donne aucune dimension : "
                                          "indiquez la taille du terrain."));
    if (!InRange(size.width) || !InRange(size.height))
        throw PatternError(QStringLiteral("Taille de terrain %1 x %2 hors limites : chaque "
                                          "dimension doit aller de 1 à %3.")
                               .arg(size.width)
                               .arg(size.height)
                               .arg(MaxDimension));
    return size;
}

} // namespace

MdlGame::TerrainArray Place(const Pattern &pattern, const Placement &placement)
{
    const Size size = TerrainSize(pattern, placement);
    // Centring rounds towards the top-left, so a pattern one cell narrower than the terrain
    // touches its left edge.
    const std::int64_t left
        = placement.at ? placement.at->x : HalfRoundedDown(size.width - pattern.box.width);
    const std::int64_t top
        = placement.at ? placement.at->y : HalfRoundedDown(size.height - pattern.box.height);
    // Live cells are tested, not the box, so blank margins of the pattern may hang over the edge.
    // This must precede AddTo, which needs a terrain that holds every cell.
    if (const std::optional<Run> run
        = pattern.cells.FirstOutside(left, top, size.width, size.height)) {
        const std::int64_t x = run->x, y = run->y;
        // Names a cell that really is outside. If the run starts left of the terrain or its row is
        // off it, the first cell will do; otherwise the run crosses or lies past the right edge.
        // From x = 8 with length 5 in a width of 10, column 10 is reported.
        const std::int64_t outX
            = x < 0 || y < 0 || y >= size.height ? x : std::max<std::int64_t>(x, size.width);
        throw PatternError(QStringLiteral("La cellule vivante (%1, %2) du motif tombe hors "
                                          "du terrain de %3 x %4 (coin haut-gauche du motif "
                                          "en %5, %6).")
                               .arg(outX)
                               .arg(y)
                               .arg(size.width)
                               .arg(size.height)
                               .arg(left)
                               .arg(top));
    }
    MdlGame::TerrainArray terrain;
    // A size within the limits can still exceed the memory available, so that failure also reaches
    // the caller as a PatternError.
    try {
        terrain = MdlGame::TerrainArray(size.width, size.height);
    } catch (const std::bad_alloc &) {
        throw PatternError(QStringLiteral("Mémoire insuffisante pour un terrain de %1 x %2.")
                               .arg(size.width)
                               .arg(size.height));
    }
    pattern.cells.AddTo(terrain, left, top);
    return terrain;
}

namespace {

QString WithoutGz(const QString &fileName)
{
    return fileName.endsWith(QLatin1StringView(".gz"), Qt::CaseInsensitive) ? fileName.chopped(3)
                                                                           : fileName;
}

// Accepts "x = 3", "X=3" and blanks before the sign. Slicing is in range because startsWith has
// just found a character.
bool IsRleHeader(QByteArrayView line)
{
    if (!line.startsWith('x') && !line.startsWith('X'))
        return false;
    line = line.sliced(1).trimmed();
    return line.startsWith('=');
}

bool IsPlaintextRow(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == '.' || c == 'O'; });
}

// Whether a cut line that began as a plaintext row stays one: more cells, then blanks only.
bool RestIsPlaintextRow(Detail::TextLines &lines, bool blanksBegun)
{
    // blanksBegun arrives true when the part already seen ended in blanks, so "O.O " continued by
    // another "O" is no row.
    bool row = true;
    QByteArrayView piece;
    while (lines.NextPiece(piece))
        for (const char c : piece) {
            if (c == ' ' || (c >= '\t' && c <= '\r'))
                blanksBegun = true;
            else
                row = row && !blanksBegun && (c == '.' || c == 'O');
        }
    return row;
}

} // namespace

std::optional<Format> FormatForFileName(const QString &fileName)
{
    const QString name = WithoutGz(fileName);
    const auto endsWith = [&](const char *ending) {
        return name.endsWith(QLatin1StringView(ending), Qt::CaseInsensitive);
    };
    if (endsWith(".rle"))
        return Format::Rle;
    if (endsWith(".cells"))
        return Format::Plaintext;
    // Provisional for both endings: ReadPatternFile still looks at the content, which may turn
    // this into Life105.
    if (endsWith(".lif") || endsWith(".life"))
        return Format::Life106;
    if (endsWith(".mc"))
        return Format::Macrocell;
    return std::nullopt;
}

// Consumes the source as it reads, so a caller that parses the same source afterwards must be able
// to go back to its start.
std::optional<Format> FormatForContent(MdlGame::ByteSource &source)
{
    // The first line that is not blank tells most formats; an RLE header comes after any "#"
    // lines.
    Detail::TextLines lines(source);
    QByteArrayView line;
    bool first = true;
    while (lines.Next(line)) {
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (first) {
            first = false;
            if (trimmed.startsWith("#Life 1.05"))
                return Format::Life105;
            if (trimmed.startsWith("#Life 1.06"))
                return Format::Life106;
            if (trimmed.startsWith("[M2]"))
                return Format::Macrocell;
            if (trimmed.startsWith('!'))
                return Format::Plaintext;
            if (IsPlaintextRow(trimmed)) {
                // Trimming hides whether the line ended in blanks, so the two ends are compared:
                // "..O " is 4 long, its trimmed view 3, hence true. This matters only for a line
                // that was cut.
                const bool blanksBegun
                    = trimmed.data() + trimmed.size() < line.data() + line.size();
                if (!lines.Cut() || RestIsPlaintextRow(lines, blanksBegun))
                    return Format::Plaintext;
                return std::nullopt; // a row of cells is no RLE header either
            }
        }
        // A first line such as "#N Name" matches no signature and lands here as well; the first
        // non-blank line without a '#' then decides.
        if (trimmed.startsWith('#'))
            continue;
        return IsRleHeader(trimmed) ? std::optional(Format::Rle) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<Format> FormatForContent(QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return FormatForContent(source);
}

Pattern Read(Format format, MdlGame::ByteSource &source)
{
    switch (format) {
    case Format::Rle:
        return ReadRle(source);
    case Format::Plaintext:
        return ReadPlaintext(source);
    case Format::Life105:
        return ReadLife105(source);
    case Format::Macrocell:
        return ReadMacrocell(source);
    // Leaves the switch for the return below it, so a value that matches no case is read the same
    // way.
    case Format::Life106:
        break;
    }
    return ReadLife106(source);
}

Pattern Read(Format format, QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return Read(format, source);
}

void Write(Format format, const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out)
{
    switch (format) {
    case Format::Rle:
        return WriteRle(terrain, out);
    case Format::Plaintext:
        return WritePlaintext(terrain, out);
    case Format::Macrocell:
        return WriteMacrocell(terrain, out);
    case Format::Life106:
    // Life105 can be read but has no writer of its own here: both Life formats are written as
    // 1.06.
    case Format::Life105:
        break;
    }
    WriteLife106(terrain, out);
}

QByteArray Write(Format format, const MdlGame::TerrainArray &terrain)
{
    return Codec::Collect([&](MdlGame::ByteSink &sink) { Write(format, terrain, sink); });
}

QString UnknownFormatMessage()
{
    return QStringLiteral("format de fichier non reconnu");
}

Pattern ReadPatternFile(const QString &fileName, MdlGame::ByteSource &file, const std::atomic<bool> *stop)
{
    // The sources declared below read from one another, down to this one. Locals are destroyed in
    // reverse order, so each goes before the one it reads from.
    Decompressed decompressed(file);
    std::optional<MdlGame::StoppableSource> stoppable;
    if (stop)
        stoppable.emplace(decompressed, *stop);
    MdlGame::ByteSource &text = stoppable ? static_cast<MdlGame::ByteSource &>(*stoppable)
                                          : decompressed;
    std::optional<Format> format = FormatForFileName(fileName);
    // Read twice only when the content must tell the format: a pipe's first reading is kept
    // until it is read again, and no longer.
    std::optional<MdlGame::Rereadable> again;
    // .lif serves both Life 1.05 and 1.06; only the header line tells which.
    if (!format || format == Format::Life106) {
        again.emplace(text);
        const std::optional<Format> byContent = FormatForContent(*again);
        // Must come before Read: detection has consumed the start of the text, and the parser
        // needs it from the first byte.
        again->Rewind();
        // A Life ending yields only to a Life 1.05 header; whatever else the content suggests, the
        // 1.06 reader gets to judge it. Without a telling name the content's answer is taken as it
        // is, nullopt included.
        if (!format || byContent == Format::Life105)
            format = byContent;
    }
    if (!format)
        throw PatternError(UnknownFormatMessage()
            + QStringLiteral(" : ni la fin du nom ni le contenu ne désignent un format de motif "
                             "lu (RLE, .cells, Life 1.05 ou 1.06, macrocell)."));
    Pattern pattern = Read(*format, again ? static_cast<MdlGame::ByteSource &>(*again) : text);
    if (decompressed.Compressed()) {
        // The rest too, through the stop: damage after the pattern's end refuses the file as it
        // would if the whole were expanded first.
        std::vector<char> chunk(static_cast<std::size_t>(Detail::TextLines::Chunk));
        while (text.Read(chunk.data(), Detail::TextLines::Chunk) > 0) { }
    }
    return pattern;
}

Pattern ReadPatternFile(const QString &fileName, QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return ReadPatternFile(fileName, source);
}

} // namespace Patterns
