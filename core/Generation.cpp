#include "Analysis.h"
#include "MdlGame.h"
#include "StepKernel.h"

namespace MdlGame {

TerrainArray Terrain;
std::int64_t GenerationCount = 0;

void NextGeneration()
{
    // One fused pass: the same generation as counting all eight neighbours of every cell
    // into Next and then copying Next into Current, at a fraction of the memory traffic.
    AnalyseBeforeStep();
    const std::int64_t live = StepKernel::Step(Terrain);
    ++GenerationCount;
    AnalyseAfterStep(GenerationCount, live);
    Host &host = CurrentHost();
    host.SetLblCount(live);
    host.SetLblIte(GenerationCount);
    if (live == 0) {
        ClearTerrain();
        host.SwitchTimer1Off();
    }
    RefreshViews();
}

void RefreshViews()
{
    Host &host = CurrentHost();
    host.PaintOverview();
    host.RefreshZoom();
}

void ClearTerrain()
{
    Cell *cell = Terrain.Data();
    for (std::size_t i = 0, n = Terrain.CellCount(); i < n; ++i) {
        cell[i].Next = False;
        cell[i].Current = False;
    }
    RefreshViews();
    GenerationCount = 0;
}

void ShowCounters()
{
    Host &host = CurrentHost();
    host.SetLblCount(Terrain.LiveCount());
    host.SetLblIte(GenerationCount);
}

} // namespace MdlGame
