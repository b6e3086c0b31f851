#pragma once

#include <QString>

namespace MdlGame {

// The command panel's controls that the views write: the dimension boxes (written by
// FitZoomArea) and the zoom count label (written by RefreshTerrain). The shell installs the
// panel; until then the writes go nowhere.
class PanelLink
{
public:
    virtual ~PanelLink() = default;
    virtual void SetTxtDimX(const QString &text) = 0;
    virtual void SetTxtDimY(const QString &text) = 0;
    // The caption becomes the label's tag with "%1" replaced by count.
    virtual void SetLblCountSelect(qint64 count) = 0;
    // The views' keys for the simulation: one step ("Pas à pas"), and start or pause.
    virtual void Step() { }
    virtual void StartOrPause() { }
};

void InstallPanelLink(PanelLink *panel);
PanelLink *Panel(); // nullptr until installed

} // namespace MdlGame
