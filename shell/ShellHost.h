#pragma once

#include "Host.h"
#include "PanelLink.h"

namespace MdlGame {

// The core's and the views' outward calls, answered by the panel and the two views.
class ShellHost final : public Host, public PanelLink
{
public:
    void SetLblCount(std::int64_t liveCount) override;
    void SetLblIte(std::int64_t generation) override;
    void SwitchTimer1Off() override;
    void PaintOverview() override;
    void RefreshZoom() override;
    void FitZoomArea() override;

    void SetTxtDimX(const QString &text) override;
    void SetTxtDimY(const QString &text) override;
    void SetLblCountSelect(qint64 count) override;
    void Step() override;
    void StartOrPause() override;
};

// Installs the one ShellHost into the core (and the views).
void InstallShellHost();

} // namespace MdlGame
