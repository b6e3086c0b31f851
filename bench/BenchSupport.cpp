/*
 * Collects the cases of a benchmark binary, runs them through Google Benchmark and relates their
 * times afterwards. Add keeps a copy of each case and registers its body under the same name, so
 * it has to be called before Main; the reporter then stores a time under that name, and the table
 * looks up both a case and its baseline by it. The rest supplies the other side of the
 * comparisons: one seeded generator fills the packed and the literal storage with equal cells, and
 * the literal step advances the latter in two passes.
 */
#include "BenchSupport.h"

#include "Cell.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <vector>

namespace Bench {

namespace {

std::vector<Case> cases;

class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    SummaryReporter()
        : ConsoleReporter(OO_Tabular)
    { }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the fastest run is the one least disturbed by the rest of the machine.
        for (const Run &run : runs) {
            // Aggregates such as means are left out, and so are failed runs: a case whose runs all
            // failed has no entry and no row in the table.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // The adjusted time is per iteration in the run's own unit: 2.5 in milliseconds is
            // divided by 1000 and kept as 0.0025 s.
            const double time
                = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // function_name is the registered name without suffixes such as the iteration count,
            // so it equals Case::name.
            const auto [entry, fresh] = seconds.emplace(run.run_name.function_name, time);
            if (!fresh)
                entry->second = std::min(entry->second, time);
        }
    }
    std::map<std::string, double> seconds;
};

std::string Target(const Case &c, double ratio, double ms)
{
    char text[64] = "";
    // A ratio target takes precedence over a time target; without a measured baseline the ratio is
    // 0 and counts as missed.
    if (c.minRatio > 0)
        std::snprintf(
            text, sizeof text, ">= %gx %s", c.minRatio, ratio >= c.minRatio ? "met" : "MISSED");
    else if (c.maxMs > 0)
        std::snprintf(text, sizeof text, "< %g ms %s", c.maxMs, ms < c.maxMs ? "met" : "MISSED");
    return text;
}

void PrintSummary(const std::map<std::string, double> &seconds)
{
    std::printf("\n%-40s %14s %12s %10s  %s\n", "case", "per cell", "per frame", "ratio", "target");
    for (const Case &c : cases) {
        const auto found = seconds.find(c.name);
        if (found == seconds.end())
            continue;
        const double ms = found->second * 1e3;
        char perCell[32] = "";
        if (c.cells > 0)
            std::snprintf(perCell, sizeof perCell, "%.3f ns", found->second * 1e9 / c.cells);
        char ratioText[32] = "";
        double ratio = 0;
        const auto base = seconds.find(c.baseline);
        if (!c.baseline.empty() && base != seconds.end()) {
            // Per cell where both cases count cells: a baseline too slow to run at the largest
            // sizes is compared from a smaller terrain.
            const auto baseCase = std::find_if(cases.begin(), cases.end(),
                [&](const Case &b) { return b.name == c.baseline; });
            // A baseline of 4096 x 4096 cells against a case of 16384 x 16384 gives 16: the
            // baseline's time is multiplied by that before the division.
            const double scale
                = c.cells > 0 && baseCase != cases.end() && baseCase->cells > 0
                ? c.cells / baseCase->cells
                : 1.0;
            ratio = base->second * scale / found->second;
            // Near 1 the second decimal is the measurement (an overhead of a few per cent).
            std::snprintf(ratioText, sizeof ratioText, ratio < 10 ? "%.3fx" : "%.1fx", ratio);
        }
        // Sparse terrains step in well under a microsecond: those in nanoseconds.
        char perFrame[32];
        if (ms < 0.01)
            std::snprintf(perFrame, sizeof perFrame, "%9.1f ns", ms * 1e6);
        else
            std::snprintf(perFrame, sizeof perFrame, "%9.3f ms", ms);
        std::printf("%-40s %14s %12s %10s  %s\n", c.name.c_str(), perCell, perFrame, ratioText,
            Target(c, ratio, ms).c_str());
    }
}

} // namespace

