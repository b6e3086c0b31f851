#pragma once

// The overview window: the whole terrain at one pixel per cell, or at k x k cells per pixel
// when that does not fit on the screen, with the zoom area outlined.

#include "Form.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cstdint>

class FrmLarge;

// The overview's rectangle outline. Left and Top may be fractional (the mouse centres the zoom
// area on half cells); it is drawn on the nearest pixels, ties to even, as the zoom area is.
class RectangleOutline
{
public:
    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void SetLeft(float left);
    void SetTop(float top);
    void SetWidth(float width);
    void SetHeight(float height);
    // The client-area pixels the outline covers (empty when it has a negative size).
    QRect Bounds() const;

private:
    friend class FrmLarge;
    explicit RectangleOutline(FrmLarge &owner, QRect design);
    void Set(float &field, float value);

    FrmLarge &owner_;
    float left_;
    float top_;
    float width_;
    float height_;
};

class FrmLarge : public Toolkit::Form
{
    Q_OBJECT

public:
    // Created hidden on first use; the same window for the rest of the run.
    static FrmLarge *Instance();

    // Redraws the whole terrain (on the next pass of the event loop).
    void Form_Paint();
    // The same, but no sooner than one display frame after the last repaint began: a terrain
    // stepped faster than the display shows is drawn once a frame, at its latest state.
    void PaintAtDisplayRate();
    // Arrow keys (37 to 40) move the zoom area by a cell, by five with Shift alone (mask 1);
    // Space steps once, Return starts or pauses the simulation.
    void Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
    // All three centre the zoom area on the pointer while the left button alone is involved.
    void Form_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Form_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Form_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // Gives the client area one pixel per cell of a terrain of the given size when that fits
    // between the window's place and the screen's available edges, else one pixel per k x k
    // cells with k the smallest whole number that fits; returns the size applied. The user
    // cannot resize the window.
    QSize FitInnerSize(QSize terrain);
    // Cells per pixel along each side, 1 when the whole terrain fits at one pixel per cell.
    int Scale() const { return scale_; }
    // Places Sh over the zoom area given in cells, through the scale.
    void PlaceOutline(double left, double top);
    void SizeOutline(double width, double height);

    // What assistive technology reads: the terrain's size, the scale and the live count.
    void DescribeLiveCount(std::int64_t liveCount);

    // Text after the window's own caption, "Vue d'ensemble" and the scale when it is not 1:1
    // (what is known about the run), empty for none.
    void SetCaptionSuffix(const QString &suffix);

    RectangleOutline Sh;

protected:
    void Form_GotFocus() override;
    void Form_QueryUnload(std::int16_t &cancel) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class RectangleOutline;
    FrmLarge();
    void MoveZoomAreaTo(std::int16_t button, float x, float y);
    void MoveZoomAreaByKey(std::int16_t KeyCode, std::int16_t Shift);
    void OutlineChanged(QRect before);
    void RenderCells(QImage &target, QRect deviceArea);
    void UpdateTitle();
    QRect DeviceRect(QRect logical) const;

    // One pixel per device pixel, rebuilt from the terrain for each exposed area, so that the
    // picture stays crisp at a fractional device pixel ratio; used when the painter does not
    // write straight into the window's backing store.
    QImage cells_;
    QElapsedTimer lastPaint_;
    QTimer paintDue_;
    int scale_ = 1;
    QString captionSuffix_;
};
