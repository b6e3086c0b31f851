// Saving and loading a 16384 x 16384 soup in both save-file versions and as a BMP picture, from
// and to memory.

#include "BenchSupport.h"
#include "MdlGame.h"
#include "Picture.h"
#include "SaveCodec.h"

#include <stdexcept>

using namespace MdlGame;

namespace {

class CountingSink : public Codec::MessageSink
{
public:
    void Show(const Codec::ReaderMessage &) override { ++messages; }
    int messages = 0;
};

TerrainArray Soup()
{
    TerrainArray terrain(16384, 16384);
    Bench::FillSoup(terrain);
    return terrain;
}

void Save(benchmark::State &state, int version)
{
    const TerrainArray terrain = Soup();
    for (auto _ : state)
        benchmark::DoNotOptimize(Codec::WriteSaveFile(terrain, version));
}

void Load(benchmark::State &state, int version)
{
    const QByteArray bytes = Codec::WriteSaveFile(Soup(), version);
    state.counters["MiB"] = double(bytes.size()) / (1 << 20);
    for (auto _ : state) {
        CountingSink sink;
        if (Codec::ReadSaveFile(bytes, sink) != Codec::ReadResult::Loaded || sink.messages)
            state.SkipWithError("the save file did not load cleanly");
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (int version : { 1, 2 }) {
        const std::string v = " version " + std::to_string(version) + " 16384x16384";
        Bench::Add({ .name = "save" + v, .maxMs = 500 },
            [version](benchmark::State &s) { Save(s, version); })->Iterations(3);
        Bench::Add({ .name = "load" + v, .maxMs = 500 },
            [version](benchmark::State &s) { Load(s, version); })->Iterations(3);
    }
    Bench::Add({ .name = "save BMP 16384x16384", .maxMs = 500 }, [](benchmark::State &state) {
        const TerrainArray terrain = Soup();
        for (auto _ : state)
            benchmark::DoNotOptimize(Codec::EncodeBmp(Codec::ExportImage(terrain)));
    })->Iterations(3);
    Bench::Add({ .name = "load BMP 16384x16384", .maxMs = 500 }, [](benchmark::State &state) {
        const QByteArray bmp = Codec::EncodeBmp(Codec::ExportImage(Soup()));
        for (auto _ : state)
            Codec::ImportImage(Codec::DecodePicture(bmp));
    })->Iterations(3);
    return Bench::Main(argc, argv);
}
