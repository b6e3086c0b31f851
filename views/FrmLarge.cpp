#include "FrmLarge.h"

#include "BackingImage.h"
#include "FrmLoupe.h"
#include "InputCodes.h"
#include "MdlGame.h"
#include "ThreadPool.h"
#include "Toolkit.h"
#include "ZoomArea.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <cmath>
#include <vector>

using MdlGame::Terrain;
using MdlGame::ZoomArea;

namespace {

constexpr QRgb Dead = 0xFF000000;
const QColor OutlineColour(119, 119, 119);

QRegion EdgesOf(QRect rect)
{
    if (rect.isEmpty())
        return {};
    QRegion edges(rect.x(), rect.y(), rect.width(), 1);
    edges += QRect(rect.x(), rect.bottom(), rect.width(), 1);
    edges += QRect(rect.x(), rect.y(), 1, rect.height());
    edges += QRect(rect.right(), rect.y(), 1, rect.height());
    return edges;
}

} // namespace

RectangleOutline::RectangleOutline(FrmLarge &owner, QRect design)
    : owner_(owner)
    , left_(float(design.x()))
    , top_(float(design.y()))
    , width_(float(design.width()))
    , height_(float(design.height()))
{ }

void RectangleOutline::Set(float &field, float value)
{
    if (field == value)
        return;
    const QRect before = Bounds();
    field = value;
    owner_.OutlineChanged(before);
}

void RectangleOutline::SetLeft(float left)
{
    Set(left_, left);
}

void RectangleOutline::SetTop(float top)
{
    Set(top_, top);
}

void RectangleOutline::SetWidth(float width)
{
    Set(width_, width);
}

void RectangleOutline::SetHeight(float height)
{
    Set(height_, height);
}

QRect RectangleOutline::Bounds() const
{
    if (width_ < 0 || height_ < 0)
        return {};
    // A zero-sized outline still shows where the zoom area is, as a dot or a line.
    return QRect(int(std::nearbyint(left_)), int(std::nearbyint(top_)), std::max(1, int(width_)),
        std::max(1, int(height_)));
}

FrmLarge *FrmLarge::Instance()
{
    static QPointer<FrmLarge> instance;
    if (!instance)
        instance = new FrmLarge;
    return instance;
}

