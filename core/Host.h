#pragma once

#include <cstdint>

namespace MdlGame {

// What the core calls outward: the panel's labels and simulation timer, the two views and the
// zoom-area fit. The shell installs the real one at start-up; until then (and in the headless
// runner) the calls do nothing.
class Host
{
public:
    virtual ~Host() = default;
    virtual void SetLblCount(std::int64_t liveCount) = 0;
    virtual void SetLblIte(std::int64_t generation) = 0;
    virtual void SwitchTimer1Off() = 0;
    virtual void PaintOverview() = 0; // FrmLarge.Form_Paint
    virtual void RefreshZoom() = 0; // FrmLoupe.RefreshTerrain
    virtual void FitZoomArea() = 0;
};

// Installs host (nullptr: the silent default) and returns the one it replaces.
Host *InstallHost(Host *host);
Host &CurrentHost();

} // namespace MdlGame