benchmark::internal::Benchmark *Add(const Case &c, std::function<void(benchmark::State &)> body)
{
    cases.push_back(c);
    return benchmark::RegisterBenchmark(c.name.c_str(), std::move(body))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

int Main(int argc, char **argv)
{
    // Takes the library's own flags out of argv, so whatever is left is unknown and ends the
    // program before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary(reporter.seconds);
    return 0;
}

namespace {

std::uint64_t SplitMix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// 64 cells of column x from row 64 wy: the AND of two random words, a quarter of the bits set.
std::uint64_t SoupWord(std::uint64_t seed, int x, int wy)
{
    // x and wy stay in separate bit fields while both are below 2^20, so each word of a terrain
    // gets its own key; 2 * key and 2 * key + 1 then give the two random words different inputs.
    const std::uint64_t key = (seed << 40) ^ (std::uint64_t(x) << 20) ^ std::uint64_t(wy);
    return SplitMix(2 * key) & SplitMix(2 * key + 1);
}

} // namespace

LiteralTerrain::LiteralTerrain(int dimX, int dimY)
    : dimX_(dimX)
    , dimY_(dimY)
    , cells_(std::size_t(dimX) * std::size_t(dimY))
{ }

void FillSoup(MdlGame::TerrainArray &terrain, std::uint64_t seed)
{
    std::vector<std::uint64_t> words(std::size_t(terrain.DimX()));
    for (int wy = 0; wy < terrain.WordRows(); ++wy) {
        for (int x = 0; x < terrain.DimX(); ++x)
            words[std::size_t(x)] = SoupWord(seed, x, wy);
        terrain.WriteWords(wy, 0, terrain.DimX(), words.data());
    }
}

void FillSoup(LiteralTerrain &terrain, std::uint64_t seed)
{
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int y = 0; y < terrain.DimY(); ++y) {
            // Row 70 is bit 6 of the column's word 1.
            const bool alive = (SoupWord(seed, x, y / 64) >> (y % 64)) & 1;
            terrain.At(x, y) = { std::int16_t(-alive), std::int16_t(-alive) };
        }
}

namespace {

// Cells beyond the edge count as dead: the terrain does not wrap round. Contains has to come
// before At, which indexes without a bounds test.
int LiveNeighbours(LiteralTerrain &terrain, int x, int y)
{
    int count = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if ((dx || dy) && terrain.Contains(std::int64_t(x) + dx, std::int64_t(y) + dy)
                && terrain.At(x + dx, y + dy).Current == MdlGame::True)
                ++count;
    return count;
}

} // namespace

std::int64_t LiteralStep(LiteralTerrain &terrain)
{
    using namespace MdlGame;
    const int dimX = terrain.DimX();
    const int dimY = terrain.DimY();
    for (int x = 0; x < dimX; ++x)
        for (int y = 0; y < dimY; ++y) {
            LiteralTerrain::Cell &cell = terrain.At(x, y);
            const int count = LiveNeighbours(terrain, x, y);
            // Only Next is written here, because neighbours visited later still read this cell's
            // Current; the second pass moves it over.
            cell.Next = count == 2 ? cell.Current : (count == 3 ? True : False);
        }
    std::int64_t live = 0;
    for (int x = 0; x < dimX; ++x)
        for (int y = 0; y < dimY; ++y) {
            LiteralTerrain::Cell &cell = terrain.At(x, y);
            cell.Current = cell.Next;
            live += cell.Current == True;
        }
    return live;
}

std::string Size(int dimX, int dimY)
{
    return std::to_string(dimX) + "x" + std::to_string(dimY);
}

std::string PeakResident()
{
    // Where /proc does not exist the loop reads nothing and the fallback is returned.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return line;
    return "VmHWM: unknown";
}

} // namespace Bench
