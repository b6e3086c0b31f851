#pragma once

#include "Pattern.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace Patterns {

// Readers throw PatternError with a message naming the fault and, where it helps, the line.
Pattern ReadRle(QByteArrayView bytes);
Pattern ReadPlaintext(QByteArrayView bytes);
Pattern ReadLife106(QByteArrayView bytes);

// Writers give back exactly the terrain's live cells (Current flags).
// RLE: the whole terrain as box and bounded plane, so positions and size survive a round trip.
QByteArray WriteRle(const MdlGame::TerrainArray &terrain);
// Plaintext: every row in full, so trailing dead cells and rows keep the terrain size.
QByteArray WritePlaintext(const MdlGame::TerrainArray &terrain);
// Life 1.06: one "x y" line per live cell in terrain coordinates; the format keeps no size.
QByteArray WriteLife106(const MdlGame::TerrainArray &terrain);

enum class Format { Rle, Plaintext, Life106 };
// By the file name's ending, without regard to case: .rle, .cells, .lif and .life.
std::optional<Format> FormatForFileName(const QString &fileName);
Pattern Read(Format format, QByteArrayView bytes);
QByteArray Write(Format format, const MdlGame::TerrainArray &terrain);

} // namespace Patterns
