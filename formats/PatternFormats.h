#pragma once

#include "ByteSink.h"
#include "ByteSource.h"
#include "Pattern.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <optional>

namespace Patterns {

// Readers throw PatternError with a message naming the fault and, where it helps, the line. They
// read their source a chunk at a time and stop at the first fault; the byte-array forms read
// bytes already in memory.
Pattern ReadRle(MdlGame::ByteSource &source);
Pattern ReadRle(QByteArrayView bytes);
Pattern ReadPlaintext(MdlGame::ByteSource &source);
Pattern ReadPlaintext(QByteArrayView bytes);
Pattern ReadLife106(MdlGame::ByteSource &source);
Pattern ReadLife106(QByteArrayView bytes);
// "#Life 1.05": "#P x y" blocks of "." and "*" rows; rule 23/3 (#N) only.
Pattern ReadLife105(MdlGame::ByteSource &source);
Pattern ReadLife105(QByteArrayView bytes);
// Two-state macrocell "[M2]": the live cells' box comes from the node tree before anything is
// expanded, so a file describing more than a 32767 x 32767 box is refused cheaply.
Pattern ReadMacrocell(MdlGame::ByteSource &source);
Pattern ReadMacrocell(QByteArrayView bytes);
// The same, refusing before expanding a box of more than maxCells cells.
Pattern ReadMacrocell(MdlGame::ByteSource &source, std::int64_t maxCells);
Pattern ReadMacrocell(QByteArrayView bytes, std::int64_t maxCells);

// Writers give back exactly the terrain's live cells (Current flags), into a sink a chunk at a
// time (the caller finishes it) or as one array.
// RLE: the whole terrain as box and bounded plane, so positions and size survive a round trip.
void WriteRle(const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out);
QByteArray WriteRle(const MdlGame::TerrainArray &terrain);
// Plaintext: every row in full, so trailing dead cells and rows keep the terrain size.
void WritePlaintext(const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out);
QByteArray WritePlaintext(const MdlGame::TerrainArray &terrain);
// Life 1.06: one "x y" line per live cell in terrain coordinates; the format keeps no size.
void WriteLife106(const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out);
QByteArray WriteLife106(const MdlGame::TerrainArray &terrain);
// Macrocell: the terrain's top-left corner at the root's; the format keeps no size either.
void WriteMacrocell(const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out);
QByteArray WriteMacrocell(const MdlGame::TerrainArray &terrain);

enum class Format { Rle, Plaintext, Life106, Life105, Macrocell };
// By the file name's ending, without regard to case and to a final ".gz": .rle, .cells, .lif
// and .life (Life 1.06; the header line tells 1.05 apart), .mc.
std::optional<Format> FormatForFileName(const QString &fileName);
// By the first lines: "#Life 1.05", "#Life 1.06", "[M2]", an RLE header after "#" lines, a
// plaintext "!" comment or row. Not for gzip data: decompress first.
std::optional<Format> FormatForContent(MdlGame::ByteSource &source);
std::optional<Format> FormatForContent(QByteArrayView bytes);
Pattern Read(Format format, MdlGame::ByteSource &source);
Pattern Read(Format format, QByteArrayView bytes);
// Life 1.05 is read, not written: Life 1.06 says the same more simply.
void Write(Format format, const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out);
QByteArray Write(Format format, const MdlGame::TerrainArray &terrain);

// The one entry for a pattern file from outside: gzip undone whatever the name, the format by
// the name's ending, else by the content. Throws PatternError, "format de fichier non reconnu"
// when neither tells a format. The file is read once, a chunk at a time (the first lines twice
// when the content must tell the format); with stop, a raised flag ends the read between two
// chunks with MdlGame::ReadCancelled.
Pattern ReadPatternFile(const QString &fileName, MdlGame::ByteSource &file,
    const std::atomic<bool> *stop = nullptr);
Pattern ReadPatternFile(const QString &fileName, QByteArrayView bytes);
QString UnknownFormatMessage();

} // namespace Patterns
