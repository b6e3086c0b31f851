#pragma once

#include "Host.h"

#ifdef JDLV_HAVE_VIEWS
#include "PanelLink.h"
#endif

namespace MdlGame {

// The core's and the views' outward calls, answered by the panel and the two views.
class ShellHost final : public Host
#ifdef JDLV_HAVE_VIEWS
    ,
                        public PanelLink
#endif
{
public:
    void SetLblCount(std::int64_t liveCount) override;
    void SetLblIte(std::int64_t generation) override;
    void SwitchTimer1Off() override;
    void PaintOverview() override;
    void RefreshZoom() override;
    void FitZoomArea() override;

#ifdef JDLV_HAVE_VIEWS
    void SetTxtDimX(const QString &text) override;
    void SetTxtDimY(const QString &text) override;
    void SetLblCountSelect(qint64 count) override;
#endif
};

// Installs the one ShellHost into the core (and the views).
void InstallShellHost();

} // namespace MdlGame
