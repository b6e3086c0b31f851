// The picture decoding and import: no crash on any bytes, and nothing for Qt to warn about (a
// picture Qt would complain of, a palette longer than its depth say, is refused before Qt sees
// it); a picture that is accepted gives a terrain of its size, and that terrain exported and
// imported again gives the same cells.

#include "FuzzSupport.h"
#include "MdlGame.h"
#include "Picture.h"
#include "RunTimeError.h"

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

std::uint32_t LittleEndian(const std::uint8_t *data, std::size_t size, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | (at + std::size_t(i) < size ? data[at + std::size_t(i)] : 0);
    return value;
}

// Every other layout must carry its whole pixel array, which the input's length bounds, so
// only run-length data can describe a picture far larger than the input: those are kept to a
// size the fuzzer can go through quickly. Hostile headers still reach the decoder.
bool HugeRunLength(const std::uint8_t *data, std::size_t size)
{
    const std::uint32_t infoSize = LittleEndian(data, size, 14, 4);
    if (infoSize < 40)
        return false; // the 12-byte core header has no compression field
    const std::uint32_t compression = LittleEndian(data, size, 30, 4);
    if (compression != 1 && compression != 2)
        return false;
    const std::int64_t width = std::int32_t(LittleEndian(data, size, 18, 4));
    const std::int64_t height = std::int32_t(LittleEndian(data, size, 22, 4));
    return std::llabs(width) > Fuzz::MaxCells || std::llabs(height) > Fuzz::MaxCells
        || std::llabs(width * height) > Fuzz::MaxCells;
}

// Qt's warnings, counted on their way to the programs' handler.
int qtWarnings = 0;
QtMessageHandler programHandler = nullptr;

void CountWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++qtWarnings;
    if (programHandler)
        programHandler(type, context, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool counting = (programHandler = qInstallMessageHandler(CountWarnings), true);
    (void)counting;
    if (HugeRunLength(data, size))
        return -1;
    Fuzz::ResetTerrain();
    const int warningsBefore = qtWarnings;
    struct NoWarning
    {
        const int &before;
        ~NoWarning() { FUZZ_CHECK(qtWarnings == before); }
    } noWarning { warningsBefore };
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
