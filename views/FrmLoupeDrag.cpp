// Painting by dragging in the zoom window: the pressed cell and every cell the pointer crosses
// take the state opposite to the pressed cell's, whatever the distance between two pointer
// positions.

#include "FrmLoupe.h"

#include "History.h"
#include "MdlGame.h"
#include "ZoomArea.h"

#include <QMouseEvent>
#include <cmath>
#include <limits>

void FrmLoupe::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !pressed_)
        return;
    DragTo(event->position().toPoint());
}

void FrmLoupe::DragTo(QPoint point)
{
    if (!dragging_) {
        // Still on the pressed cell: a click so far.
        if (Img.At(point) == pressed_)
            return;
        if (!MdlGame::BeginEdit()) {
            pressed_.reset();
            return;
        }
        const std::int64_t columns = std::int64_t(MdlGame::ZoomArea.Width) + 1;
        const std::int64_t x = *pressed_ % columns + MdlGame::ZoomArea.Left;
        const std::int64_t y = *pressed_ / columns + MdlGame::ZoomArea.Top;
        dragAlive_ = !(MdlGame::Terrain.Contains(x, y) && MdlGame::Terrain.Get(int(x), int(y)));
        dragging_ = true;
    }
    PaintAlong(lastPoint_, point);
    lastPoint_ = point;
    MdlGame::ShowCounters();
}

// Every grid cell the segment between the two pixels' centres passes through, in order
// (a grid walk: one step across a column or a row edge at a time, so none is skipped).
void FrmLoupe::PaintAlong(QPoint from, QPoint to)
{
    const double x0 = from.x() + 0.5, y0 = from.y() + 0.5;
    const double x1 = to.x() + 0.5, y1 = to.y() + 0.5;
    const double pitch = Img.Pitch(); // the zoom level's
    std::int64_t column = std::int64_t(std::floor(x0 / pitch));
    std::int64_t row = std::int64_t(std::floor(y0 / pitch));
    const std::int64_t lastColumn = std::int64_t(std::floor(x1 / pitch));
    const std::int64_t lastRow = std::int64_t(std::floor(y1 / pitch));
    const double dx = x1 - x0, dy = y1 - y0;
    const int stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
    constexpr double Never = std::numeric_limits<double>::infinity();
    double nextX = dx == 0 ? Never : ((column + (stepX > 0)) * pitch - x0) / dx;
    double nextY = dy == 0 ? Never : ((row + (stepY > 0)) * pitch - y0) / dy;
    const double deltaX = dx == 0 ? Never : pitch / std::abs(dx);
    const double deltaY = dy == 0 ? Never : pitch / std::abs(dy);
    PaintImageAt(column, row);
    for (std::int64_t steps = std::abs(lastColumn - column) + std::abs(lastRow - row); steps > 0;
         --steps) {
        if (column != lastColumn && (nextX < nextY || row == lastRow)) {
            column += stepX;
            nextX += deltaX;
        } else {
            row += stepY;
            nextY += deltaY;
        }
        PaintImageAt(column, row);
    }
}

void FrmLoupe::PaintImageAt(std::int64_t column, std::int64_t row)
{
    if (column < 0 || row < 0 || column >= Img.columns_)
        return;
    const std::int64_t index = column + row * Img.columns_;
    if (index > Img.UBound())
        return;
    UpdateCell(std::int32_t(index), dragAlive_ ? MakeAlive : MakeDead);
}
