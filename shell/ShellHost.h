#pragma once

#include "Host.h"

namespace MdlGame {

// The lower layers' calls up, answered by the panel, the two views, the task-bar window and
// the shell's own bookkeeping.
class ShellHost final : public Host
{
public:
    void ShowCounters(const Counters &counters) override;
    void SetTxtDimX(std::int32_t dimX) override;
    void SetTxtDimY(std::int32_t dimY) override;
    void SwitchTimer1Off() override;
    void Step() override;
    void StartOrPause() override;

    void PaintOverview() override;
    void RefreshZoom() override;
    void FitZoomArea() override;
    CellRect ZoomCells() override;
    void CentreZoomArea(std::int64_t x, std::int64_t y) override;

    void RememberActiveForm(QWidget *form) override;
    void ConfirmQuit(std::int16_t &cancel) override;

    bool RecordEdit() override;
    void RunStarting() override;
    void SettlingChanged() override;
    bool RoomForCopy(std::size_t bytes) override;

    PictureBox *Pict() override;
};

// Installs the one ShellHost.
void InstallShellHost();

} // namespace MdlGame
