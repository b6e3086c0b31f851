#pragma once

// Bytes of hostile files, shared by the tables that hand them to the load command and to the
// command-line runner.

#include "Picture.h"
#include "SmallPng.h"
#include "Terrain.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>

namespace HostileFiles {

// A save-file header with a correct check byte for any version and dimensions (the low 16 bits
// of each, as the writer stores them).
inline QByteArray Header(int version, int dimX, int dimY)
{
    QByteArray header("Kotrab");
    header += char(0);
    header += char(version);
    header += char((dimX >> 8) & 0xFF);
    header += char(dimX & 0xFF);
    header += char((dimY >> 8) & 0xFF);
    header += char(dimY & 0xFF);
    std::uint8_t check = 0xFF;
    for (const char byte : header)
        check ^= std::uint8_t(byte);
    return header + char(check);
}

inline QByteArray WithLe32(QByteArray bytes, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A complete 1-bit picture of width x height, all white.
inline QByteArray MonoBmp(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    image.fill(1);
    return Codec::EncodeBmp(image);
}

// An 8-bit picture of one row whose palette holds only black and white and whose pixels are
// the indices given, past the palette or not.
inline QByteArray IndexedBmp(const QList<uchar> &indices)
{
    QImage image(int(indices.size()), 1, QImage::Format_Indexed8);
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    for (qsizetype x = 0; x < indices.size(); ++x)
        image.scanLine(0)[x] = indices[x];
    return Codec::EncodeBmp(image);
}

// The headers of a complete 1-bit picture of width x height, without its pixel array.
inline QByteArray MonoBmpHead(int width, int height)
{
    QByteArray head = MonoBmp(1, 1);
    const quint32 offset = quint32(head.size() - 4);
    head.truncate(offset);
    const quint32 pixels = quint32((width + 31) / 32 * 4) * quint32(height);
    head = WithLe32(head, 2, offset + pixels);
    head = WithLe32(head, 18, std::uint32_t(width));
    head = WithLe32(head, 22, std::uint32_t(height));
    return WithLe32(head, 34, pixels);
}

} // namespace HostileFiles
