/*
 * Converts a terrain to save-file bytes and back. A 13-byte header is followed by the rows, either
 * as bit records (version 1) or as 4-bit run digits (version 2), and the header and each row end
 * in an XOR check. Writing builds the header, then streams rows into the body writer of the chosen
 * version. Reading settles the header and proves the body long enough before it resizes the global
 * terrain and fills it, so a refused or truncated file leaves the old cells alone. A row with a
 * wrong check is only reported to the sink, and loading goes on.
 */
#include "SaveCodec.h"

#include "MdlGame.h"
#include "RowBand.h"
#include "RunTimeError.h"
#include "TerrainSize.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Codec {

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;

namespace {

// Seven signature bytes, one version byte, two bytes for each dimension and the check: 7 + 1 + 2 +
// 2 + 1.
constexpr int HeaderSize = 13;
constexpr std::array<std::uint8_t, 7> Signature { 'K', 'o', 't', 'r', 'a', 'b', 0 };

std::uint8_t Byte(QByteArrayView bytes, qsizetype offset)
{
    if (offset >= bytes.size())
        throw RunTimeError(ErrorCode::InputPastEndOfFile);
    return std::uint8_t(bytes[offset]);
}

QByteArray Header(const TerrainArray &terrain, int version)
{
    QByteArray header(HeaderSize, '\0');
    for (std::size_t i = 0; i < Signature.size(); ++i)
        header[qsizetype(i)] = char(Signature[i]);
    header[7] = char(version);
    // Dimensions are stored high byte first in 16 bits: 300 becomes 1, 44. Bits above the
    // sixteenth would be dropped.
    header[8] = char((terrain.DimX() >> 8) & 0xFF);
    header[9] = char(terrain.DimX() & 0xFF);
    header[10] = char((terrain.DimY() >> 8) & 0xFF);
    header[11] = char(terrain.DimY() & 0xFF);
    // Since the check starts at 0xFF and is stored after the bytes it covers, a reader that starts
    // at 0xFF and folds in all 13 bytes ends at 0.
    std::uint8_t check = 0xFF;
    for (int i = 0; i < HeaderSize - 1; ++i)
        check ^= std::uint8_t(header[i]);
    header[12] = char(check);
    return header;
}

qsizetype RowBytes(int dimX)
{
    // Rounds up to whole bytes: 50 cells need 7, and the last one is partly unused.
    return (qsizetype(dimX) + 7) / 8;
}

void WritePlainBody(const TerrainArray &terrain, QByteArray &out)
{
    const int dimX = terrain.DimX();
    const qsizetype dataBytes = RowBytes(dimX);
    RowBandReader rows(terrain);
    std::vector<char> record(std::size_t(dataBytes) + 1);
    for (int y = 0; y < terrain.DimY(); ++y) {
        const std::uint8_t *row = rows.Row(y);
        std::uint8_t check = 0xFF;
        for (qsizetype k = 0; k < dataBytes; ++k) {
            std::uint8_t byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const qsizetype x = k * 8 + bit;
                // The bound keeps the last byte from reading past the row. With 10 cells, byte 1
                // carries cells 8 and 9 in bits 7 and 6, and its other bits stay 0.
                if (x < dimX && row[x])
                    byte |= std::uint8_t(0x80 >> bit);
            }
            record[std::size_t(k)] = char(byte);
            check ^= byte;
        }
        record[std::size_t(dataBytes)] = char(check);
        out.append(record.data(), qsizetype(record.size()));
    }
}

// Packs 4-bit digits two to a byte, the first in the high half, across row ends.
class DigitPacker
{
public:
    explicit DigitPacker(QByteArray &out)
        : out_(out)
    { }
    void Put(int digit)
    {
        if (pending_ < 0) {
            pending_ = digit;
        } else {
            out_.append(char((pending_ << 4) | digit));
            pending_ = -1;
        }
    }
    // Has to follow the last row: an odd number of digits leaves one waiting, which is written
    // here with a zero low half.
    void Finish()
    {
        if (pending_ >= 0)
            out_.append(char(pending_ << 4));
        pending_ = -1;
    }

private:
    QByteArray &out_;
    // The digit waiting for its partner; -1 means none, because 0 is a valid digit.
    int pending_ = -1;
};

