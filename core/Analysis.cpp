#include "Analysis.h"

#include "MdlGame.h"
#include "Snapshot.h"

namespace MdlGame {

namespace {

struct RunAnalysis
{
    PopulationSeries population;
    SettlingDetector detector;
    std::optional<Settling> settled;
    std::optional<std::int64_t> emptySince;
    TerrainSnapshot confirming;
    bool holdingCopy = false;
    // After the host had no room for a copy, candidates are let go unconfirmed until then.
    std::optional<std::int64_t> retryCopyAt;
    StepRecord last { 0, 0 };
    bool pendingStart = true;
    bool enabled = true;

    // Twice a generation: what is rare is kept out of line, so that the usual generation is
    // a few loads and stores.
    void Observe(std::int64_t generation, std::int64_t live, bool afterStep, int threads)
    {
        last = { generation, live };
        population.Add(generation, live);
        if (settled)
            return;
        if (live != 0)
            emptySince.reset();
        else if (ObserveEmpty(generation, afterStep))
            return;
        const SettlingDetector::Ask ask = detector.Observe(generation, Terrain.Hash(threads), live);
        if (ask != SettlingDetector::Ask::Nothing) [[unlikely]]
            Answer(ask, generation);
    }

    // Whether the empty terrain settles the run.
    [[gnu::noinline]] bool ObserveEmpty(std::int64_t generation, bool afterStep)
    {
        if (!emptySince)
            emptySince = generation;
        // An empty terrain is known exactly without a hash: it stays empty.
        if (!afterStep)
            return false;
        Settle({ *emptySince, 1 });
        return true;
    }

    [[gnu::noinline]] void Answer(SettlingDetector::Ask ask, std::int64_t generation)
    {
        switch (ask) {
        case SettlingDetector::Ask::Nothing:
            break;
        case SettlingDetector::Ask::TakeSnapshot:
            if (!TakeCopy(generation))
                detector.Compared(false);
            break;
        case SettlingDetector::Ask::CompareSnapshot:
            detector.Compared(confirming.Matches(Terrain));
            LetGoOfCopy();
            if (detector.Settled())
                Settle(*detector.Settled());
            break;
        }
    }

    bool TakeCopy(std::int64_t generation)
    {
        if (retryCopyAt && generation < *retryCopyAt)
            return false;
        if (!CurrentHost().RoomForCopy(TerrainSnapshot::BytesOf(Terrain))) {
            retryCopyAt = generation + SettlingDetector::MaxPeriod;
            return false;
        }
        retryCopyAt.reset();
        holdingCopy = true;
        confirming = TerrainSnapshot::Of(Terrain);
        return true;
    }

    void LetGoOfCopy()
    {
        confirming = {};
        if (holdingCopy) {
            holdingCopy = false;
            CurrentHost().RoomForCopy(0);
        }
    }

    void Settle(Settling found)
    {
        settled = found;
        // Nothing asks for the terrain's hash again before the next run, whose first
        // observation turns the hashes back on.
        Terrain.SetHashing(false);
        LetGoOfCopy();
        CurrentHost().SettlingChanged();
    }
};

// At namespace scope rather than in Run(): this is reached twice a generation, and a local
// static would be checked for its construction each time. Nothing reaches it while static
// objects are constructed.
RunAnalysis run;

RunAnalysis &Run()
{
    return run;
}

} // namespace

const PopulationSeries &Population()
{
    return Run().population;
}

const std::optional<Settling> &Settled()
{
    return Run().settled;
}

const StepRecord &LastStep()
{
    return Run().last;
}

void RestartAnalysis()
{
    RunAnalysis &run = Run();
    const bool wasSettled = run.settled.has_value();
    run.population.Clear();
    run.detector.Restart();
    run.settled.reset();
    run.emptySince.reset();
    run.LetGoOfCopy();
    run.retryCopyAt.reset();
    run.pendingStart = true;
    if (wasSettled)
        CurrentHost().SettlingChanged();
}

void EnableAnalysis(bool on)
{
    Run().enabled = on;
    Terrain.SetHashing(on);
}

void AnalyseBeforeStep(int threads)
{
    RunAnalysis &run = Run();
    if (!run.pendingStart || !run.enabled)
        return;
    run.pendingStart = false;
    CurrentHost().RunStarting();
    run.Observe(GenerationCount, Terrain.LiveCount(), false, threads);
}

void AnalyseAfterStep(std::int64_t generation, std::int64_t live, int threads)
{
    if (Run().enabled)
        Run().Observe(generation, live, true, threads);
}

} // namespace MdlGame