FrmLarge::FrmLarge()
    : Toolkit::Form(nullptr,
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , Sh(*this,
          QRect(Toolkit::TwipsToPixelsX(1950), Toolkit::TwipsToPixelsY(1905),
              Toolkit::TwipsToPixelsX(2640), Toolkit::TwipsToPixelsY(2070)))
{
    UpdateTitle();
    setAccessibleName(QStringLiteral("Vue d'ensemble"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    move(Toolkit::TwipsToPixelsX(45), Toolkit::TwipsToPixelsY(330));
    setFixedSize(Toolkit::TwipsToPixelsX(8595), Toolkit::TwipsToPixelsY(7335));
    paintDue_.setSingleShot(true);
    paintDue_.setTimerType(Qt::PreciseTimer);
    connect(&paintDue_, &QTimer::timeout, this, [this] { update(); });
}

void FrmLarge::SetCaptionSuffix(const QString &suffix)
{
    captionSuffix_ = suffix;
    UpdateTitle();
}

void FrmLarge::Form_Paint()
{
    update();
}

void FrmLarge::PaintAtDisplayRate()
{
    if (paintDue_.isActive())
        return;
    if (const int wait = Toolkit::MsUntilNextFrame(this, lastPaint_))
        paintDue_.start(wait);
    else
        update();
}

QSize FrmLarge::FitInnerSize(QSize terrain)
{
    // The room from the window's place to the available area's far edges, frame excluded: a
    // window manager keeps windows on screen, and a retained picture the size of a 32767-wide
    // terrain would be wasted.
    QSize room = terrain;
    if (const QScreen *on = screen()) {
        const QRect available = on->availableGeometry();
        const QRect outer = frameGeometry();
        const QPoint from(std::max(outer.left(), available.left()),
            std::max(outer.top(), available.top()));
        room = QSize(available.right() + 1 - from.x(), available.bottom() + 1 - from.y())
            - (outer.size() - size());
        room = room.expandedTo(QSize(1, 1));
    }
    const auto blocks = [](int cells, int k) { return (cells + k - 1) / k; };
    const int k = std::max({ 1, blocks(terrain.width(), room.width()),
        blocks(terrain.height(), room.height()) });
    if (k != scale_) {
        scale_ = k;
        UpdateTitle();
    }
    setFixedSize(QSize(blocks(terrain.width(), k), blocks(terrain.height(), k)).expandedTo(QSize(1, 1)));
    update();
    return size();
}

void FrmLarge::PlaceOutline(double left, double top)
{
    Sh.SetTop(float(top / scale_));
    Sh.SetLeft(float(left / scale_));
}

void FrmLarge::SizeOutline(double width, double height)
{
    Sh.SetHeight(float(height / scale_));
    Sh.SetWidth(float(width / scale_));
}

void FrmLarge::UpdateTitle()
{
    QString title = QStringLiteral("Vue d'ensemble");
    if (scale_ > 1)
        title += QStringLiteral(" (1:%1)").arg(scale_);
    setWindowTitle(title + captionSuffix_);
}

void FrmLarge::DescribeLiveCount(std::int64_t liveCount)
{
    setAccessibleDescription(QStringLiteral("Terrain de %1 x %2 cellules, à l'échelle 1:%3, "
                                            "%4 cellule(s) active(s)")
                                 .arg(Terrain.DimX())
                                 .arg(Terrain.DimY())
                                 .arg(scale_)
                                 .arg(liveCount));
}

void FrmLarge::Form_GotFocus()
{
    MdlGame::CurrentHost().RememberActiveForm(this);
}

void FrmLarge::Form_QueryUnload(std::int16_t &cancel)
{
    MdlGame::CurrentHost().ConfirmQuit(cancel);
}

// Every key of the two views lands here, the zoom window passing its own on: one table of
// shortcuts for both windows.
void FrmLarge::Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift)
{
    switch (KeyCode) {
    case Views::KeySpace:
        MdlGame::CurrentHost().Step();
        return;
    case Views::KeyReturn:
        MdlGame::CurrentHost().StartOrPause();
        return;
    case Views::KeyPlus:
    case Views::KeyMinus:
        // Ctrl with plus or minus: the zoom level, around the zoom window's centre.
        if (Shift & Views::CtrlMask) {
            FrmLoupe *zoom = FrmLoupe::Instance();
            const QPoint centre = zoom->rect().center();
            if (KeyCode == Views::KeyPlus)
                zoom->ZoomIn(centre);
            else
                zoom->ZoomOut(centre);
        }
        return;
    default:
        MoveZoomAreaByKey(KeyCode, Shift);
    }
}

void FrmLarge::MoveZoomAreaByKey(std::int16_t KeyCode, std::int16_t Shift)
{
    const std::int64_t step = Shift == Views::ShiftMask ? 5 : 1;
    std::int64_t left = ZoomArea.Left;
    std::int64_t top = ZoomArea.Top;
    switch (KeyCode) {
    case Views::KeyLeft:
        left -= step;
        break;
    case Views::KeyUp:
        top -= step;
        break;
    case Views::KeyRight:
        left += step;
        break;
    case Views::KeyDown:
        top += step;
        break;
    default:
        return;
    }
    left = MdlGame::ClampZoomOrigin<std::int64_t>(left, ZoomArea.Width, Terrain.DimX());
    top = MdlGame::ClampZoomOrigin<std::int64_t>(top, ZoomArea.Height, Terrain.DimY());
    PlaceOutline(double(left), double(top));
    ZoomArea.Left = std::int32_t(left);
    ZoomArea.Top = std::int32_t(top);
    FrmLoupe::Instance()->RefreshTerrain();
    MdlGame::ShowCounters();
}

void FrmLarge::Form_MouseDown(std::int16_t Button, std::int16_t, float X, float Y)
{
    MoveZoomAreaTo(Button, X, Y);
}

void FrmLarge::Form_MouseMove(std::int16_t Button, std::int16_t, float X, float Y)
{
    MoveZoomAreaTo(Button, X, Y);
}

void FrmLarge::Form_MouseUp(std::int16_t Button, std::int16_t, float X, float Y)
{
    MoveZoomAreaTo(Button, X, Y);
}

void FrmLarge::MoveZoomAreaTo(std::int16_t button, float x, float y)
{
    if (button != Views::LeftButton)
        return;
    // The pointer's position in cells: one pixel stands for scale_ cells each way.
    const double left = MdlGame::ClampZoomOrigin<double>(
        double(x) * scale_ - ZoomArea.Width / 2.0, ZoomArea.Width, Terrain.DimX());
    const double top = MdlGame::ClampZoomOrigin<double>(
        double(y) * scale_ - ZoomArea.Height / 2.0, ZoomArea.Height, Terrain.DimY());
    PlaceOutline(left, top);
    ZoomArea.Left = std::int32_t(std::nearbyint(left));
    ZoomArea.Top = std::int32_t(std::nearbyint(top));
    FrmLoupe::Instance()->RefreshTerrain();
    MdlGame::ShowCounters();
}

void FrmLarge::keyPressEvent(QKeyEvent *event)
{
    Form_KeyDown(Views::KeyCodeOf(*event), Views::ShiftOf(event->modifiers()));
    event->accept();
}

void FrmLarge::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    Form_MouseDown(
        Views::ButtonOf(*event), Views::ShiftOf(event->modifiers()), float(at.x()), float(at.y()));
}

void FrmLarge::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    Form_MouseMove(
        Views::ButtonOf(*event), Views::ShiftOf(event->modifiers()), float(at.x()), float(at.y()));
}