// A digit d stands for d / 2 + 1 cells of state d % 2, so one digit covers at most eight. Ten live
// cells give 15 (eight live), then 3 (two live), then the check 15 ^ 15 ^ 3 = 3. The row must have
// at least one cell.
void WriteCompressedRow(const std::uint8_t *row, int dimX, DigitPacker &digits)
{
    int check = 15;
    const auto put = [&](int digit) {
        check ^= digit;
        digits.Put(digit);
    };
    // n is 0 after a run of eight, so that a change of state right after it emits nothing.
    int state = row[0];
    int n = 1;
    for (int x = 1; x < dimX; ++x) {
        const int s = row[x];
        if (s != state) {
            if (n > 0)
                put(2 * (n - 1) + state);
            state = s;
            n = 1;
        } else if (++n == 8) {
            put(14 + s);
            n = 0;
        }
    }
    if (n > 0)
        put(2 * (n - 1) + state);
    // Goes past the lambda, which would fold the check into itself.
    digits.Put(check);
}

void WriteCompressedBody(const TerrainArray &terrain, QByteArray &out)
{
    RowBandReader rows(terrain);
    DigitPacker digits(out);
    for (int y = 0; y < terrain.DimY(); ++y)
        WriteCompressedRow(rows.Row(y), terrain.DimX(), digits);
    digits.Finish();
}

// Hands out the body's digits, high half first; running out is a run-time error.
class DigitSource
{
public:
    DigitSource(QByteArrayView body)
        : body_(body)
    { }
    int Next()
    {
        // The position counts digits, not bytes: the byte 0xF3 gives 15 at position 0 and 3 at
        // position 1.
        const qsizetype byte = position_ / 2;
        if (byte >= body_.size())
            throw RunTimeError(ErrorCode::InputPastEndOfFile);
        const auto value = std::uint8_t(body_[byte]);
        return (position_++ % 2 == 0) ? value >> 4 : value & 0x0F;
    }

private:
    QByteArrayView body_;
    qsizetype position_ = 0;
};

// Walks every row's digits without storing them, so that a body that ends too early is found
// before the old terrain is given up.
void CheckCompressedLength(QByteArrayView body, int dimX, int dimY)
{
    DigitSource digits(body);
    for (int y = 0; y < dimY; ++y) {
        // Must consume exactly the digits ReadCompressedBody does, including a last run that
        // overshoots the width.
        for (qsizetype f = 0; f < dimX;)
            f += digits.Next() / 2 + 1;
        digits.Next();
    }
}

// Relies on the caller having compared the body's size with the terrain's dimensions; the slices
// below are not checked again.
void ReadPlainBody(QByteArrayView body, MessageSink &sink)
{
    TerrainArray &terrain = MdlGame::Terrain;
    const int dimX = terrain.DimX();
    const qsizetype dataBytes = RowBytes(dimX);
    RowBandWriter rows(terrain);
    for (int y = 0; y < terrain.DimY(); ++y) {
        const QByteArrayView record = body.sliced(qsizetype(y) * (dataBytes + 1), dataBytes + 1);
        std::uint8_t check = 0xFF;
        // The stored check byte is folded in too, so an intact record ends at 0.
        for (const char byte : record)
            check ^= std::uint8_t(byte);
        if (check != 0) {
            rows.Flush();
            sink.Show(DamagedRowMessage(y + 1));
        }
        // Bit 7 of byte k is cell 8k: the order of ToBinaryDigits(byte, 8) joined row-wide.
        std::uint8_t *row = rows.Row(y);
        for (int x = 0; x < dimX; ++x)
            row[x] = (std::uint8_t(record[x / 8]) >> (7 - x % 8)) & 1;
    }
}

