#include "FrmLoupe.h"

#include "BackingImage.h"
#include "FrmLarge.h"
#include "History.h"
#include "InputCodes.h"
#include "MdlGame.h"
#include "Toolkit.h"
#include "WindowHints.h"
#include "ZoomArea.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <limits>

using MdlGame::Terrain;
using MdlGame::ZoomArea;
using Picture = ImageArray::Picture;

namespace {

QImage FramedSquare(QRgb frame, QRgb square, int pitch = FrmLoupe::CellPitch)
{
    QImage picture(pitch, pitch, QImage::Format_RGB32);
    picture.fill(frame);
    for (int y = 1; y < pitch - 1; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        std::fill(line + 1, line + pitch - 1, square);
    }
    return picture;
}

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;

std::int64_t GridImages(QSize inner, int pitch)
{
    return std::int64_t(inner.width() / pitch) * (inner.height() / pitch);
}

bool FitsInt32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min()
        && value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

QRect ImageArray::Geometry(std::int32_t index) const
{
    const int pitch = pitch_;
    return QRect(pitch * (index % columns_), pitch * (index / columns_), pitch, pitch);
}

std::optional<std::int32_t> ImageArray::At(QPoint point) const
{
    if (point.x() < 0 || point.y() < 0)
        return std::nullopt;
    const std::int64_t column = point.x() / pitch_;
    const std::int64_t row = point.y() / pitch_;
    if (column >= columns_)
        return std::nullopt;
    const std::int64_t index = column + row * columns_;
    if (index > UBound())
        return std::nullopt;
    return std::int32_t(index);
}

FrmLoupe *FrmLoupe::Instance()
{
    static QPointer<FrmLoupe> instance;
    if (!instance)
        instance = new FrmLoupe;
    return instance;
}

FrmLoupe::FrmLoupe()
    : Toolkit::Form(
        nullptr, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ImgOff(FramedSquare(White, Black))
    , ImgOn(FramedSquare(Black, White))
    , offPicture_(ImgOff)
    , onPicture_(ImgOn)
{
    setWindowTitle(QStringLiteral("Zoom"));
    setAccessibleName(QStringLiteral("Zoom"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    background_ = palette().color(QPalette::Window).rgb();
    setGeometry(Toolkit::TwipsToPixelsX(45), Toolkit::TwipsToPixelsY(330),
        Toolkit::TwipsToPixelsX(7995), Toolkit::TwipsToPixelsY(7395));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &FrmLoupe::Timer1_Timer);
    Timer1.start();
}

void FrmLoupe::Form_GotFocus()
{
    MdlGame::CurrentHost().RememberActiveForm(this);
}

void FrmLoupe::Form_QueryUnload(std::int16_t &cancel)
{
    MdlGame::CurrentHost().ConfirmQuit(cancel);
}

void FrmLoupe::showEvent(QShowEvent *event)
{
    Toolkit::AskForCloseButtonOnly(this);
    Toolkit::Form::showEvent(event);
}

void FrmLoupe::resizeEvent(QResizeEvent *event)
{
    Timer1.start();
    Toolkit::Form::resizeEvent(event);
}

std::optional<std::int32_t> FrmLoupe::CellIndex(std::int32_t column, std::int32_t row) const
{
    const std::int64_t index = column + std::int64_t(row) * (std::int64_t(ZoomArea.Width) + 1);
    if (!FitsInt32(index))
        return std::nullopt;
    return std::int32_t(index);
}

// The rebuild reads the inner size at the tick, places the images and then shows the terrain
// in them at once, so that no image shows a cell that is not there.
void FrmLoupe::Timer1_Timer()
{
    // A window grown at the smallest cells may hold more images than an index reaches: the
    // next level that fits is taken instead.
    int pitch = Img.pitch_;
    for (int level : Levels)
        if (level > pitch && !Offered(pitch))
            pitch = level;
    if (pitch != Img.pitch_) {
        Img.pitch_ = pitch;
        offPicture_ = FramedSquare(White, Black, pitch);
        onPicture_ = FramedSquare(Black, White, pitch);
    }
    Img.pictures_.resize(1);
    const std::int32_t columns = width() / pitch;
    const std::int32_t rows = height() / pitch;
    ZoomArea.Width = columns - 1;
    ZoomArea.Height = rows - 1;
    Img.columns_ = std::max(columns, 1);
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            const std::optional<std::int32_t> index = CellIndex(c, r);
            if (!index || *index > LastImageIndex)
                continue;
            if (*index > 0)
                Img.pictures_.push_back(Picture::Off);
            else
                Img.pictures_[0] = Picture::Off;
        }
        if (std::int64_t(r + 1) * columns > LastImageIndex)
            break;
    }
    Timer1.stop();
    update();
    MdlGame::FitZoomArea();
    RefreshTerrain();
    // The zoom area now has the new grid's extent, and perhaps another origin.
    MdlGame::ShowCounters();
}

bool FrmLoupe::Offered(int pitch) const
{
    return GridImages(size(), pitch) <= std::int64_t(LastImageIndex) + 1;
}

bool FrmLoupe::ZoomIn(QPoint anchor)
{
    for (int level : Levels)
        if (level > Img.pitch_)
            return SetPitch(level, anchor);
    return false;
}

bool FrmLoupe::ZoomOut(QPoint anchor)
{
    for (auto level = std::rbegin(Levels); level != std::rend(Levels); ++level)
        if (*level < Img.pitch_)
            return SetPitch(*level, anchor);
    return false;
}

// The cell under the anchor stays under it: the origin moves by the difference of the columns
// and rows that lie before the anchor at the two levels. The grid is rebuilt at once.
bool FrmLoupe::SetPitch(int pitch, QPoint anchor)
{
    if (pitch == Img.pitch_ || std::find(std::begin(Levels), std::end(Levels), pitch) == std::end(Levels)
        || !Offered(pitch))
        return false;
    anchor = QPoint(std::clamp(anchor.x(), 0, std::max(0, width() - 1)),
        std::clamp(anchor.y(), 0, std::max(0, height() - 1)));
    const std::int64_t cellX = ZoomArea.Left + std::int64_t(anchor.x() / Img.pitch_);
    const std::int64_t cellY = ZoomArea.Top + std::int64_t(anchor.y() / Img.pitch_);
    ZoomArea.Left = std::int32_t(std::max<std::int64_t>(0, cellX - anchor.x() / pitch));
    ZoomArea.Top = std::int32_t(std::max<std::int64_t>(0, cellY - anchor.y() / pitch));
    Img.pitch_ = pitch;
    offPicture_ = FramedSquare(White, Black, pitch);
    onPicture_ = FramedSquare(Black, White, pitch);
    Timer1_Timer();
    return true;
}

void FrmLoupe::ShowPicture(std::int32_t index, Picture picture)
{
    Picture &shown = Img.pictures_[std::size_t(index)];
    if (shown == picture)
        return;
    shown = picture;
    if (!collecting_) {
        update(Img.Geometry(index));
        return;
    }
    changed_[std::size_t(index)] = true;
}

// Ends at the first thing that cannot be done (no such image, no column, a cell outside the
// terrain) with nothing changed, and then answers False.
MdlGame::Bool16 FrmLoupe::UpdateCell(std::int32_t index, std::int32_t action)
{
    const std::int64_t columns = std::int64_t(ZoomArea.Width) + 1;
    if (!Img.Exists(index) || columns <= 0 || !FitsInt32(columns))
        return MdlGame::False;
    const std::int64_t x = index % columns + ZoomArea.Left;
    const std::int64_t y = index / columns + ZoomArea.Top;
    if (!FitsInt32(x) || !FitsInt32(y) || !Terrain.Contains(x, y)) {
        if (action == Show)
            ShowPicture(index, Picture::Outside);
        return MdlGame::False;
    }
    const bool alive = Terrain.Get(int(x), int(y));
    const bool shown = action == Toggle ? !alive
        : action == MakeAlive           ? true
        : action == MakeDead            ? false
                                        : alive;
    ShowPicture(index, shown ? Picture::On : Picture::Off);
    // Written only when it changes, so that the step does not recompute around a mere refresh.
    if (shown != alive)
        Terrain.Set(int(x), int(y), shown);
    return shown ? MdlGame::True : MdlGame::False;
}

void FrmLoupe::RefreshTerrain()
{
    std::int64_t count = 0;
    const std::int64_t images = std::int64_t(Img.UBound()) + 1;
    changed_.assign(std::size_t(images), false);
    collecting_ = true;
    // UpdateCell(i, Show) for every image, in another order: down each column of the zoom area,
    // so that the terrain is read down its own columns, with the image's row counted along
    // instead of divided out. The refresh runs after every step.
    const std::int64_t columns = std::int64_t(ZoomArea.Width) + 1;
    if (columns > 0 && FitsInt32(columns)) {
        for (std::int64_t column = 0; column < std::min(columns, images); ++column) {
            const std::int64_t x = column + ZoomArea.Left;
            if (x < 0 || x >= Terrain.DimX()) {
                for (std::int64_t i = column; i < images; i += columns)
                    ShowPicture(std::int32_t(i), Picture::Outside);
                continue;
            }
            std::int64_t y = ZoomArea.Top;
            for (std::int64_t i = column; i < images; i += columns, ++y) {
                if (y < 0 || y >= Terrain.DimY()) {
                    ShowPicture(std::int32_t(i), Picture::Outside);
                    continue;
                }
                const bool alive = Terrain.Get(int(x), int(y));
                ShowPicture(std::int32_t(i), alive ? Picture::On : Picture::Off);
                count += alive;
            }
        }
    }
    collecting_ = false;
    // Runs of changed images, row by row and left to right: the banded order a region keeps.
    std::vector<QRect> runs;
    for (std::int64_t rowStart = 0, row = 0; rowStart < images; rowStart += Img.columns_, ++row) {
        const std::int64_t rowEnd = std::min(rowStart + Img.columns_, images);
        for (std::int64_t first = rowStart; first < rowEnd;) {
            if (!changed_[std::size_t(first)]) {
                ++first;
                continue;
            }
            std::int64_t last = first;
            while (last + 1 < rowEnd && changed_[std::size_t(last + 1)])
                ++last;
            const int pitch = Img.pitch_;
            runs.emplace_back(int(first - rowStart) * pitch, int(row) * pitch,
                int(last - first + 1) * pitch, pitch);
            first = last + 1;
        }
    }
    if (!runs.empty()) {
        QRegion region;
        region.setRects(runs.data(), int(runs.size()));
        update(region);
    }
    Describe(count);
}

void FrmLoupe::Describe(std::int64_t count)
{
    setAccessibleDescription(QStringLiteral("%1 x %2 cellules à partir de la colonne %3, ligne %4, "
                                            "%5 pixels par cellule, %6 cellule(s) active(s)")
                                 .arg(std::int64_t(ZoomArea.Width) + 1)
                                 .arg(std::int64_t(ZoomArea.Height) + 1)
                                 .arg(ZoomArea.Left)
                                 .arg(ZoomArea.Top)
                                 .arg(Img.pitch_)
                                 .arg(count));
}

void FrmLoupe::Img_Click(std::int16_t Index)
{
    if (!MdlGame::BeginEdit())
        return;
    UpdateCell(Index, Toggle);
    MdlGame::ShowCounters();
}

void FrmLoupe::Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift)
{
    FrmLarge::Instance()->Form_KeyDown(KeyCode, Shift);
}

