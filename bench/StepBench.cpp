// The step alone: the literal one against the engine on one thread and on all, on soups, a lone
// glider and a settled ash; resizing.

#include "BenchSupport.h"
#include "FillDraws.h"
#include "MdlGame.h"
#include "StepKernel.h"
#include "ThreadPool.h"

#include <map>
#include <memory>

using namespace MdlGame;

namespace {

std::string Threads(int threads)
{
    return threads == 1 ? "1 thread" : std::to_string(threads) + " threads";
}

// A literal case for each size it can run at in reasonable time; larger sizes compare per cell
// with the largest.
std::string LiteralFor(int dim)
{
    return "step " + Bench::Size(std::min(dim, 16384), std::min(dim, 16384)) + " literal";
}

void AddSoup(int dim, int generations, double oneThreadMs, double allThreadsMs)
{
    const double cells = double(dim) * dim;
    const std::string dims = Bench::Size(dim, dim);
    if (dim <= 16384)
        Bench::Add({ .name = LiteralFor(dim), .cells = cells }, [dim](benchmark::State &state) {
            Bench::LiteralTerrain terrain(dim, dim);
            Bench::FillSoup(terrain);
            for (auto _ : state)
                benchmark::DoNotOptimize(Bench::LiteralStep(terrain));
        })->Iterations(dim <= 1000 ? 20 : 1);
    for (int threads : { 1, HardwareThreads() }) {
        const double maxMs = threads == 1 ? oneThreadMs : allThreadsMs;
        Bench::Add({ .name = "step " + dims + " soup " + Threads(threads),
                       .cells = cells,
                       .baseline = LiteralFor(dim),
                       .maxMs = maxMs },
            [dim, threads](benchmark::State &state) {
                TerrainArray terrain(dim, dim);
                Bench::FillSoup(terrain);
                // A running soup: the first two steps after the fill also map the other
                // plane's fresh pages and hash every tile written by the fill.
                terrain.Step(threads);
                terrain.Step(threads);
                for (auto _ : state)
                    benchmark::DoNotOptimize(terrain.Step(threads));
            })
            ->Iterations(generations);
    }
}

// The step right after the fill: the plane it writes is fresh from the system, and every tile's
// hash is made from its words.
void AddFirstStep(int dim)
{
    for (int threads : { 1, HardwareThreads() })
        Bench::Add({ .name = "step " + Bench::Size(dim, dim) + " soup first generation " + Threads(threads),
                       .cells = double(dim) * dim },
            [dim, threads](benchmark::State &state) {
                for (auto _ : state) {
                    state.PauseTiming();
                    TerrainArray terrain(dim, dim);
                    Bench::FillSoup(terrain);
                    state.ResumeTiming();
                    benchmark::DoNotOptimize(terrain.Step(threads));
                    state.PauseTiming();
                    terrain = {};
                    state.ResumeTiming();
                }
            })
            ->Iterations(1);
}

void AddScalar(int dim)
{
    Bench::Add({ .name = "step " + Bench::Size(dim, dim) + " soup 1 thread scalar",
                   .cells = double(dim) * dim,
                   .baseline = LiteralFor(dim) },
        [dim](benchmark::State &state) {
            StepKernel::Force(StepKernel::Kind::Scalar);
            TerrainArray terrain(dim, dim);
            Bench::FillSoup(terrain);
            for (auto _ : state)
                benchmark::DoNotOptimize(terrain.Step(1));
            StepKernel::ChooseBest();
        })
        ->Iterations(20);
}

void AddGlider(int threads)
{
    const int dim = 32767;
    Bench::Add({ .name = "step 32767x32767 glider " + Threads(threads),
                   .cells = double(dim) * dim,
                   .baseline = LiteralFor(dim),
                   .maxMs = 0.1 },
        [threads](benchmark::State &state) {
            TerrainArray terrain(dim, dim);
            for (auto [x, y] : { std::pair { 101, 100 }, { 102, 101 }, { 100, 102 }, { 101, 102 },
                     { 102, 102 } })
                terrain.Set(x, y, true);
            for (auto _ : state)
                benchmark::DoNotOptimize(terrain.Step(threads));
        })
        ->Iterations(2000);
}

// The timed steps, with the tiles each one recomputed on average beside the time.
void TimeStepsCountingTiles(benchmark::State &state, TerrainArray &terrain, int threads)
{
    std::int64_t recomputed = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain.Step(threads));
        recomputed += terrain.RecomputedTiles();
    }
    state.counters["tiles"] = double(recomputed) / double(state.iterations());
}

