// What noticing the settling and keeping the population costs: the same generations with the
// analysis and without, side by side (the analysed case's ratio is plain time / analysed time).

#include "Analysis.h"
#include "BenchSupport.h"
#include "MdlGame.h"

#include <algorithm>
#include <functional>

using namespace MdlGame;

namespace {

void AddPair(const std::string &what, int dimX, int dimY, int generations,
    std::function<void()> fill, int threads = 0, int warmUp = 0)
{
    const double cells = double(dimX) * dimY;
    const std::string plain = "generation " + what + " plain";
    for (bool analysed : { false, true }) {
        Bench::Case c { analysed ? "generation " + what + " analysed" : plain, cells,
            analysed ? plain : std::string() };
        Bench::Add(c, [=](benchmark::State &state) {
            const int before = StepThreads();
            if (threads > 0)
                SetStepThreads(threads);
            ResizeTerrain(dimX, dimY);
            fill();
            GenerationCount = 0;
            EnableAnalysis(analysed);
            RestartAnalysis();
            // At least the two generations after the fill, which map the plane they write and
            // (analysed) hash every tile the fill touched: the cost of an edit, not of a
            // generation.
            for (int i = 0; i < std::max(warmUp, 2); ++i)
                NextGeneration();
            for (auto _ : state)
                NextGeneration();
            EnableAnalysis(true);
            SetStepThreads(before);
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
    auto glider = [] {
        for (auto [x, y] : { std::pair { 1, 0 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } })
            Terrain.Set(x + 100, y + 100, true);
    };
    for (int threads : { 1, 0 }) {
        const std::string on = threads == 1 ? ", 1 thread" : ", all threads";
        AddPair("100x100 soup" + on, 100, 100, 2000, Soup, threads);
        AddPair("1000x1000 soup" + on, 1000, 1000, 200, Soup, threads);
        AddPair("4096x4096 soup" + on, 4096, 4096, 50, Soup, threads);
        AddPair("16384x16384 soup" + on, 16384, 16384, 10, Soup, threads);
        AddPair("32767x32767 soup" + on, 32767, 32767, 5, Soup, threads);
        AddPair("32767x32767 glider" + on, 32767, 32767, 2000, glider, threads);
        AddPair("4096x4096 ash" + on, 4096, 4096, 200, Soup, threads, 5000);
    }
    return Bench::Main(argc, argv);
}