void FrmLarge::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    Form_MouseUp(
        Views::ButtonOf(*event), Views::ShiftOf(event->modifiers()), float(at.x()), float(at.y()));
}

void FrmLarge::OutlineChanged(QRect before)
{
    update(EdgesOf(before) + EdgesOf(Sh.Bounds()));
}

QRect FrmLarge::DeviceRect(QRect logical) const
{
    const double ratio = devicePixelRatioF();
    const int left = int(std::floor(logical.x() * ratio));
    const int top = int(std::floor(logical.y() * ratio));
    const int right = int(std::ceil((logical.x() + logical.width()) * ratio));
    const int bottom = int(std::ceil((logical.y() + logical.height()) * ratio));
    return QRect(left, top, right - left, bottom - top);
}

namespace {

// Every device pixel shows the cell under its centre: black outside the terrain, so that a
// terrain smaller than the window sits in the top-left corner and nothing stale remains. Row by
// row: a row of cells is one bit of each word of a word-row, read straight along; an empty tile
// is filled black without reading it.
void RenderOneToOne(const MdlGame::TerrainArray &terrain, QImage &target, QRect deviceArea, double ratio)
{
    const bool oneToOne = ratio == 1.0;
    // The device columns and rows that show a cell, and the cell each one shows: both run up
    // with the device position, so the ones past the terrain come last.
    std::vector<int> columnOf;
    for (int i = 0; i < deviceArea.width(); ++i) {
        const int x = oneToOne ? deviceArea.x() + i : int((deviceArea.x() + i + 0.5) / ratio);
        if (x >= terrain.DimX())
            break;
        columnOf.push_back(x);
    }
    std::vector<int> rowOf;
    for (int j = 0; j < deviceArea.height(); ++j) {
        const int y = oneToOne ? deviceArea.y() + j : int((deviceArea.y() + j + 0.5) / ratio);
        if (y >= terrain.DimY())
            break;
        rowOf.push_back(y);
    }
    const int shownColumns = int(columnOf.size());
    const int shownRows = int(rowOf.size());
    const qsizetype stride = target.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *const origin
        = reinterpret_cast<QRgb *>(target.bits()) + deviceArea.y() * stride + deviceArea.x();
    for (int j = 0; j < deviceArea.height(); ++j) {
        QRgb *line = origin + j * stride;
        if (j >= shownRows) {
            std::fill(line, line + deviceArea.width(), Dead);
            continue;
        }
        const int y = rowOf[std::size_t(j)];
        const std::uint64_t *words = terrain.WordRow(y / 64);
        const int shift = y % 64;
        for (int i = 0; i < shownColumns;) {
            // The device columns showing one tile: all black when it is empty.
            const int tile = columnOf[std::size_t(i)] / 64;
            int end = i + 1;
            while (end < shownColumns && columnOf[std::size_t(end)] / 64 == tile)
                ++end;
            if (terrain.TilePopulation(tile, y / 64) == 0) {
                std::fill(line + i, line + end, Dead);
            } else if (oneToOne) {
                const std::uint64_t *word = words + columnOf[std::size_t(i)];
                for (int k = i; k < end; ++k, ++word)
                    line[k] = Dead | (0x00FFFFFFu & -std::uint32_t((*word >> shift) & 1));
            } else {
                for (int k = i; k < end; ++k)
                    line[k] = Dead
                        | (0x00FFFFFFu
                            & -std::uint32_t((words[columnOf[std::size_t(k)]] >> shift) & 1));
            }
            i = end;
        }
        std::fill(line + shownColumns, line + deviceArea.width(), Dead);
    }
}

// The OR of count words from `words`, in four lanes so that the loads overlap.
std::uint64_t OrOf(const std::uint64_t *words, std::int64_t count)
{
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        a |= words[i];
        b |= words[i + 1];
        c |= words[i + 2];
        d |= words[i + 3];
    }
    for (; i < count; ++i)
        a |= words[i];
    return a | b | c | d;
}

