// What a copy of the whole terrain costs (each undo level, the reset point, the copy that
// confirms a repeat): taking it, comparing the terrain with it, bringing it back, and its size
// ("MiB" in the counters), at 32767 x 32767 for a soup and for a terrain whose tiles each hold
// one block.

#include "BenchSupport.h"
#include "Snapshot.h"

#include <functional>
#include <memory>

using namespace MdlGame;

namespace {

constexpr int Side = 32767;

void Blocks(TerrainArray &terrain)
{
    for (int x = 1; x + 1 < Side; x += 64)
        for (int y = 1; y + 1 < Side; y += 64)
            for (auto [dx, dy] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } })
                terrain.Set(x + dx, y + dy, true);
}

void Soup(TerrainArray &terrain)
{
    Bench::FillSoup(terrain);
}

void AddCases(const std::string &what, void (*fill)(TerrainArray &))
{
    // One terrain and one copy per pattern, made when the first of its cases runs.
    struct Shared
    {
        std::unique_ptr<TerrainArray> terrain;
        TerrainSnapshot copy;
    };
    auto shared = std::make_shared<Shared>();
    auto ready = [shared, fill] {
        if (!shared->terrain) {
            shared->terrain = std::make_unique<TerrainArray>(Side, Side);
            fill(*shared->terrain);
            shared->copy = TerrainSnapshot::Of(*shared->terrain);
        }
        return shared.get();
    };
    const auto counted = [](benchmark::State &state, const TerrainSnapshot &copy) {
        state.counters["MiB"] = double(copy.Bytes()) / (1 << 20);
    };
    Bench::Add({ "copy of a " + what }, [=](benchmark::State &state) {
        Shared *s = ready();
        for (auto _ : state)
            benchmark::DoNotOptimize(TerrainSnapshot::Of(*s->terrain));
        counted(state, s->copy);
    })->Iterations(5);
    Bench::Add({ "comparison with a copy of a " + what }, [=](benchmark::State &state) {
        Shared *s = ready();
        for (auto _ : state)
            if (!s->copy.Matches(*s->terrain))
                state.SkipWithError("the copy differs from its terrain");
        counted(state, s->copy);
    })->Iterations(5);
    Bench::Add({ "restore of a copy of a " + what }, [=](benchmark::State &state) {
        Shared *s = ready();
        TerrainArray target(Side, Side);
        for (auto _ : state)
            s->copy.RestoreInto(target);
        counted(state, s->copy);
    })->Iterations(5);
}

} // namespace

int main(int argc, char **argv)
{
    AddCases("32767x32767 soup", Soup);
    AddCases("32767x32767 terrain of blocks", Blocks);
    return Bench::Main(argc, argv);
}