// A glider gun's stream crossing a large empty terrain diagonally, 2000 generations long: a
// few cells changing in each of the many tiles along it, as in the peer's growing patterns.
void AddGliderStream(int threads)
{
    const int dim = 32767;
    Bench::Add({ .name = "step 32767x32767 glider gun at 8000 " + Threads(threads),
                   .cells = double(dim) * dim,
                   .baseline = LiteralFor(dim) },
        [threads](benchmark::State &state) {
            TerrainArray terrain(dim, dim);
            const char *const rows[] = { "........................O", "......................O.O",
                "............OO......OO............OO", "...........O...O....OO............OO",
                "OO........O.....O...OO", "OO........O...O.OO....O.O", "..........O.....O.......O",
                "...........O...O", "............OO" };
            for (int y = 0; y < 9; ++y)
                for (int x = 0; rows[y][x] != 0; ++x)
                    if (rows[y][x] == 'O')
                        terrain.Set(100 + x, 100 + y, true);
            for (int i = 0; i < 8000; ++i)
                terrain.Step(threads);
            TimeStepsCountingTiles(state, terrain, threads);
        })
        ->Iterations(2000);
}

// A soup that has settled: still lifes, blinkers and a few gliders and oscillators left.
void AddAsh(int threads)
{
    const int dim = 4096;
    Bench::Add({ .name = "step 4096x4096 ash at 20000 " + Threads(threads),
                   .cells = double(dim) * dim,
                   .baseline = LiteralFor(dim),
                   .maxMs = 0.1 },
        [threads, dim](benchmark::State &state) {
            static std::unique_ptr<TerrainArray> ash;
            if (!ash) {
                ash = std::make_unique<TerrainArray>(dim, dim);
                Bench::FillSoup(*ash);
                for (int i = 0; i < 20000; ++i)
                    ash->Step(HardwareThreads());
            }
            TerrainArray terrain = ash->Copy();
            terrain.Step(threads); // the copy's first two steps recompute every tile
            terrain.Step(threads);
            TimeStepsCountingTiles(state, terrain, threads);
        })
        ->Iterations(1000);
}

// The fill on an empty terrain: the placements one by one, and as the program makes them (on
// all threads unless told).
void AddRandomFill(int dim, bool literal, int threads = 0)
{
    const std::string name = "RandomFill empty " + Bench::Size(dim, dim)
        + (literal ? " one by one" : "") + (threads == 1 ? ", 1 thread" : "");
    Bench::Add({ .name = name,
                   .baseline = literal ? "" : "RandomFill empty 16384x16384 one by one",
                   .maxMs = literal || threads == 1 ? 0.0 : 2000.0 },
        [dim, literal, threads](benchmark::State &state) {
            SetStepThreads(threads > 0 ? threads : HardwareThreads());
            SetRandomSeedClock([] { return 12345.5f; });
            ResizeTerrain(dim, dim);
            const FillDraws draws(77, dim, dim);
            for (auto _ : state) {
                if (literal)
                    PlaceOneByOne(Terrain, 0, std::int64_t(dim) * dim / 4, draws);
                else
                    RandomFill();
                state.PauseTiming();
                ClearTerrain();
                state.ResumeTiming();
            }
            SetRandomSeedClock({});
            SetStepThreads(HardwareThreads());
        })
        ->Iterations(literal ? 1 : 3);
}

void AddResize(int dim)
{
    Bench::Add({ .name = "ResizeTerrain " + Bench::Size(dim, dim) }, [dim](benchmark::State &state) {
        for (auto _ : state) {
            ResizeTerrain(dim, dim);
            state.PauseTiming();
            ResizeTerrain(100, 100);
            state.ResumeTiming();
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    AddSoup(100, 2000, 0, 0);
    AddSoup(1000, 200, 0, 0);
    AddSoup(4096, 100, 0.6, 0);
    AddSoup(16384, 20, 0, 0);
    AddSoup(32767, 20, 40, 16.7);
    AddFirstStep(32767);
    AddScalar(4096);
    AddGlider(1);
    AddGlider(HardwareThreads());
    AddAsh(1);
    AddAsh(HardwareThreads());
    AddGliderStream(1);
    AddRandomFill(16384, true);
    AddRandomFill(16384, false);
    AddRandomFill(32767, false);
    AddRandomFill(32767, false, 1);
    AddResize(16384);
    AddResize(32767);
    return Bench::Main(argc, argv);
}
