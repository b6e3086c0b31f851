// The community pattern readers (RLE, plaintext, Life 1.06), the first byte choosing one: no
// crash, no read outside the bytes; the same outcome whether the bytes come whole or in small
// chunks; a pattern that reads and places, written again in its format and read back, gives
// the same cells.

#include "FuzzSupport.h"
#include "PatternFormats.h"
#include "SamePattern.h"

#include <QByteArrayView>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

MdlGame::TerrainArray ReadBack(Patterns::Format format, const MdlGame::TerrainArray &terrain)
{
    const Patterns::Pattern again = Patterns::Read(format, Patterns::Write(format, terrain));
    Patterns::Placement placement;
    placement.size = Patterns::Size { terrain.DimX(), terrain.DimY() };
    if (format == Patterns::Format::Life106) {
        // Life 1.06 keeps cells, not the terrain: put the cells' box back where it was.
        int minX = INT_MAX, minY = INT_MAX;
        for (int x = 0; x < terrain.DimX(); ++x)
            for (int y = 0; y < terrain.DimY(); ++y)
                if (terrain.Get(x, y)) {
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                }
        if (minX == INT_MAX)
            return MdlGame::TerrainArray(terrain.DimX(), terrain.DimY());
        placement.at = Patterns::Point { minX, minY };
    }
    return Patterns::Place(again, placement);
}

// The form the cells take (runs or tiles) is part of the outcome too.
bool SamePattern(const Patterns::Pattern &a, const Patterns::Pattern &b)
{
    return a.cells.Dense() == b.cells.Dense() && Fuzz::SamePattern(a, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Patterns::Format formats[]
        = { Patterns::Format::Rle, Patterns::Format::Plaintext, Patterns::Format::Life106 };
    const Patterns::Format format = formats[data[0] % 3];
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    Patterns::Pattern pattern;
    QString refusal;
    try {
        pattern = Patterns::Read(format, bytes);
    } catch (const Patterns::PatternError &error) {
        refusal = error.Message();
    }
    // The same bytes in small chunks: line ends split anywhere, the same outcome.
    MdlGame::ViewSource chunks(std::string_view(bytes.data(), std::size_t(bytes.size())),
        1 + data[0] / 3 % 7);
    try {
        const Patterns::Pattern again = Patterns::Read(format, chunks);
        FUZZ_CHECK(refusal.isEmpty() && SamePattern(again, pattern));
    } catch (const Patterns::PatternError &error) {
        FUZZ_CHECK(error.Message() == refusal);
    }
    if (!refusal.isEmpty())
        return 0;
    FUZZ_CHECK(pattern.box.width >= 0 && pattern.box.height >= 0);
    Patterns::Size terrainSize = pattern.plane.value_or(pattern.box);
    // A 0 in ":Pw,h" leaves that direction unbounded: the runner's terrain takes the box there.
    if (terrainSize.width == 0)
        terrainSize.width = pattern.box.width;
    if (terrainSize.height == 0)
        terrainSize.height = pattern.box.height;
    if (static_cast<long long>(terrainSize.width) * terrainSize.height > Fuzz::MaxCells)
        return -1;
    MdlGame::TerrainArray terrain;
    try {
        terrain = Patterns::Place(pattern);
    } catch (const Patterns::PatternError &) {
        return 0;
    }
    FUZZ_CHECK(terrain.DimX() == terrainSize.width && terrain.DimY() == terrainSize.height);
    FUZZ_CHECK(Fuzz::SameLiveCells(ReadBack(format, terrain), terrain));
    return 0;
}
