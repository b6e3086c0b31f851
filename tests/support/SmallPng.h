#pragma once

// A tiny valid PNG, for the readers that must refuse a picture that is not a BMP.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

inline QByteArray SmallPng()
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}