// For each pixel of the area (row by row), whether any cell of its k x k block lives. Each
// word of the terrain is read once, and not at all in an empty tile: the words of a block's k
// columns are OR-ed per word-row, and each block row's bits of the result tested with a mask.
std::vector<std::uint8_t> AnyAliveInBlocks(const MdlGame::TerrainArray &terrain, QRect area, int k)
{
    const std::size_t width = std::size_t(area.width());
    std::vector<std::uint8_t> alive(width * std::size_t(area.height()), 0);
    const std::int64_t firstY = std::int64_t(area.top()) * k;
    const std::int64_t endY = std::min<std::int64_t>(std::int64_t(area.bottom() + 1) * k, terrain.DimY());
    if (firstY >= endY)
        return alive;
    const int firstPx = area.left();
    const int endPx = int(std::min<std::int64_t>(area.right() + 1, (std::int64_t(terrain.DimX()) + k - 1) / k));
    std::vector<std::uint64_t> masks;
    for (std::int64_t wy = firstY >> 6; wy <= (endY - 1) >> 6; ++wy) {
        const std::uint64_t *words = terrain.WordRow(int(wy));
        const std::int64_t wordTop = wy * 64;
        // The block rows that overlap this word-row, and the area's, with the bits of each.
        const int fromRow = int(std::max<std::int64_t>(area.top(), wordTop / k));
        const int toRow = int(std::min<std::int64_t>(area.bottom(), (wordTop + 63) / k));
        masks.clear();
        for (int py = fromRow; py <= toRow; ++py) {
            const std::int64_t low = std::max<std::int64_t>(std::int64_t(py) * k, wordTop) - wordTop;
            const std::int64_t high
                = std::min<std::int64_t>(std::int64_t(py + 1) * k, wordTop + 64) - wordTop;
            masks.push_back(high <= low ? 0
                    : (high - low == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << (high - low)) - 1)
                        << low);
        }
        for (int px = firstPx; px < endPx; ++px) {
            const std::int64_t x0 = std::int64_t(px) * k;
            const std::int64_t x1 = std::min<std::int64_t>(x0 + k, terrain.DimX());
            bool empty = true;
            for (std::int64_t tx = x0 >> 6; empty && tx <= (x1 - 1) >> 6; ++tx)
                empty = terrain.TilePopulation(int(tx), int(wy)) == 0;
            if (empty)
                continue;
            const std::uint64_t any = OrOf(words + x0, x1 - x0);
            if (any == 0)
                continue;
            std::uint8_t *column = alive.data() + std::size_t(px - area.left());
            for (std::size_t r = 0; r < masks.size(); ++r)
                if (any & masks[r])
                    column[std::size_t(fromRow - area.top() + int(r)) * width] = 1;
        }
    }
    return alive;
}

