#pragma once

// The one way up: every call that a lower layer (the core, the commands, the views) makes into
// the windows above it goes through the installed Host. The shell installs its own at start-up;
// tests install one that records; until then, and in the headless runner, every call does
// nothing. Each method does nothing unless overridden, so a test answers only what it watches.

#include <cstddef>
#include <cstdint>

class QWidget;
class PictureBox;

namespace MdlGame {

// Cells of the terrain: the first column and row, then how many columns and rows.
struct CellRect
{
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// What the panel's three counter labels tell: the terrain's live count, the generation, and the
// live count of the zoom area.
struct Counters
{
    std::int64_t liveCount = 0;
    std::int64_t generation = 0;
    std::int64_t zoomLiveCount = 0;
    bool operator==(const Counters &) const = default;
};

class Host
{
public:
    virtual ~Host() = default;

    // The command panel: its labels (each caption its template with the value), its dimension
    // boxes, its simulation timer, and the views' keys for the simulation: one step ("Pas à
    // pas"), and start or pause.
    virtual void SetLblCount(std::int64_t liveCount) { (void)liveCount; }
    virtual void SetLblIte(std::int64_t generation) { (void)generation; }
    virtual void SetLblCountSelect(std::int64_t zoomLiveCount) { (void)zoomLiveCount; }
    // The three counter labels together (ShowCounters); a host that paces them overrides this.
    virtual void ShowCounters(const Counters &counters)
    {
        SetLblCount(counters.liveCount);
        SetLblIte(counters.generation);
        SetLblCountSelect(counters.zoomLiveCount);
    }
    virtual void SetTxtDimX(std::int32_t dimX) { (void)dimX; }
    virtual void SetTxtDimY(std::int32_t dimY) { (void)dimY; }
    virtual void SwitchTimer1Off() { }
    virtual void Step() { }
    virtual void StartOrPause() { }

    // The views: the overview's Form_Paint, the zoom window's RefreshTerrain, and the fit of the
    // overview to the terrain (FitZoomArea, which the views own).
    virtual void PaintOverview() { }
    virtual void RefreshZoom() { }
    virtual void FitZoomArea() { }
    // The cells the zoom window shows (some may lie beyond the terrain), and a move of the zoom
    // area that centres it on a cell as nearly as the terrain allows.
    virtual CellRect ZoomCells() { return {}; }
    virtual void CentreZoomArea(std::int64_t x, std::int64_t y) { (void)x, (void)y; }

    // The shell's bookkeeping of the panel, the overview and the zoom window: the window that
    // got the focus, and a close request (a non-zero cancel keeps the window open).
    virtual void RememberActiveForm(QWidget *form) { (void)form; }
    virtual void ConfirmQuit(std::int16_t &cancel) { (void)cancel; }

    // The shell's run tools: before an edit changes the terrain (they keep the state for undo,
    // asking first when it cannot be kept; false: the user chose not to make the change), before
    // the first step of each run, and when the run's settling is found or forgotten.
    virtual bool RecordEdit() { return true; }
    virtual void RunStarting() { }
    virtual void SettlingChanged() { }
    // The run's analysis is about to keep a copy of the terrain of at most bytes for a few
    // generations (0: it let go of its copy). False: no room for it, and the analysis does
    // without. The shell counts it in the history's budget.
    virtual bool RoomForCopy(std::size_t bytes)
    {
        (void)bytes;
        return true;
    }

    // The picture box the picture commands draw on; nullptr: the commands' own hidden one.
    virtual PictureBox *Pict() { return nullptr; }
};

// Installs host (nullptr: the silent default) and returns the one it replaces.
Host *InstallHost(Host *host);
Host &CurrentHost();

} // namespace MdlGame
