#pragma once

// The rectangle of the terrain that the zoom window magnifies and the overview outlines.

#include <cstdint>

namespace MdlGame {

// The zoom window shows Width + 1 columns from column Left and Height + 1 rows from row Top.
// Left and Top are never negative: a terrain narrower or lower than the zoom window sits at its
// top-left corner, and the images past the terrain's edge show that they are outside it.
struct ZoomAreaType
{
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t Left;
    std::int32_t Top;
};
extern ZoomAreaType ZoomArea;

// Pulls the zoom area's far edges back into the terrain (and its origin up to 0), fits the
// overview to the terrain, writes the terrain size into the panel and places the overview's
// rectangle. Creates the overview (hidden) when it does not exist yet.
void FitZoomArea();

// The origin of a zoom area of the given extent (Width or Height): its far edge pulled back
// inside dim cells first, then the origin kept at 0 or more, which wins when the terrain is
// smaller than the zoom area. Every writer of Left and Top goes through here.
template <typename T>
T ClampZoomOrigin(T candidate, T extent, T dim)
{
    if (candidate + extent > dim - 1)
        candidate = (dim - 1) - extent;
    if (candidate < 0)
        candidate = 0;
    return candidate;
}

} // namespace MdlGame
