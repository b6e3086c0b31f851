#pragma once

// The hidden picture box through which pictures are exported and imported: it keeps what is
// drawn on it, measures in pixels and takes the size of any picture loaded into it.

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    int ScaleWidth() const { return image_.width(); }
    int ScaleHeight() const { return image_.height(); }

    // A white picture of the given size. Throws RunTimeError for a size outside 1 to 32767 or
    // one that cannot be allocated.
    void SetPictureSize(int width, int height);
    void PSet(int x, int y, QRgb colour);
    // The colour of pixel (x, y) as 0xRRGGBB, pure black reading as 0; -1 outside the picture.
    std::int32_t Point(int x, int y) const;

    const QImage &Picture() const { return image_; }
    // Takes image as what is drawn, at its size. Throws RunTimeError for a size outside 1 to
    // 32767.
    void SetPicture(QImage image);

    // Lets go of what is drawn: the box then has no picture and no size.
    void Release();

    // Replaces what is drawn by the picture file at path. Throws RunTimeError (nothing changed)
    // when it cannot be read or decoded.
    void LoadPicture(const QString &path);
    // Writes what is drawn as a BMP file at path, replacing it only once complete. Throws
    // RunTimeError.
    void SavePicture(const QString &path) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

namespace MdlGame {

// The host's picture box (the task-bar window's); without one, an internal hidden one.
PictureBox &Pict();

} // namespace MdlGame
