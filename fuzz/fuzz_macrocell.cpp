// The macrocell reader: no crash, no read outside the bytes, no unbounded work whatever the node
// tree shares; a pattern that reads, written again and read back, gives the same cells.

#include "FuzzSupport.h"
#include "PatternFormats.h"

#include <QByteArrayView>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Patterns::Pattern pattern;
    try {
        pattern = Patterns::ReadMacrocell(bytes, Fuzz::MaxCells);
    } catch (const Patterns::PatternError &) {
        return 0;
    }
    FUZZ_CHECK(pattern.box.width >= 0 && pattern.box.height >= 0);
    FUZZ_CHECK((pattern.box.width == 0) == pattern.cells.Empty());
    if (pattern.cells.Empty())
        return 0;
    const MdlGame::TerrainArray terrain = Patterns::Place(pattern);
    // The box is the live cells' own: every edge holds one.
    bool left = false, right = false, top = false, bottom = false;
    pattern.cells.ForEachRun([&](const Patterns::Run &run) {
        left = left || run.x == 0;
        right = right || run.x + run.length == pattern.box.width;
        top = top || run.y == 0;
        bottom = bottom || run.y == pattern.box.height - 1;
    });
    FUZZ_CHECK(left && right && top && bottom);
    const MdlGame::TerrainArray back
        = Patterns::Place(Patterns::ReadMacrocell(Patterns::WriteMacrocell(terrain)));
    FUZZ_CHECK(Fuzz::SameLiveCells(back, terrain));
    return 0;
}
