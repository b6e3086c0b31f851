/*
 * Keeps one unowned panel pointer for the views; installing again replaces it.
 */
#include "PanelLink.h"

namespace MdlGame {

namespace {
PanelLink *installed = nullptr;
}

void InstallPanelLink(PanelLink *panel)
{
    installed = panel;
}

PanelLink *Panel()
{
    return installed;
}

} // namespace MdlGame
