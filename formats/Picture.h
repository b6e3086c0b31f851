#pragma once

// Terrains as pictures, one pixel per cell: pure black, whatever its alpha, is a dead cell, any
// other colour a live one; an exported picture is exactly black and white.

#include "ByteRange.h"
#include "ByteSink.h"
#include "Terrain.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace Codec {

using MdlGame::TerrainArray;

// Decodes a BMP file. Throws MdlGame::RunTimeError 481 for anything else, a picture in another
// format included, and for a BMP shorter than its header says (which Qt would fill with
// garbage).
QImage DecodePicture(QByteArrayView bytes);

// From the first bytes of a BMP file (PictureHeadSize, fewer when the file is shorter): how long
// the whole file is, its pixel array included. Anything not a BMP header, or sizes that no file
// could hold, need nothing beyond the bytes given.
ByteRange PictureExtent(QByteArrayView head);
constexpr int PictureHeadSize = 54;
// The same for a picture whose file length tells nothing (gzip): nothing beyond the head either
// for one that DecodePicture or ImportImage would refuse by its size alone (a side beyond
// MaxDimension, more pixel data than the decoder allocates), which would otherwise be expanded
// as far as its header says.
ByteRange DecodableExtent(QByteArrayView head);

// ResizeTerrain to the image's size, then each cell's Current from its pixel's colour (never its
// palette index). Throws MdlGame::RunTimeError for a null image or a size outside 1 to 32767
// (terrain untouched) and for cells that cannot be allocated.
void ImportImage(const QImage &image);

// Format_Mono with the colour table {black, white}: index 1 is a live cell.
QImage ExportImage(const TerrainArray &terrain);

// The image as a BMP file, into a sink a line at a time or as one array. Throws
// MdlGame::RunTimeError 481 when it cannot be encoded.
void EncodeBmp(const QImage &image, MdlGame::ByteSink &out);
QByteArray EncodeBmp(const QImage &image);

} // namespace Codec
