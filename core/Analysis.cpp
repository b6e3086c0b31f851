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

    void Observe(std::int64_t generation, std::int64_t live, bool afterStep)
    {
        last = { generation, live };
        population.Add(generation, live);
        if (settled)
            return;
        if (live != 0)
            emptySince.reset();
        else if (!emptySince)
            emptySince = generation;
        // An empty terrain is known exactly without a hash: it stays empty.
        if (live == 0 && afterStep) {
            Settle({ *emptySince, 1 });
            return;
        }
        switch (detector.Observe(generation, Terrain.Hash(StepThreads()), live)) {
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

void AnalyseBeforeStep()
{
    RunAnalysis &run = Run();
    if (!run.pendingStart || !run.enabled)
        return;
    run.pendingStart = false;
    CurrentHost().RunStarting();
    run.Observe(GenerationCount, Terrain.LiveCount(), false);
}

void AnalyseAfterStep(std::int64_t generation, std::int64_t live)
{
    if (Run().enabled)
        Run().Observe(generation, live, true);
}

} // namespace MdlGame
