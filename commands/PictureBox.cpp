/*
 * Keeps one QImage as the content of a widget whose size follows it. Whole pictures, whether
 * blank, loaded or handed over, come in through SetPicture, which checks the size before it
 * replaces anything; PSet then alters single pixels. Release empties image and widget together,
 * and Pict picks the box that callers share.
 */
#include "PictureBox.h"

#include "Host.h"
#include "Picture.h"
#include "RunTimeError.h"
#include "TerrainLimits.h"
#include "WholeFiles.h"

#include <QPainter>

namespace {

// A null QImage measures 0 by 0, so it is refused here as well; the box is emptied through Release
// instead.
void CheckSize(int width, int height)
{
    if (width < 1 || height < 1 || width > MdlGame::MaxDimension || height > MdlGame::MaxDimension)
        throw MdlGame::RunTimeError(MdlGame::ErrorCode::Overflow);
}

} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    hide();
}

void PictureBox::SetPictureSize(int width, int height)
{
    CheckSize(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw MdlGame::RunTimeError(MdlGame::ErrorCode::OutOfMemory);
    image.fill(Qt::white);
    SetPicture(std::move(image));
}

void PictureBox::PSet(int x, int y, QRgb colour)
{
    if (!image_.valid(x, y))
        return;
    // An indexed picture (a loaded 1-bit BMP) takes palette indices, not colours.
    if (image_.format() != QImage::Format_RGB32)
        image_ = image_.convertToFormat(QImage::Format_RGB32);
    image_.setPixel(x, y, colour);
    update(x, y, 1, 1);
}

std::int32_t PictureBox::Point(int x, int y) const
{
    if (!image_.valid(x, y))
        return -1;
    // Drops the alpha byte: opaque red 0xFFFF0000 reads as 0xFF0000, and no colour can be mistaken
    // for the -1 above.
    return std::int32_t(image_.pixel(x, y) & 0x00FFFFFFu);
}

void PictureBox::SetPicture(QImage image)
{
    CheckSize(image.width(), image.height());
    image_ = std::move(image);
    resize(image_.size());
    update();
}

void PictureBox::Release()
{
    image_ = QImage();
    resize(0, 0);
}

void PictureBox::LoadPicture(const QString &path)
{
    const QByteArray bytes = Files::ReadWholeFile(path);
    SetPicture(Codec::DecodePicture(bytes));
}

void PictureBox::SavePicture(const QString &path) const
{
    // The check sits inside the writer, so an encoder that put out no bytes ends in an error
    // before an empty file can replace the one at path.
    Files::WriteFileAtomically(path, [&](MdlGame::ByteSink &out) {
        Codec::EncodeBmp(image_, out);
        if (out.Written() == 0)
            throw MdlGame::RunTimeError(MdlGame::ErrorCode::DeviceIo);
    });
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

namespace MdlGame {

PictureBox &Pict()
{
    if (PictureBox *shown = CurrentHost().Pict())
        return *shown;
    // Never shown and kept to the end of the run, like the task-bar window's own box.
    static PictureBox *fallback = new PictureBox;
    return *fallback;
}

} // namespace MdlGame
