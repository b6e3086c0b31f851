// Saving and loading a 4096 x 4096 soup in both save-file versions, from and to memory.

#include "BenchSupport.h"
#include "MdlGame.h"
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
    TerrainArray terrain(4096, 4096);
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
        const std::string v = " version " + std::to_string(version) + " 4096x4096";
        Bench::Add({ .name = "save" + v, .maxMs = 300 },
            [version](benchmark::State &s) { Save(s, version); });
        Bench::Add({ .name = "load" + v, .maxMs = 300 },
            [version](benchmark::State &s) { Load(s, version); });
    }
    return Bench::Main(argc, argv);
}
