#include "Collect.h"
#include "PatternFormats.h"
#include "RowScan.h"
#include "TextLines.h"

namespace Patterns {

namespace {

[[noreturn]] void Fail(const QString &message)
{
    throw PatternError(QStringLiteral("Texte simple (.cells) : ") + message);
}

QString TooLarge(const char *what)
{
    return QStringLiteral("le motif a plus de %1 %2.")
        .arg(MaxDimension)
        .arg(QLatin1StringView(what));
}

} // namespace

Pattern ReadPlaintext(MdlGame::ByteSource &source)
{
    Pattern pattern;
    Detail::TextLines lines(source);
    QByteArrayView line;
    QByteArray held; // a cut line's start, while the rest is looked at
    int row = 0;
    // Blank lines count as dead rows only when a row of cells follows them.
    int height = 0;
    while (lines.Next(line)) {
        if (line.startsWith('!'))
            continue;
        while (line.endsWith(' ') || line.endsWith('\t'))
            line.chop(1);
        // Past its first MaxHeld bytes, a row may only have trailing blanks; anything else makes
        // it wider than any terrain.
        bool wider = false;
        if (lines.Cut() && line.size() <= MaxDimension) {
            held = line.toByteArray();
            wider = !lines.RestIsBlank();
            line = held;
        }
        if (row == MaxDimension && (!line.isEmpty() || wider))
            Fail(TooLarge("lignes"));
        if (line.size() > MaxDimension || wider)
            Fail(TooLarge("colonnes"));
        for (qsizetype x = 0; x < line.size(); ++x) {
            if (line[x] == '.')
                continue;
            if (line[x] != 'O')
                Fail(QStringLiteral("caractère « %1 » inattendu à la ligne %2, colonne %3 : "
                                    "seuls « . » (morte) et « O » (vivante) sont permis.")
                         .arg(QString::fromUtf8(line.sliced(x, 1)))
                         .arg(lines.Number())
                         .arg(x + 1));
            pattern.cells.Add(x, row, 1);
        }
        pattern.box.width = std::max(pattern.box.width, int(line.size()));
        if (row < MaxDimension)
            ++row;
        if (!line.isEmpty())
            height = row;
    }
    pattern.box.height = height;
    return pattern;
}

Pattern ReadPlaintext(QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return ReadPlaintext(source);
}

void WritePlaintext(const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out)
{
    const int dimX = terrain.DimX(), dimY = terrain.DimY();
    Codec::Put(
        out, QStringLiteral("!Jeu de la vie, terrain de %1 x %2\n").arg(dimX).arg(dimY).toUtf8());
    Detail::ForEachRow(terrain, [&](int, const std::uint8_t *row) {
        // A row at a time: each cell's byte, 0 or 1, picks its character.
        char *line = out.Room(std::size_t(dimX) + 1);
        for (int x = 0; x < dimX; ++x)
            line[x] = row[x] ? 'O' : '.';
        line[dimX] = '\n';
        out.Advance(std::size_t(dimX) + 1);
    });
}

QByteArray WritePlaintext(const MdlGame::TerrainArray &terrain)
{
    return Codec::Collect([&](MdlGame::ByteSink &sink) { WritePlaintext(terrain, sink); });
}

} // namespace Patterns
