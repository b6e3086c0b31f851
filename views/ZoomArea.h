#pragma once

// The rectangle of the terrain that the zoom window magnifies and the overview outlines.

#include <cstdint>

namespace MdlGame {

// The zoom window shows Width + 1 columns from column Left and Height + 1 rows from row Top.
// Left and Top may be negative when the terrain is narrower or lower than the zoom window.
struct ZoomAreaType
{
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t Left;
    std::int32_t Top;
};
extern ZoomAreaType ZoomArea;

// Pulls the zoom area's far edges back into the terrain (no lower bound), fits the overview to
// the terrain, writes the terrain size into the panel and places the overview's rectangle.
// Creates the overview (hidden) when it does not exist yet.
void FitZoomArea();

// The origin of a zoom area of the given extent (Width or Height) that the user moves: kept at
// 0 or more first, then its far edge pulled back inside dim cells, which wins when the terrain
// is smaller than the zoom area.
template <typename T>
T ClampZoomOrigin(T candidate, T extent, T dim)
{
    if (candidate < 0)
        candidate = 0;
    if (candidate + extent > dim - 1)
        candidate = (dim - 1) - extent;
    return candidate;
}

} // namespace MdlGame
