#include "FrmLarge.h"

#include "FrmLoupe.h"
#include "InputCodes.h"
#include "MdlGame.h"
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

constexpr QRgb Alive = 0xFFFFFFFF;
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
    : Toolkit::Form(
        nullptr, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Sh(*this,
          QRect(Toolkit::TwipsToPixelsX(1950), Toolkit::TwipsToPixelsY(1905),
              Toolkit::TwipsToPixelsX(2640), Toolkit::TwipsToPixelsY(2070)))
{
    setWindowTitle(QStringLiteral("Vue d'ensemble"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    move(Toolkit::TwipsToPixelsX(45), Toolkit::TwipsToPixelsY(330));
    setFixedSize(Toolkit::TwipsToPixelsX(8595), Toolkit::TwipsToPixelsY(7335));
}

void FrmLarge::Form_Paint()
{
    update();
}

QSize FrmLarge::FitInnerSize(QSize wanted)
{
    // The screen bounds the window as it would on a system that keeps windows on screen; it
    // also keeps the retained picture to the size of a screen for a 32767-wide terrain.
    const QScreen *on = screen();
    QSize room = on ? on->availableGeometry().size() : wanted;
    room -= frameGeometry().size() - size();
    setFixedSize(wanted.boundedTo(room).expandedTo(QSize(1, 1)));
    return size();
}

void FrmLarge::Form_GotFocus()
{
    if (Toolkit::Shell().RememberActiveForm)
        Toolkit::Shell().RememberActiveForm(this);
}

void FrmLarge::Form_QueryUnload(std::int16_t &cancel)
{
    if (Toolkit::Shell().ConfirmQuit)
        Toolkit::Shell().ConfirmQuit(cancel);
}

void FrmLarge::Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift)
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
    Sh.SetTop(float(top));
    Sh.SetLeft(float(left));
    ZoomArea.Left = std::int32_t(left);
    ZoomArea.Top = std::int32_t(top);
    FrmLoupe::Instance()->RefreshTerrain();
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
    const double left = MdlGame::ClampZoomOrigin<double>(
        x - ZoomArea.Width / 2.0, ZoomArea.Width, Terrain.DimX());
    const double top = MdlGame::ClampZoomOrigin<double>(
        y - ZoomArea.Height / 2.0, ZoomArea.Height, Terrain.DimY());
    Sh.SetTop(float(top));
    Sh.SetLeft(float(left));
    ZoomArea.Left = std::int32_t(std::nearbyint(left));
    ZoomArea.Top = std::int32_t(std::nearbyint(top));
    FrmLoupe::Instance()->RefreshTerrain();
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
    return QRect(left, top, right - left, bottom - top) & cells_.rect();
}

// Every device pixel shows the cell under its centre: black outside the terrain, so that a
// terrain smaller than the window sits in the top-left corner and nothing stale remains. The
// work goes in square tiles because the terrain runs by columns and the picture by rows.
void FrmLarge::RenderCells(QRect deviceArea)
{
    const double ratio = devicePixelRatioF();
    const int dimX = Terrain.DimX();
    const int dimY = Terrain.DimY();
    std::vector<const MdlGame::Cell *> columnOf(std::size_t(deviceArea.width()));
    for (int i = 0; i < deviceArea.width(); ++i) {
        const int x = int((deviceArea.x() + i + 0.5) / ratio);
        columnOf[std::size_t(i)] = x < dimX ? Terrain.Column(x) : nullptr;
    }
    constexpr int Tile = 32;
    for (int top = deviceArea.top(); top <= deviceArea.bottom(); top += Tile) {
        const int bottom = std::min(top + Tile - 1, deviceArea.bottom());
        for (int first = 0; first < deviceArea.width(); first += Tile) {
            const int last = std::min(first + Tile, deviceArea.width());
            for (int dy = top; dy <= bottom; ++dy) {
                QRgb *line = reinterpret_cast<QRgb *>(cells_.scanLine(dy)) + deviceArea.x();
                const int y = int((dy + 0.5) / ratio);
                if (y >= dimY) {
                    std::fill(line + first, line + last, Dead);
                    continue;
                }
                for (int i = first; i < last; ++i) {
                    const MdlGame::Cell *column = columnOf[std::size_t(i)];
                    line[i] = column && column[y].Current == MdlGame::True ? Alive : Dead;
                }
            }
        }
    }
}

void FrmLarge::paintEvent(QPaintEvent *event)
{
    const double ratio = devicePixelRatioF();
    const QSize deviceSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (cells_.size() != deviceSize)
        cells_ = QImage(deviceSize, QImage::Format_RGB32);
    QPainter painter(this);
    for (const QRect &exposed : event->region()) {
        const QRect area = DeviceRect(exposed);
        if (area.isEmpty())
            continue;
        RenderCells(area);
        const QRectF target(
            area.x() / ratio, area.y() / ratio, area.width() / ratio, area.height() / ratio);
        painter.drawImage(target, cells_, area);
    }
    const QRect outline = Sh.Bounds();
    for (const QRect &edge : EdgesOf(outline))
        painter.fillRect(edge, OutlineColour);
}
