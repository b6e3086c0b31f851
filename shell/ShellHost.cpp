#include "ShellHost.h"

#include "FrmCmd.h"
#include "MdlGame.h"

#ifdef JDLV_HAVE_VIEWS
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "ZoomArea.h"
#endif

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
#ifdef JDLV_HAVE_VIEWS
    FrmLarge::Instance()->Form_Paint();
#endif
}

void ShellHost::RefreshZoom()
{
#ifdef JDLV_HAVE_VIEWS
    FrmLoupe::Instance()->RefreshTerrain();
#endif
}

void ShellHost::FitZoomArea()
{
#ifdef JDLV_HAVE_VIEWS
    MdlGame::FitZoomArea();
#else
    // Without the views, the one effect of the fit on the panel: the boxes show the terrain's
    // dimensions.
    FrmCmd *panel = FrmCmd::Instance();
    panel->TxtDimX->setText(QString::number(Terrain.DimX()));
    panel->TxtDimY->setText(QString::number(Terrain.DimY()));
#endif
}

#ifdef JDLV_HAVE_VIEWS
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
#endif

void InstallShellHost()
{
    static ShellHost host;
    InstallHost(&host);
#ifdef JDLV_HAVE_VIEWS
    InstallPanelLink(&host);
#endif
}

} // namespace MdlGame
