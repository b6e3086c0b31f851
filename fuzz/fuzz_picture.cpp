// The picture decoding and import: no crash on any bytes; a picture that is accepted gives a
// terrain of its size, and that terrain exported and imported again gives the same cells.

#include "FuzzSupport.h"
#include "MdlGame.h"
#include "Picture.h"
#include "RunTimeError.h"

#include <QByteArray>
#include <QImage>

#include <cstdlib>
#include <cstring>

namespace {

std::int64_t LittleEndian32(const std::uint8_t *at)
{
    std::int32_t value;
    std::memcpy(&value, at, 4); // x86-64 and the other targets we build for are little-endian
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size >= 26
        && std::llabs(LittleEndian32(data + 18) * LittleEndian32(data + 22)) > Fuzz::MaxCells)
        return -1;
    Fuzz::ResetTerrain();
    QImage image;
    try {
        image = Codec::DecodePicture(
            QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
        FUZZ_CHECK(!image.isNull());
        Codec::ImportImage(image);
    } catch (const MdlGame::RunTimeError &) {
        return 0;
    }
    FUZZ_CHECK(MdlGame::Terrain.DimX() == image.width());
    FUZZ_CHECK(MdlGame::Terrain.DimY() == image.height());

    const MdlGame::TerrainArray loaded = Fuzz::CopyOfCells(MdlGame::Terrain);
    const QByteArray again = Codec::EncodeBmp(Codec::ExportImage(loaded));
    Codec::ImportImage(Codec::DecodePicture(again));
    FUZZ_CHECK(Fuzz::SameLiveCells(MdlGame::Terrain, loaded));
    return 0;
}
