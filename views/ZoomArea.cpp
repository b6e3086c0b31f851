#include "ZoomArea.h"

#include "FrmLarge.h"
#include "MdlGame.h"

namespace MdlGame {

ZoomAreaType ZoomArea { 0, 0, 0, 0 };

// The overview is sized in one request per call rather than a pixel at a time, so a terrain
// far wider than the screen costs no more than a small one; the window ends up exactly
// DimX by DimY pixels inside unless the screen is smaller, and then it shows k x k cells per
// pixel.
void FitZoomArea()
{
    const std::int64_t dimX = Terrain.DimX();
    const std::int64_t dimY = Terrain.DimY();
    ZoomArea.Left = std::int32_t(ClampZoomOrigin<std::int64_t>(ZoomArea.Left, ZoomArea.Width, dimX));
    ZoomArea.Top = std::int32_t(ClampZoomOrigin<std::int64_t>(ZoomArea.Top, ZoomArea.Height, dimY));

    FrmLarge *overview = FrmLarge::Instance();
    overview->FitInnerSize(QSize(int(dimX), int(dimY)));

    CurrentHost().SetTxtDimX(std::int32_t(dimX));
    CurrentHost().SetTxtDimY(std::int32_t(dimY));

    overview->PlaceOutline(ZoomArea.Left, ZoomArea.Top);
    overview->SizeOutline(ZoomArea.Width, ZoomArea.Height);
}

} // namespace MdlGame