// One pixel per k x k block of cells: white when any of them lives. Every device pixel shows
// the logical pixel under its centre.
void RenderScaled(const MdlGame::TerrainArray &terrain, QImage &target, QRect deviceArea, double ratio, int k)
{
    const auto logical = [ratio](int device) { return int((device + 0.5) / ratio); };
    const QRect area(QPoint(logical(deviceArea.left()), logical(deviceArea.top())),
        QPoint(logical(deviceArea.right()), logical(deviceArea.bottom())));
    const std::vector<std::uint8_t> alive = AnyAliveInBlocks(terrain, area, k);
    const qsizetype stride = target.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *const origin
        = reinterpret_cast<QRgb *>(target.bits()) + deviceArea.y() * stride + deviceArea.x();
    for (int j = 0; j < deviceArea.height(); ++j) {
        const std::uint8_t *row = alive.data()
            + std::size_t(logical(deviceArea.y() + j) - area.top()) * std::size_t(area.width());
        QRgb *line = origin + j * stride;
        if (ratio == 1.0) {
            for (int i = 0; i < deviceArea.width(); ++i)
                line[i] = Dead | (0x00FFFFFFu & -std::uint32_t(row[i]));
        } else {
            for (int i = 0; i < deviceArea.width(); ++i)
                line[i] = row[logical(deviceArea.x() + i) - area.left()] ? 0xFFFFFFFFu : Dead;
        }
    }
}

} // namespace

// In bands of device rows drawn at once on the step's threads, each band writing its own lines
// of the target; on the calling thread alone while a long job holds those threads, so that the
// window never waits for it.
void FrmLarge::RenderCells(QImage &target, QRect deviceArea)
{
    constexpr int BandRows = 32;
    const double ratio = devicePixelRatioF();
    const int k = scale_;
    const MdlGame::TerrainArray &terrain = Terrain;
    const int bands = (deviceArea.height() + BandRows - 1) / BandRows;
    // Below about a quarter of a million cells read, waking the threads costs more than it saves.
    const double cells = double(deviceArea.width()) * deviceArea.height() * k * k / (ratio * ratio);
    const int threads = cells < double(1 << 18) ? 1 : MdlGame::StepThreads();
    MdlGame::ParallelForUnlessBusy(threads, bands, [&](int, int band) {
        QRect part = deviceArea;
        part.setTop(deviceArea.top() + band * BandRows);
        part.setBottom(std::min(deviceArea.bottom(), part.top() + BandRows - 1));
        if (k > 1)
            RenderScaled(terrain, target, part, ratio, k);
        else
            RenderOneToOne(terrain, target, part, ratio);
    });
}

void FrmLarge::paintEvent(QPaintEvent *event)
{
    lastPaint_.start();
    const double ratio = devicePixelRatioF();
    QPainter painter(this);
    if (QImage *direct = Views::BackingImage(*this, painter)) {
        for (const QRect &exposed : event->region()) {
            const QRect area = DeviceRect(exposed) & direct->rect();
            if (!area.isEmpty())
                RenderCells(*direct, area);
        }
    } else {
        const QSize deviceSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
        if (cells_.size() != deviceSize)
            cells_ = QImage(deviceSize, QImage::Format_RGB32);
        for (const QRect &exposed : event->region()) {
            const QRect area = DeviceRect(exposed) & cells_.rect();
            if (area.isEmpty())
                continue;
            RenderCells(cells_, area);
            const QRectF target(
                area.x() / ratio, area.y() / ratio, area.width() / ratio, area.height() / ratio);
            painter.drawImage(target, cells_, area);
        }
    }
    const QRect outline = Sh.Bounds();
    for (const QRect &edge : EdgesOf(outline))
        painter.fillRect(edge, OutlineColour);
}
