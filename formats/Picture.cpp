#include "Picture.h"

#include "BitBand.h"
#include "Collect.h"
#include "MdlGame.h"
#include "RowBand.h"
#include "RunTimeError.h"
#include "TerrainLimits.h"
#include "TerrainSize.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

namespace Codec {

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;

namespace {

constexpr int AllocationLimitMiB = 1024;

[[noreturn]] void Invalid()
{
    throw RunTimeError(ErrorCode::InvalidPicture);
}

std::uint32_t Le(QByteArrayView bytes, qsizetype offset, int size)
{
    if (offset + size > bytes.size())
        Invalid();
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes[offset + i]);
    return value;
}

struct BmpLayout
{
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows stored from the top
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t infoSize = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t colours = 0; // the palette's entries as the header states them; 0: the default
};

bool IsPixelDepth(std::uint32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// Qt decodes a BMP whose pixel data is cut short and fills the rest with whatever it finds, so
// the length the headers promise is checked first.
BmpLayout CheckedBmpLayout(QByteArrayView bytes)
{
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        Invalid();
    BmpLayout bmp;
    bmp.dataOffset = Le(bytes, 10, 4);
    bmp.infoSize = Le(bytes, 14, 4);
    std::uint32_t imageSize = 0;
    if (bmp.infoSize == 12) {
        bmp.width = Le(bytes, 18, 2);
        bmp.height = Le(bytes, 20, 2);
        bmp.bitsPerPixel = Le(bytes, 24, 2);
    } else if (bmp.infoSize >= 40) {
        bmp.width = std::int32_t(Le(bytes, 18, 4));
        bmp.height = std::int32_t(Le(bytes, 22, 4));
        bmp.bitsPerPixel = Le(bytes, 28, 2);
        bmp.compression = Le(bytes, 30, 4);
        imageSize = Le(bytes, 34, 4);
        bmp.colours = Le(bytes, 46, 4);
    } else {
        Invalid();
    }
    if (14 + std::int64_t(bmp.infoSize) > bytes.size() || bmp.width <= 0 || bmp.height == 0)
        Invalid();
    // A palette longer than the depth can index: Qt would store the entries past the last index
    // anyway, warning at each one.
    if (bmp.bitsPerPixel >= 1 && bmp.bitsPerPixel <= 8 && bmp.colours > (1u << bmp.bitsPerPixel))
        Invalid();
    const std::int64_t rows = std::abs(bmp.height);
    const std::int64_t room = bytes.size() - std::int64_t(bmp.dataOffset);
    if (room < 0)
        Invalid();
    if (bmp.compression == 1 || bmp.compression == 2) { // run-length: only the stored size tells
        if (imageSize == 0 || imageSize > room)
            Invalid();
    } else {
        if (!IsPixelDepth(bmp.bitsPerPixel))
            Invalid();
        // Width below 2^31 and at most 32 bits a pixel: the row size fits easily; the product
        // with the row count is compared by division, so no header can overflow it.
        const std::int64_t rowBytes = (bmp.width * bmp.bitsPerPixel + 31) / 32 * 4;
        if (rowBytes > room / rows)
            Invalid();
    }
    return bmp;
}

// A picture whose size is one a terrain can take, yet whose pixels could not be allocated, is
// refused for want of memory, not as incorrect.
[[noreturn]] void NoRoomFor(const BmpLayout &bmp)
{
    if (bmp.width <= MdlGame::MaxDimension && std::abs(bmp.height) <= MdlGame::MaxDimension)
        throw RunTimeError(ErrorCode::OutOfMemory);
    Invalid();
}

// Every pixel's index names an entry of the palette: Qt leaves an index past it in the
// picture, and what colour it then has is anyone's guess.
bool IndicesInPalette(const QImage &image)
{
    const int count = image.colorCount();
    switch (image.format()) {
    case QImage::Format_Indexed8:
        for (int y = 0; y < image.height(); ++y) {
            const uchar *line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (line[x] >= count)
                    return false;
        }
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        if (count >= 2)
            return true;
        if (count == 0)
            return false;
        // One entry: any pixel of index 1 lies past it.
        const int fullBytes = image.width() / 8, rest = image.width() % 8;
        const uchar lastMask = image.format() == QImage::Format_Mono ? uchar(0xFF << (8 - rest))
                                                                     : uchar((1u << rest) - 1);
        for (int y = 0; y < image.height(); ++y) {
            const uchar *line = image.constScanLine(y);
            for (int i = 0; i < fullBytes; ++i)
                if (line[i] != 0)
                    return false;
            if (rest != 0 && (line[fullBytes] & lastMask) != 0)
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// The format Qt's reader decodes a depth into, to tell a refusal for want of memory from one
// of the data.
QImage::Format DecodedFormat(std::uint32_t bitsPerPixel)
{
    if (bitsPerPixel == 1)
        return QImage::Format_Mono;
    if (bitsPerPixel <= 8)
        return QImage::Format_Indexed8;
    return QImage::Format_ARGB32;
}

// Qt's reader gives up on pictures of more than about 16384 x 16384 pixels, which a 1-bit
// export of a larger terrain is; this is the layout the export writes.
QImage DecodeMonoBmp(QByteArrayView bytes, const BmpLayout &bmp)
{
    const int width = int(bmp.width);
    const int height = int(std::abs(bmp.height));
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        NoRoomFor(bmp);
    const int entrySize = bmp.infoSize == 12 ? 3 : 4;
    const qsizetype table = 14 + qsizetype(bmp.infoSize);
    QList<QRgb> colours;
    for (int i = 0, count = bmp.colours == 1 ? 1 : 2; i < count; ++i) {
        const qsizetype at = table + i * entrySize;
        colours << qRgb(
            int(Le(bytes, at + 2, 1)), int(Le(bytes, at + 1, 1)), int(Le(bytes, at, 1)));
    }
    image.setColorTable(colours);
    const qsizetype stride = (qsizetype(width) + 31) / 32 * 4;
    for (int y = 0; y < height; ++y) {
        const int stored = bmp.height > 0 ? height - 1 - y : y;
        std::memcpy(image.scanLine(y), bytes.data() + bmp.dataOffset + qsizetype(stored) * stride,
            std::size_t(stride));
    }
    return image;
}

// Black is dead even when transparent: an alpha channel says nothing about the cell.
bool IsDead(QRgb pixel)
{
    return (pixel & 0x00FFFFFFu) == 0;
}

// A 1-bit picture's lines are already rows of bits: each colour's meaning is looked up once and
// the lines are taken whole, instead of converting every pixel to 32 bits.
bool ImportTwoColours(const QImage &image, MdlGame::TerrainArray &terrain, WordRowBand &rows)
{
    const QImage::Format format = image.format();
    if ((format != QImage::Format_Mono && format != QImage::Format_MonoLSB)
        || image.colorCount() != 2)
        return false;
    const bool zeroLives = !IsDead(image.color(0));
    const bool oneLives = !IsDead(image.color(1));
    // What a word of indices becomes: kept, inverted, or all one colour.
    const std::uint64_t flip = zeroLives ? ~std::uint64_t(0) : 0;
    const std::uint64_t keep = zeroLives != oneLives ? ~std::uint64_t(0) : 0;
    const std::size_t bytes = BitRowBytes(terrain.DimX());
    const std::size_t words = std::size_t(terrain.RowWords());
    for (int wy = 0; wy < terrain.WordRows(); ++wy) {
        for (int r = 0; r < terrain.RowsIn(wy); ++r) {
            const uchar *line = image.constScanLine(64 * wy + r);
            std::uint64_t *row = rows.Row(r);
            if (format == QImage::Format_Mono) {
                MirroredBytesIn(line, bytes, row);
            } else {
                row[words - 1] = 0;
                std::memcpy(row, line, bytes);
            }
            for (std::size_t i = 0; i < words; ++i)
                row[i] = (row[i] & keep) ^ flip;
        }
        terrain.WriteRows(wy, rows.Data(), rows.Stride());
    }
    return true;
}

} // namespace

ByteRange PictureExtent(QByteArrayView head)
{
    const ByteRange given { 0, head.size() };
    try {
        const std::uint32_t dataOffset = Le(head, 10, 4);
        const std::uint32_t infoSize = Le(head, 14, 4);
        if (head.size() < 2 || head[0] != 'B' || head[1] != 'M')
            return given;
        std::int64_t width = 0, height = 0;
        std::uint32_t bitsPerPixel = 0, compression = 0, imageSize = 0;
        if (infoSize == 12) {
            width = Le(head, 18, 2);
            height = Le(head, 20, 2);
            bitsPerPixel = Le(head, 24, 2);
        } else if (infoSize >= 40) {
            width = std::int32_t(Le(head, 18, 4));
            height = std::int32_t(Le(head, 22, 4));
            bitsPerPixel = Le(head, 28, 2);
            compression = Le(head, 30, 4);
            imageSize = Le(head, 34, 4);
        } else {
            return given;
        }
        if (width <= 0 || height == 0)
            return given;
        if (compression == 1 || compression == 2) {
            const std::int64_t length = std::int64_t(dataOffset) + imageSize;
            return { length, length };
        }
        if (!IsPixelDepth(bitsPerPixel))
            return given;
        const std::int64_t rows = std::abs(height);
        const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        if (rowBytes > (std::numeric_limits<std::int64_t>::max() - dataOffset) / rows)
            return given;
        const std::int64_t length = std::int64_t(dataOffset) + rowBytes * rows;
        return { length, length };
    } catch (const RunTimeError &) {
        return given; // too short to hold the fields
    }
}

ByteRange DecodableExtent(QByteArrayView head)
{
    const ByteRange extent = PictureExtent(head);
    const ByteRange given { 0, head.size() };
    if (extent.maximum <= head.size())
        return extent;
    // PictureExtent has read these fields: the head holds them.
    const std::uint32_t infoSize = Le(head, 14, 4);
    const std::int64_t width = infoSize == 12 ? Le(head, 18, 2) : std::int32_t(Le(head, 18, 4));
    const std::int64_t height = infoSize == 12 ? Le(head, 20, 2) : std::int32_t(Le(head, 22, 4));
    // As DecodePicture's allocation limit: no picture it decodes has more pixel data.
    constexpr std::int64_t MostPixelBytes = std::int64_t(1024) << 20;
    if (width > MaxDimension || std::abs(height) > MaxDimension
        || extent.maximum - std::int64_t(Le(head, 10, 4)) > MostPixelBytes)
        return given;
    return extent;
}

QImage DecodePicture(QByteArrayView bytes)
{
    const BmpLayout bmp = CheckedBmpLayout(bytes);
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format is forced: Qt would otherwise decode a PNG or JPEG that only carries the name.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(AllocationLimitMiB);
    QImage image = reader.read();
    if (image.isNull() && bmp.bitsPerPixel == 1 && bmp.compression == 0)
        image = DecodeMonoBmp(bytes, bmp);
    if (image.isNull()) {
        // Qt says only that it could not read. Within its allocation limit, pixels that cannot
        // be had now are a want of memory; data that Qt finds wrong leave them to be had.
        const std::int64_t rows = std::abs(bmp.height);
        const std::int64_t depth = QImage::toPixelFormat(DecodedFormat(bmp.bitsPerPixel)).bitsPerPixel();
        if (bmp.width <= MdlGame::MaxDimension && rows <= MdlGame::MaxDimension
            && (bmp.width * depth + 31) / 32 * 4 * rows <= std::int64_t(AllocationLimitMiB) << 20
            && QImage(int(bmp.width), int(rows), DecodedFormat(bmp.bitsPerPixel)).isNull())
            throw RunTimeError(ErrorCode::OutOfMemory);
        Invalid();
    }
    if (!IndicesInPalette(image))
        Invalid();
    return image;
}

void ImportImage(const QImage &image)
{
    if (image.isNull())
        Invalid();
    const int dimX = CheckedDimension(image.width());
    const int dimY = CheckedDimension(image.height());
    ResizeTerrainOrThrow(dimX, dimY);
    MdlGame::TerrainArray &terrain = ReadTarget();
    WordRowBand rows(terrain);
    if (ImportTwoColours(image, terrain, rows))
        return;
    // By colour, never by index: Qt may reorder a loaded palette. A word-row at a time, so
    // that a huge 1-bit picture is never held whole as 32-bit pixels.
    for (int wy = 0; wy < terrain.WordRows(); ++wy) {
        const int count = terrain.RowsIn(wy);
        const QImage band
            = image.copy(0, 64 * wy, dimX, count).convertToFormat(QImage::Format_ARGB32);
        if (band.isNull())
            throw RunTimeError(ErrorCode::OutOfMemory);
        for (int r = 0; r < count; ++r) {
            const auto *line = reinterpret_cast<const QRgb *>(band.constScanLine(r));
            std::uint64_t *row = rows.Row(r);
            for (int x0 = 0; x0 < dimX; x0 += 64) {
                std::uint64_t word = 0;
                for (int i = 0, n = std::min(64, dimX - x0); i < n; ++i)
                    word |= std::uint64_t(!IsDead(line[x0 + i])) << i;
                row[x0 / 64] = word;
            }
        }
        terrain.WriteRows(wy, rows.Data(), rows.Stride());
    }
}

QImage ExportImage(const TerrainArray &terrain)
{
    QImage image(terrain.DimX(), terrain.DimY(), QImage::Format_Mono);
    if (image.isNull())
        throw RunTimeError(
            terrain.CellCount() == 0 ? ErrorCode::InvalidPicture : ErrorCode::OutOfMemory);
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    // Whole lines, padding included: QImage::fill stops at the last pixel's byte and Qt's BMP
    // writer copies the lines as they are, so the padding would carry whatever memory held.
    std::memset(image.bits(), 0, std::size_t(image.sizeInBytes()));
    WordRowBand rows(terrain);
    const std::size_t bytes = BitRowBytes(terrain.DimX());
    for (int wy = 0; wy < terrain.WordRows(); ++wy) {
        terrain.ReadRows(wy, rows.Data(), rows.Stride());
        for (int r = 0; r < terrain.RowsIn(wy); ++r)
            MirroredBytesOut(rows.Row(r), bytes, image.scanLine(64 * wy + r));
    }
    return image;
}

namespace {

// Qt's image writer takes a device: this one passes what it writes on to a sink. A sink's
// failure is kept, not thrown through Qt's code, and thrown again once the writer gives up.
class SinkDevice final : public QIODevice
{
public:
    explicit SinkDevice(MdlGame::ByteSink &sink)
        : sink_(sink)
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    void RethrowFailure() const
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (failure_)
            return -1;
        try {
            sink_.Put(data, std::size_t(size));
        } catch (...) {
            failure_ = std::current_exception();
            return -1;
        }
        return size;
    }

private:
    MdlGame::ByteSink &sink_;
    std::exception_ptr failure_;
};

} // namespace

void EncodeBmp(const QImage &image, MdlGame::ByteSink &out)
{
    SinkDevice device(out);
    QImageWriter writer(&device, "bmp");
    const bool written = !image.isNull() && writer.write(image);
    device.RethrowFailure();
    if (!written)
        Invalid();
}

QByteArray EncodeBmp(const QImage &image)
{
    return Collect([&](MdlGame::ByteSink &sink) { EncodeBmp(image, sink); });
}

} // namespace Codec
