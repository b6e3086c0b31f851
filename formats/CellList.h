#pragma once

// The live-cell list: a text of numbers, the width and the height first, then one x and y pair
// per live cell. Items are separated by a comma or a line end, with any blanks around them;
// blank lines are skipped. Each item may carry a sign, a fraction and an exponent and is
// rounded to the nearest whole number, a half going to the even one.

#include "ByteSink.h"
#include "ByteSource.h"
#include "Terrain.h"

#include <QByteArray>
#include <QIODevice>

namespace Codec {

using MdlGame::TerrainArray;

// Reads from the current position of in, a chunk at a time, then ResizeTerrain(width, height)
// and sets each listed cell's Current. Throws MdlGame::RunTimeError: 13 for an item that is not
// a number (or an empty item between two commas), 62 when the list ends before the height or
// after the first item of a pair, 6 or 9 for a width or height outside 1 to 32767, 7 when the
// terrain cannot be allocated, 9 for a cell outside the terrain (nothing written for it), 57 when
// the device fails. Cells set before an error stay set.
void ReadCellList(QIODevice &in);
// The same from a source (a file, a pipe, a gzip stream), whose failed reads throw their own
// errors.
void ReadCellList(MdlGame::ByteSource &in);

// "width,height" then one "x,y" line per live cell, rows from the top, each row from the left;
// lines end in CR LF. Into a sink a chunk at a time, or as one array.
void WriteCellList(const TerrainArray &terrain, MdlGame::ByteSink &out);
QByteArray WriteCellList(const TerrainArray &terrain);

} // namespace Codec