void FrmLoupe::keyPressEvent(QKeyEvent *event)
{
    Form_KeyDown(Views::KeyCodeOf(*event), Views::ShiftOf(event->modifiers()));
    event->accept();
}

// A click is a press and a release of the left button on the same image.
void FrmLoupe::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = Img.At(event->position().toPoint());
        lastPoint_ = event->position().toPoint();
        dragging_ = false;
    }
}

// Ctrl with the wheel changes the zoom level around the cell under the pointer.
void FrmLoupe::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (!(event->modifiers() & Qt::ControlModifier) || delta == 0) {
        event->ignore();
        return;
    }
    const QPoint anchor = event->position().toPoint();
    if (delta > 0)
        ZoomIn(anchor);
    else
        ZoomOut(anchor);
    event->accept();
}

void FrmLoupe::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (dragging_) {
        DragTo(event->position().toPoint());
        dragging_ = false;
        pressed_.reset();
        return;
    }
    const std::optional<std::int32_t> released = Img.At(event->position().toPoint());
    if (released && released == pressed_)
        Img_Click(std::int16_t(*released));
    pressed_.reset();
}

// Draws the exposed part of the window from the picture state of the images, row of pixels by
// row of pixels, into a 32-bit image where window pixel p lies at p - shift.
void FrmLoupe::RenderGrid(QImage &target, QRect area, QPoint shift) const
{
    const qsizetype stride = target.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *const base = reinterpret_cast<QRgb *>(target.bits()) - shift.y() * stride - shift.x();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb *const line = base + y * stride;
        const int pitch = Img.pitch_;
        const std::int64_t rowStart = std::int64_t(y / pitch) * Img.columns_;
        const int inCell = y % pitch;
        const QRgb *const onLine = reinterpret_cast<const QRgb *>(onPicture_.constScanLine(inCell));
        const QRgb *const offLine
            = reinterpret_cast<const QRgb *>(offPicture_.constScanLine(inCell));
        for (int x = area.left(); x <= area.right();) {
            const int column = x / pitch;
            const int end = std::min((column + 1) * pitch, area.right() + 1);
            const std::int64_t index = rowStart + column;
            const Picture picture = column < Img.columns_ && index <= Img.UBound()
                ? Img.pictures_[std::size_t(index)]
                : Picture::None;
            if (picture == Picture::None || picture == Picture::Outside) {
                std::fill(line + x, line + end, background_);
            } else {
                const QRgb *from = picture == Picture::On ? onLine : offLine;
                if (end - x == pitch)
                    std::memcpy(line + x, from, std::size_t(pitch) * sizeof(QRgb));
                else
                    std::copy(from + x % pitch, from + x % pitch + (end - x), line + x);
            }
            x = end;
        }
    }
}

// A refresh exposes only the changed images, often thousands of small squares: they are drawn
// straight into the backing store where possible, else through one image per exposed part.
void FrmLoupe::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    QImage *direct = devicePixelRatioF() == 1.0 ? Views::BackingImage(*this, painter) : nullptr;
    for (const QRect &exposed : event->region()) {
        if (direct) {
            const QRect area = exposed & direct->rect();
            if (!area.isEmpty())
                RenderGrid(*direct, area, QPoint(0, 0));
            continue;
        }
        QImage part(exposed.size(), QImage::Format_RGB32);
        RenderGrid(part, exposed, exposed.topLeft());
        painter.drawImage(exposed, part);
    }
}
