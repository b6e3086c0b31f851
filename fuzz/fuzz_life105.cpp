// The Life 1.05 reader: no crash, no read outside the bytes; a pattern that reads gives the
// same cells once written as Life 1.06 and read back.

#include "FuzzSupport.h"
#include "PatternFormats.h"

#include <QByteArrayView>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Patterns::Pattern pattern;
    try {
        pattern = Patterns::ReadLife105(bytes);
    } catch (const Patterns::PatternError &) {
        return 0;
    }
    if (pattern.cells.Empty())
        return 0;
    if (static_cast<long long>(pattern.box.width) * pattern.box.height > Fuzz::MaxCells)
        return -1;
    MdlGame::TerrainArray terrain;
    try {
        terrain = Patterns::Place(pattern);
    } catch (const Patterns::PatternError &) {
        return 0; // no memory for so large a terrain
    }
    const MdlGame::TerrainArray back
        = Patterns::Place(Patterns::ReadLife106(Patterns::WriteLife106(terrain)));
    FUZZ_CHECK(Fuzz::SameLiveCells(back, terrain));
    return 0;
}
