// The save-file reader, both bodies: no crash and no read outside the bytes; a refused file
// leaves the terrain as it was; an accepted one has the stored dimensions and, written again in
// either version, reads back to the same cells without a damaged-row message.

#include "FuzzSupport.h"
#include "MdlGame.h"
#include "RunTimeError.h"
#include "SaveCodec.h"

#include <QByteArray>

namespace {

struct CountingSink : Codec::MessageSink
{
    int damagedRows = 0;
    int refusals = 0;
    void Show(const Codec::ReaderMessage &message) override
    {
        if (message.number == 4)
            ++damagedRows;
        else
            ++refusals;
    }
};

int StoredDimension(const std::uint8_t *data, std::size_t at)
{
    return data[at] * 256 + data[at + 1];
}

} // namespace

// No filter on the stated size: the reader checks the length a header needs before it builds
// the terrain, so the input's own length bounds it (up to sixteen cells a byte).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Fuzz::ResetTerrain();
    const MdlGame::TerrainArray before = Fuzz::CopyOfCells(MdlGame::Terrain);

    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    CountingSink sink;
    Codec::ReadResult result;
    try {
        result = Codec::ReadSaveFile(bytes, sink);
    } catch (const MdlGame::RunTimeError &) {
        return 0;
    }
    if (result == Codec::ReadResult::Refused) {
        FUZZ_CHECK(sink.refusals == 1);
        FUZZ_CHECK(Fuzz::SameLiveCells(MdlGame::Terrain, before));
        return 0;
    }
    FUZZ_CHECK(sink.refusals == 0);
    FUZZ_CHECK(size >= 12);
    FUZZ_CHECK(MdlGame::Terrain.DimX() == StoredDimension(data, 8));
    FUZZ_CHECK(MdlGame::Terrain.DimY() == StoredDimension(data, 10));

    const MdlGame::TerrainArray loaded = Fuzz::CopyOfCells(MdlGame::Terrain);
    for (int version : { 1, 2 }) {
        const QByteArray again = Codec::WriteSaveFile(loaded, version);
        CountingSink clean;
        FUZZ_CHECK(Codec::ReadSaveFile(again, clean) == Codec::ReadResult::Loaded);
        FUZZ_CHECK(clean.damagedRows == 0 && clean.refusals == 0);
        FUZZ_CHECK(Fuzz::SameLiveCells(MdlGame::Terrain, loaded));
    }
    return 0;
}
