#include "BenchSupport.h"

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
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const double time
                = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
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
            ratio = base->second / found->second;
            std::snprintf(ratioText, sizeof ratioText, "%.1fx", ratio);
        }
        std::printf("%-40s %14s %9.3f ms %10s  %s\n", c.name.c_str(), perCell, ms, ratioText,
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary(reporter.seconds);
    return 0;
}

void FillSoup(MdlGame::TerrainArray &terrain, std::uint32_t seed)
{
    std::mt19937 random(seed);
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int y = 0; y < terrain.DimY(); ++y) {
            const MdlGame::Bool16 flag = random() % 4 == 0 ? MdlGame::True : MdlGame::False;
            terrain(x, y) = { flag, flag };
        }
}

namespace {

int LiveNeighbours(const MdlGame::TerrainArray &terrain, int x, int y)
{
    int count = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if ((dx || dy) && terrain.Contains(std::int64_t(x) + dx, std::int64_t(y) + dy)
                && terrain.Get(x + dx, y + dy))
                ++count;
    return count;
}

} // namespace

std::int64_t LiteralStep(MdlGame::TerrainArray &terrain)
{
    using namespace MdlGame;
    const int dimX = terrain.DimX();
    const int dimY = terrain.DimY();
    for (int x = 0; x < dimX; ++x)
        for (int y = 0; y < dimY; ++y) {
            Cell &cell = terrain(x, y);
            const int count = LiveNeighbours(terrain, x, y);
            cell.Next = count == 2 ? cell.Current : (count == 3 ? True : False);
        }
    std::int64_t live = 0;
    for (int x = 0; x < dimX; ++x)
        for (int y = 0; y < dimY; ++y) {
            Cell &cell = terrain(x, y);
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
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return line;
    return "VmHWM: unknown";
}

} // namespace Bench
