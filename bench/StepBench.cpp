// The step alone, the literal one against every kernel this processor has, and the random fill.

#include "BenchSupport.h"
#include "MdlGame.h"
#include "StepKernel.h"

using namespace MdlGame;

namespace {

struct Size
{
    int dimX, dimY;
    int generations; // every variant makes the same generations from the same soup
    double minRatio;
};

void AddStep(const Size &size)
{
    const std::string dims = Bench::Size(size.dimX, size.dimY);
    const double cells = double(size.dimX) * size.dimY;
    const std::string literal = "step " + dims + " literal";
    auto body = [size](auto step) {
        return [size, step](benchmark::State &state) {
            TerrainArray terrain(size.dimX, size.dimY);
            Bench::FillSoup(terrain);
            for (auto _ : state)
                benchmark::DoNotOptimize(step(terrain));
        };
    };
    Bench::Add({ .name = literal, .cells = cells }, body(Bench::LiteralStep))
        ->Iterations(size.generations);
    for (StepKernel::Kind kind : StepKernel::AvailableKinds()) {
        const bool chosen = kind == StepKernel::Active();
        Bench::Case c { "step " + dims + " " + StepKernel::Name(kind), cells, literal,
            chosen ? size.minRatio : 0 };
        Bench::Add(c, body([kind](TerrainArray &t) {
            return StepKernel::StepWith(kind, t);
        }))->Iterations(size.generations);
    }
}

void RandomFillOnEmpty(benchmark::State &state)
{
    SetRandomSeedClock([] { return 12345.5f; });
    ResizeTerrain(4096, 4096);
    for (auto _ : state) {
        RandomFill();
        state.PauseTiming();
        ClearTerrain();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (const Size &size : { Size { 100, 100, 2000, 0 }, Size { 1000, 1000, 100, 20 },
             Size { 1001, 999, 100, 0 }, Size { 4096, 4096, 20, 10 } })
        AddStep(size);
    Bench::Add({ .name = "RandomFill empty 4096x4096" }, RandomFillOnEmpty);
    return Bench::Main(argc, argv);
}
