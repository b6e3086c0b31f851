#pragma once

// The zoom window: the zoom area magnified, one picture of 16 pixels (8 or 32 at the other zoom
// levels) per cell, cells toggled by click. The user may resize it; its grid follows.

#include "Cell.h"
#include "Form.h"

#include <QImage>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <vector>

class FrmLoupe;

// The zoom window's array of cell pictures, indexed from 0. Element 0 is the template and
// always exists; the grid rebuild creates and destroys the others. All of them are drawn by
// the window itself from this state.
class ImageArray
{
public:
    // Outside: the image's cell lies beyond the terrain's edge; it shows the window's
    // background, never a cell.
    enum class Picture : std::uint8_t { None, Off, On, Outside };

    // The highest existing index (0 when only the template exists).
    std::int32_t UBound() const { return std::int32_t(pictures_.size()) - 1; }
    bool Exists(std::int32_t index) const { return index >= 0 && index <= UBound(); }
    Picture PictureOf(std::int32_t index) const { return pictures_.at(std::size_t(index)); }
    // Where the image lies in the window's client area.
    QRect Geometry(std::int32_t index) const;
    // The size of every image, in pixels: the zoom level.
    int Pitch() const { return pitch_; }
    // The image under a point of the client area, if any.
    std::optional<std::int32_t> At(QPoint point) const;

private:
    friend class FrmLoupe;
    std::vector<Picture> pictures_ { Picture::None };
    std::int32_t columns_ = 1; // of the grid the images were placed in
    int pitch_ = 16;
};

class FrmLoupe : public Toolkit::Form
{
    Q_OBJECT

public:
    // Created hidden on first use; the same window for the rest of the run.
    static FrmLoupe *Instance();

    // Shows the terrain in every image. The panel's count of the zoom area is the counters'
    // (ShowCounters), which every change of the zoom area or of its cells ends with.
    void RefreshTerrain();
    // The grid rebuild, run by Timer1 one tick after creation and after each resize.
    void Timer1_Timer();
    void Img_Click(std::int16_t Index);
    void Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift);

    QTimer Timer1;
    QImage ImgOff; // a dead cell: black square in a white frame
    QImage ImgOn; // a live cell: white square in a black frame
    ImageArray Img;

    // The size of a cell's picture at the start; the zoom levels are half and twice this.
    static constexpr int CellPitch = 16;
    static constexpr int Levels[] = { 8, 16, 32 };
    // A click carries a 16-bit index, so no image lies beyond it.
    static constexpr std::int32_t LastImageIndex = 32767;

    // The next zoom level up (bigger cells) or down, keeping the cell under the given point of
    // the client area where it is. A level whose grid would pass LastImageIndex is not
    // offered. Returns whether the level changed.
    bool ZoomIn(QPoint anchor);
    bool ZoomOut(QPoint anchor);
    bool SetPitch(int pitch, QPoint anchor);
    // Whether a grid of that pitch in the present window keeps every image's index 16-bit.
    bool Offered(int pitch) const;

protected:
    void Form_GotFocus() override;
    void Form_QueryUnload(std::int16_t &cancel) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    FrmLoupe();
    enum Action : std::int32_t { Show = 2, Toggle = 3, MakeAlive = 4, MakeDead = 5 };
    std::optional<std::int32_t> CellIndex(std::int32_t column, std::int32_t row) const;
    MdlGame::Bool16 UpdateCell(std::int32_t index, std::int32_t action);
    void ShowPicture(std::int32_t index, ImageArray::Picture picture);
    void RenderGrid(QImage &target, QRect area, QPoint shift) const;
    void Describe(std::int64_t count);

    // The two pictures at the present zoom level (ImgOff and ImgOn at 16 pixels).
    QImage offPicture_;
    QImage onPicture_;

    bool collecting_ = false; // inside RefreshTerrain: changed images are marked in changed_
    std::vector<std::uint8_t> changed_;
    QRgb background_ = 0;
    std::optional<std::int32_t> pressed_;

    // A drag with the left button paints the state opposite to the pressed cell's along the
    // pointer's path (FrmLoupeDrag.cpp).
    void DragTo(QPoint point);
    void PaintAlong(QPoint from, QPoint to);
    void PaintImageAt(std::int64_t column, std::int64_t row);
    bool dragging_ = false;
    bool dragAlive_ = false;
    QPoint lastPoint_;
};
