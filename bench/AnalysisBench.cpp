// What noticing the settling and keeping the population costs: the same generations with the
// analysis and without, side by side (the analysed case's ratio is plain time / analysed time).

#include "Analysis.h"
#include "BenchSupport.h"
#include "MdlGame.h"

#include <functional>

using namespace MdlGame;

namespace {

void AddPair(const std::string &what, int dimX, int dimY, int generations,
    std::function<void()> fill, int warmUp = 0)
{
    const double cells = double(dimX) * dimY;
    const std::string plain = "generation " + what + " plain";
    for (bool analysed : { false, true }) {
        Bench::Case c { analysed ? "generation " + what + " analysed" : plain, cells,
            analysed ? plain : std::string() };
        Bench::Add(c, [=](benchmark::State &state) {
            ResizeTerrain(dimX, dimY);
            fill();
            GenerationCount = 0;
            EnableAnalysis(analysed);
            RestartAnalysis();
            for (int i = 0; i < warmUp; ++i)
                NextGeneration();
            for (auto _ : state)
                NextGeneration();
            EnableAnalysis(true);
        })->Iterations(generations);
    }
}

void Soup()
{
    Bench::FillSoup(Terrain);
}

} // namespace

int main(int argc, char **argv)
{
    AddPair("100x100 soup", 100, 100, 2000, Soup);
    AddPair("1000x1000 soup", 1000, 1000, 200, Soup);
    AddPair("4096x4096 soup", 4096, 4096, 20, Soup);
    AddPair("4096x4096 glider", 4096, 4096, 200, [] {
        for (auto [x, y] : { std::pair { 1, 0 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } })
            Terrain(x + 100, y + 100).Current = True;
    });
    return Bench::Main(argc, argv);
}