void ReadCompressedBody(QByteArrayView body, MessageSink &sink)
{
    TerrainArray &terrain = MdlGame::Terrain;
    const int dimX = terrain.DimX();
    DigitSource digits(body);
    RowBandWriter rows(terrain);
    // The check digit comes after the runs, so they are kept until it has been compared and the
    // row is then filled from them, damaged or not.
    std::vector<std::uint8_t> runs;
    for (int y = 0; y < terrain.DimY(); ++y) {
        runs.clear();
        int check = 15;
        for (qsizetype f = 0; f < dimX;) {
            const int d = digits.Next();
            check ^= d;
            runs.push_back(std::uint8_t(d));
            f += d / 2 + 1;
        }
        if (digits.Next() != check) {
            rows.Flush();
            sink.Show(DamagedRowMessage(y + 1));
        }
        std::uint8_t *row = rows.Row(y);
        int x = 0;
        for (const std::uint8_t d : runs) {
            // A damaged run can reach past the row: at width 10, digits 15 and 15 describe 16
            // cells, and the second stops at 10.
            const int end = std::min(dimX, x + d / 2 + 1);
            for (; x < end; ++x)
                row[x] = d % 2;
        }
    }
}

} // namespace

ReaderMessage UnknownVersionMessage()
{
    return { 1, QStringLiteral("Version de fichier inconnue. Chargement impossible."),
        QStringLiteral("Ouverture"), BoxIcon::Critical };
}

ReaderMessage DamagedHeaderMessage()
{
    return { 2, QStringLiteral("Entête du fichier corrompue, fichier non chargeable."),
        QStringLiteral("Fichier corrupu"), BoxIcon::Critical };
}

ReaderMessage ForeignFileMessage()
{
    return { 3, QStringLiteral("Fichier non destiné à ce programme, chargement annulé."),
        QStringLiteral("Fichier"), BoxIcon::Information };
}

ReaderMessage DamagedRowMessage(int rowNumber)
{
    return { 4,
        QStringLiteral("La ligne n°%1 est corrompue, poursuite du chargement.").arg(rowNumber),
        QStringLiteral("Ligne corrompue"), BoxIcon::Information };
}

QString ToBinaryDigits(int value, int digits)
{
    // Pads to eight digits and keeps the rightmost ones: 5 with 4 digits gives 0101. A negative
    // count gives an empty string.
    const QString padded = QString::number(unsigned(value), 2).rightJustified(8, u'0');
    return padded.right(std::max(0, digits));
}

QByteArray WriteSaveFile(const TerrainArray &terrain, int version)
{
    if (version != 1 && version != 2)
        throw std::invalid_argument("save file version must be 1 or 2");
    QByteArray out = Header(terrain, version);
    if (version == 1)
        WritePlainBody(terrain, out);
    else
        WriteCompressedBody(terrain, out);
    return out;
}

ReadResult ReadSaveFile(QByteArrayView bytes, MessageSink &sink)
{
    // Read before the signature, so a foreign file usually gets the unknown-version message, and
    // one shorter than eight bytes throws without a message.
    const std::uint8_t version = Byte(bytes, 7);
    if (version != 1 && version != 2) {
        sink.Show(UnknownVersionMessage());
        return ReadResult::Refused;
    }
    std::uint8_t check = 0xFF;
    for (int i = 0; i < HeaderSize; ++i)
        check ^= Byte(bytes, i);
    if (check != 0) {
        sink.Show(DamagedHeaderMessage());
        return ReadResult::Refused;
    }
    for (std::size_t i = 0; i < Signature.size(); ++i) {
        if (std::uint8_t(bytes[qsizetype(i)]) != Signature[i]) {
            sink.Show(ForeignFileMessage());
            return ReadResult::Refused;
        }
    }
    const int dimX = CheckedDimension(Byte(bytes, 8) * 256 + Byte(bytes, 9));
    const int dimY = CheckedDimension(Byte(bytes, 10) * 256 + Byte(bytes, 11));
    // The check loop has already read byte 12, so at least 13 bytes exist; a file that ends there
    // leaves an empty body.
    const QByteArrayView body = bytes.sliced(HeaderSize);
    if (version == 1) {
        // A 50 x 50 terrain needs 50 * (7 + 1) = 400 bytes. Extra bytes after the last row are
        // ignored.
        if (body.size() < qsizetype(dimY) * (RowBytes(dimX) + 1))
            throw RunTimeError(ErrorCode::InputPastEndOfFile);
        ResizeTerrainOrThrow(dimX, dimY);
        ReadPlainBody(body, sink);
    } else {
        CheckCompressedLength(body, dimX, dimY);
        ResizeTerrainOrThrow(dimX, dimY);
        ReadCompressedBody(body, sink);
    }
    return ReadResult::Loaded;
}

} // namespace Codec
