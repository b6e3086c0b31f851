#include "ShellHost.h"

#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "MdlGame.h"
#include "ZoomArea.h"

namespace MdlGame {

void ShellHost::SetLblCount(std::int64_t liveCount)
{
    FrmCmd::Instance()->LblCount->SetValue(liveCount);
}

void ShellHost::SetLblIte(std::int64_t generation)
{
    FrmCmd::Instance()->LblIte->SetValue(generation);
}

void ShellHost::SwitchTimer1Off()
{
    FrmCmd::Instance()->Timer1->SetEnabled(false);
}

void ShellHost::PaintOverview()
{
    FrmLarge::Instance()->Form_Paint();
}

void ShellHost::RefreshZoom()
{
    FrmLoupe::Instance()->RefreshTerrain();
}

void ShellHost::FitZoomArea()
{
    MdlGame::FitZoomArea();
}

void ShellHost::SetTxtDimX(const QString &text)
{
    FrmCmd::Instance()->TxtDimX->setText(text);
}

void ShellHost::SetTxtDimY(const QString &text)
{
    FrmCmd::Instance()->TxtDimY->setText(text);
}

void ShellHost::SetLblCountSelect(qint64 count)
{
    FrmCmd::Instance()->LblCountSelect->SetValue(count);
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
    static ShellHost host;
    InstallHost(&host);
    InstallPanelLink(&host);
}

} // namespace MdlGame
