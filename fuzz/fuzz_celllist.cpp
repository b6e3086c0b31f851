// The live-cell list reader: no crash, bounded time; a list that loads, written again and read
// back, gives the same cells.

#include "CellList.h"
#include "FuzzSupport.h"
#include "MdlGame.h"
#include "RunTimeError.h"

#include <QBuffer>
#include <QByteArray>
#include <QRegularExpression>

#include <cmath>

namespace {

// The first two numbers, roughly as the reader sees them: enough to keep the terrain small.
bool LooksTooLarge(const QByteArray &text)
{
    static const QRegularExpression number(
        QStringLiteral("[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?"));
    auto it = number.globalMatch(QString::fromLatin1(text.left(4096)));
    double product = 1;
    for (int i = 0; i < 2 && it.hasNext(); ++i)
        product *= std::fabs(it.next().captured(0).toDouble());
    return product > double(Fuzz::MaxCells);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    if (LooksTooLarge(text))
        return -1;
    Fuzz::ResetTerrain();
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    try {
        Codec::ReadCellList(in);
    } catch (const MdlGame::RunTimeError &) {
        return 0;
    }
    FUZZ_CHECK(MdlGame::Terrain.DimX() >= 1 && MdlGame::Terrain.DimX() <= 32767);
    FUZZ_CHECK(MdlGame::Terrain.DimY() >= 1 && MdlGame::Terrain.DimY() <= 32767);

    const MdlGame::TerrainArray loaded = Fuzz::CopyOfCells(MdlGame::Terrain);
    QByteArray again = Codec::WriteCellList(loaded);
    QBuffer back(&again);
    back.open(QIODevice::ReadOnly);
    Codec::ReadCellList(back);
    FUZZ_CHECK(Fuzz::SameLiveCells(MdlGame::Terrain, loaded));
    return 0;
}
