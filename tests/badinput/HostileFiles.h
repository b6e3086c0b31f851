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

} // namespace HostileFiles
