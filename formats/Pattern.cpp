#include "Pattern.h"
#include "PatternFormats.h"

#include <algorithm>
#include <new>

namespace Patterns {

namespace {

bool InRange(std::int64_t value)
{
    return value >= 1 && value <= MaxDimension;
}

std::int64_t HalfRoundedDown(std::int64_t margin)
{
    return margin >= 0 ? margin / 2 : (margin - 1) / 2;
}

Size TerrainSize(const Pattern &pattern, const Placement &placement)
{
    Size size = placement.size ? *placement.size : pattern.plane ? *pattern.plane : pattern.box;
    if (!placement.size && !pattern.plane && (size.width == 0 || size.height == 0))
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
    for (const Run &run : pattern.runs) {
        const std::int64_t x = left + run.x, y = top + run.y;
        const std::int64_t lastX = x + run.length - 1;
        if (x < 0 || y < 0 || lastX >= size.width || y >= size.height) {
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
    }
    MdlGame::TerrainArray terrain;
    try {
        terrain = MdlGame::TerrainArray(size.width, size.height);
    } catch (const std::bad_alloc &) {
        throw PatternError(QStringLiteral("Mémoire insuffisante pour un terrain de %1 x %2.")
                               .arg(size.width)
                               .arg(size.height));
    }
    for (const Run &run : pattern.runs)
        for (int i = 0; i < run.length; ++i)
            terrain(int(left) + run.x + i, int(top) + run.y).Current = MdlGame::True;
    return terrain;
}

std::optional<Format> FormatForFileName(const QString &fileName)
{
    const auto endsWith = [&](const char *ending) {
        return fileName.endsWith(QLatin1StringView(ending), Qt::CaseInsensitive);
    };
    if (endsWith(".rle"))
        return Format::Rle;
    if (endsWith(".cells"))
        return Format::Plaintext;
    if (endsWith(".lif") || endsWith(".life"))
        return Format::Life106;
    return std::nullopt;
}

Pattern Read(Format format, QByteArrayView bytes)
{
    switch (format) {
    case Format::Rle:
        return ReadRle(bytes);
    case Format::Plaintext:
        return ReadPlaintext(bytes);
    case Format::Life106:
        break;
    }
    return ReadLife106(bytes);
}

QByteArray Write(Format format, const MdlGame::TerrainArray &terrain)
{
    switch (format) {
    case Format::Rle:
        return WriteRle(terrain);
    case Format::Plaintext:
        return WritePlaintext(terrain);
    case Format::Life106:
        break;
    }
    return WriteLife106(terrain);
}

} // namespace Patterns
