// What noticing the settling and keeping the population costs: the same generations with the
// analysis and without, side by side (the analysed case's ratio is plain time / analysed time).
// With --paired, each case as the median ratio of rounds that run both one after the other;
// with --paired-hashes, the same against the step keeping only the tiles' hashes, without
// anything that reads them: the least that noticing a repeat from a hash of every generation
// can cost.

#include "Analysis.h"
#include "BenchSupport.h"
#include "MdlGame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace MdlGame;

namespace {

struct PairCase
{
    std::string what;
    int dimX, dimY, generations;
    std::function<void()> fill;
    int threads, warmUp;
    // After a long warm-up, the cells it left: each round starts from a copy of them, rather
    // than taking seconds to come back to the same few milliseconds of generations.
    std::shared_ptr<TerrainArray> warmed;
};
std::vector<PairCase> pairCases;

// What the measured side keeps besides the cells.
enum class Side { Plain, HashesOnly, Analysed };

// A case's terrain, filled and stepped past its first generations, with the analysis or
// without, for as long as it lives; the step's threads and the analysis as they were after.
class CaseRun
{
public:
    CaseRun(const PairCase &c, Side side)
        : before_(StepThreads())
    {
        if (c.threads > 0)
            SetStepThreads(c.threads);
        ResizeTerrain(c.dimX, c.dimY);
        int warmUp = c.warmUp;
        if (c.warmed) {
            Terrain = c.warmed->Copy();
            warmUp = 0;
        } else {
            c.fill();
        }
        GenerationCount = 0;
        EnableAnalysis(side == Side::Analysed);
        if (side == Side::HashesOnly)
            Terrain.SetHashing(true);
        RestartAnalysis();
        // At least the two generations after the fill, which map the plane they write and
        // (analysed) hash every tile the fill touched: the cost of an edit, not of a
        // generation.
        for (int i = 0; i < std::max(warmUp, 2); ++i)
            NextGeneration();
    }
    ~CaseRun()
    {
        EnableAnalysis(true);
        SetStepThreads(before_);
    }
    CaseRun(const CaseRun &) = delete;
    CaseRun &operator=(const CaseRun &) = delete;

private:
    int before_;
};

// The case's generations from a fresh fill (or the warmed cells), on the given side;
// nanoseconds each.
double TimeOnce(const PairCase &c, Side side)
{
    const CaseRun run(c, side);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < c.generations; ++i)
        NextGeneration();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / c.generations;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Plain and analysed one after the other, in turn first, round after round: each round's
// ratio compares two runs a few milliseconds apart, so that the machine's drift (other jobs,
// clock changes) weighs on both alike; the median of the rounds' ratios is the figure.
int RunPaired(int rounds, const char *only, Side measured)
{
    std::printf("%-34s %14s %14s %8s %8s %8s\n", "case", "plain ns/gen", "analysed", "ratio",
        "lowest", "cost");
    for (PairCase &c : pairCases) {
        if (only && c.what.find(only) == std::string::npos)
            continue;
        if (c.warmUp > 2 && !c.warmed) {
            const CaseRun warming(c, Side::Plain);
            c.warmed = std::make_shared<TerrainArray>(Terrain.Copy());
        }
        std::vector<double> plain, analysed, ratios;
        for (int round = 0; round < rounds; ++round) {
            double t[2];
            for (int k = 0; k < 2; ++k) {
                const bool withAnalysis = (round + k) % 2 == 1;
                t[withAnalysis] = TimeOnce(c, withAnalysis ? measured : Side::Plain);
            }
            plain.push_back(t[0]);
            analysed.push_back(t[1]);
            ratios.push_back(t[0] / t[1]);
        }
        const double ratio = Median(ratios);
        std::printf("%-34s %14.1f %14.1f %7.3fx %7.3fx %7.1f%%\n", c.what.c_str(), Median(plain),
            Median(analysed), ratio, *std::min_element(ratios.begin(), ratios.end()),
            100.0 * (1 / ratio - 1));
        std::fflush(stdout);
    }
    return 0;
}

void AddPair(const std::string &what, int dimX, int dimY, int generations,
    std::function<void()> fill, int threads = 0, int warmUp = 0)
{
    const PairCase pair { what, dimX, dimY, generations, fill, threads, warmUp, nullptr };
    pairCases.push_back(pair);
    const std::string plain = "generation " + what + " plain";
    for (bool analysed : { false, true }) {
        Bench::Case c { analysed ? "generation " + what + " analysed" : plain,
            double(dimX) * dimY, analysed ? plain : std::string() };
        Bench::Add(c, [pair, analysed](benchmark::State &state) {
            const CaseRun run(pair, analysed ? Side::Analysed : Side::Plain);
            for (auto _ : state)
                NextGeneration();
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
    // --paired [ROUNDS [PART OF A CASE'S NAME]]: the cases as ratios of paired rounds instead;
    // --paired-hashes the same, the tiles' hashes alone against nothing.
    const bool paired = argc >= 2 && std::strcmp(argv[1], "--paired") == 0;
    if (paired || (argc >= 2 && std::strcmp(argv[1], "--paired-hashes") == 0))
        return RunPaired(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 9, argc >= 4 ? argv[3] : nullptr,
            paired ? Side::Analysed : Side::HashesOnly);
    return Bench::Main(argc, argv);
}
