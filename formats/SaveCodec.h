#pragma once

// The save file (".kox"): a 13-byte header and one checked record per row, plain (version 1,
// one bit per cell) or compressed (version 2, runs of at most eight cells as 4-bit digits).

#include "BoxIcon.h"
#include "ByteRange.h"
#include "ByteSink.h"
#include "Terrain.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Codec {

using MdlGame::TerrainArray;

using MdlGame::BoxIcon;

// One of the reader's four messages, as the load command shows it in a box.
struct ReaderMessage
{
    int number;
    QString text;
    QString title;
    BoxIcon icon;
};

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // Called synchronously; a row message is delivered before the next row is decoded.
    virtual void Show(const ReaderMessage &message) = 0;
};

// version 1: plain, version 2: compressed; anything else throws std::invalid_argument. Each
// dimension is stored as its low 16 bits. Into a sink a chunk at a time, or as one array.
void WriteSaveFile(const TerrainArray &terrain, int version, MdlGame::ByteSink &out);
QByteArray WriteSaveFile(const TerrainArray &terrain, int version);

enum class ReadResult { Loaded, Refused };

// Refuses the file with message 1, 2 or 3 (the terrain untouched), or re-creates
// MdlGame::Terrain with ResizeTerrain and sets every cell's Current, reporting each damaged row
// with message 4 and loading on. Throws MdlGame::RunTimeError for a dimension of 0 or of 32768
// and more, for cells that cannot be allocated and for a file that ends too early; all three
// are found before the terrain is touched. Never reads outside bytes.
ReadResult ReadSaveFile(QByteArrayView bytes, MessageSink &sink);

// From the first bytes of a save file (its 13-byte header, fewer when the file is shorter): how
// long the whole file can be. Exact for a plain body; for a compressed one, from a body of
// runs of eight cells to one of single cells. A header the reader refuses, or dimensions it
// does not take, need nothing beyond the header.
ByteRange SaveFileExtent(QByteArrayView head);
constexpr int SaveFileHeaderSize = 13;

// The last `digits` characters of value's binary notation padded with "0" to eight characters:
// ToBinaryDigits(5, 8) is "00000101".
QString ToBinaryDigits(int value, int digits);

// The reader's messages, for the tests and for anyone who shows them differently.
ReaderMessage UnknownVersionMessage();
ReaderMessage DamagedHeaderMessage();
ReaderMessage ForeignFileMessage();
ReaderMessage DamagedRowMessage(int rowNumber);

} // namespace Codec
