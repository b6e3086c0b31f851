/*
 * Passes the lower layers' requests on to the windows and to the shell's functions, keeping no
 * state of its own. Most answers are a single call; the others choose a painting pace, convert the
 * zoom area's stored extent to cell counts, or pick between starting and pausing by the panel's
 * timer.
 */
#include "ShellHost.h"

#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "FrmTaskBar.h"
#include "Main.h"
#include "MdlGame.h"
#include "RunTools.h"
#include "ZoomArea.h"

namespace MdlGame {

void ShellHost::ShowCounters(const Counters &counters)
{
    FrmCmd::Instance()->ShowCounters(counters);
    FrmLarge::Instance()->DescribeLiveCount(counters.liveCount);
}

void ShellHost::SetTxtDimX(std::int32_t dimX)
{
    FrmCmd::Instance()->TxtDimX->setText(QString::number(dimX));
}

void ShellHost::SetTxtDimY(std::int32_t dimY)
{
    FrmCmd::Instance()->TxtDimY->setText(QString::number(dimY));
}

void ShellHost::SwitchTimer1Off()
{
    FrmCmd::Instance()->Timer1->SetEnabled(false);
}

void ShellHost::PaintOverview()
{
    // While the simulation runs, steps come faster than a display shows them.
    if (FrmCmd::Instance()->Timer1->Ticking())
        FrmLarge::Instance()->PaintAtDisplayRate();
    else
        FrmLarge::Instance()->Form_Paint();
}

void ShellHost::RefreshZoom()
{
    FrmLoupe::Instance()->RefreshTerrain();
}

void ShellHost::FitZoomArea()
{
    // The qualifier matters: a bare FitZoomArea() would find this member and call itself without
    // end. The same holds for the other forwards that share their function's name.
    MdlGame::FitZoomArea();
}

CellRect ShellHost::ZoomCells()
{
    // The zoom window shows Width + 1 columns and Height + 1 rows.
    return { ZoomArea.Left, ZoomArea.Top, std::int64_t(ZoomArea.Width) + 1,
        std::int64_t(ZoomArea.Height) + 1 };
}

void ShellHost::CentreZoomArea(std::int64_t x, std::int64_t y)
{
    // Width + 1 columns are shown, so with Width 19 and x 50 the left edge is 50 - 20 / 2 = 40 and
    // the columns run from 40 to 59.
    const std::int64_t left = x - (std::int64_t(ZoomArea.Width) + 1) / 2;
    const std::int64_t top = y - (std::int64_t(ZoomArea.Height) + 1) / 2;
    // Narrowed to 32 bits only after the clamp, since x and the subtraction are 64-bit.
    ZoomArea.Left = std::int32_t(ClampZoomOrigin<std::int64_t>(left, ZoomArea.Width, Terrain.DimX()));
    ZoomArea.Top = std::int32_t(ClampZoomOrigin<std::int64_t>(top, ZoomArea.Height, Terrain.DimY()));
    // Places the overview's rectangle on the new area.
    MdlGame::FitZoomArea();
}

void ShellHost::RememberActiveForm(QWidget *form)
{
    MdlGame::RememberActiveForm(form);
}

void ShellHost::ConfirmQuit(std::int16_t &cancel)
{
    MdlGame::ConfirmQuit(cancel);
}

bool ShellHost::RecordEdit()
{
    return MdlGame::RecordEdit();
}

void ShellHost::RunStarting()
{
    KeepResetPoint();
}

void ShellHost::SettlingChanged()
{
    ShowSettling();
}

bool ShellHost::RoomForCopy(std::size_t bytes)
{
    return MdlGame::RoomForRunCopy(bytes);
}

PictureBox *ShellHost::Pict()
{
    return FrmTaskBar::Instance()->Pict;
}

void ShellHost::Step()
{
    FrmCmd::Instance()->CmdRestart_Click();
}

void ShellHost::StartOrPause()
{
    FrmCmd *panel = FrmCmd::Instance();
    if (panel->Timer1->Enabled())
        panel->CmdSleep_Click();
    else
        panel->CmdContinue_Click();
}

void InstallShellHost()
{
    // Static, because InstallHost is given its address and the object must outlive this call.
    static ShellHost host;
    InstallHost(&host);
}

} // namespace MdlGame
