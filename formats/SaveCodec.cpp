#include "SaveCodec.h"

#include "BitBand.h"
#include "Collect.h"
#include "MdlGame.h"
#include "RunTimeError.h"
#include "TerrainSize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Codec {

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;

namespace {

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
    header[8] = char((terrain.DimX() >> 8) & 0xFF);
    header[9] = char(terrain.DimX() & 0xFF);
    header[10] = char((terrain.DimY() >> 8) & 0xFF);
    header[11] = char(terrain.DimY() & 0xFF);
    std::uint8_t check = 0xFF;
    for (int i = 0; i < HeaderSize - 1; ++i)
        check ^= std::uint8_t(header[i]);
    header[12] = char(check);
    return header;
}

qsizetype RowBytes(int dimX)
{
    return qsizetype(BitRowBytes(dimX));
}

std::uint8_t RowCheck(const std::uint8_t *bytes, std::size_t count)
{
    std::uint8_t check = 0xFF;
    for (std::size_t k = 0; k < count; ++k)
        check ^= bytes[k];
    return check;
}

void WritePlainBody(const TerrainArray &terrain, MdlGame::ByteSink &out)
{
    const std::size_t record = BitRowBytes(terrain.DimX()) + 1;
    std::vector<std::uint8_t> band(record * std::size_t(std::min(BitBandRows, terrain.DimY())));
    for (int y0 = 0; y0 < terrain.DimY(); y0 += BitBandRows) {
        const int count = std::min(BitBandRows, terrain.DimY() - y0);
        std::uint8_t *rows = band.data();
        PackRows(terrain, y0, count, rows, record);
        for (int r = 0; r < count; ++r) {
            std::uint8_t *row = rows + std::size_t(r) * record;
            row[record - 1] = RowCheck(row, record - 1);
        }
        out.Put(reinterpret_cast<const char *>(rows), record * std::size_t(count));
    }
}

// A band of rows of bits for the compressed body, each row followed by room for the reader's
// last word.
class BitRows
{
public:
    BitRows(int dimX, int dimY)
        : stride_((BitRowBytes(dimX) + 23) / 8 * 8)
        , bytes_(stride_ * std::size_t(std::min(BitBandRows, dimY)))
    { }
    std::size_t Stride() const { return stride_; }
    std::uint8_t *Row(int r) { return bytes_.data() + std::size_t(r) * stride_; }

private:
    std::size_t stride_;
    std::vector<std::uint8_t> bytes_;
};

// Packs 4-bit digits two to a byte, the first in the high half, across row ends. Digits are
// gathered in a word and stored four bytes at a time, without a test on the count: a store
// that is not yet due writes bytes that the next one overwrites.
class DigitPacker
{
public:
    explicit DigitPacker(MdlGame::ByteSink &out)
        : out_(out)
    { }
    // Room for at least digits more.
    void Reserve(qsizetype digits)
    {
        Commit();
        start_ = next_ = reinterpret_cast<std::uint8_t *>(out_.Room(std::size_t(digits / 2 + 16)));
    }
    // count digits (0 to 8), the first in the highest of the count lowest halves of digits.
    void Put(std::uint32_t digits, unsigned count)
    {
        word_ = (word_ << (4 * count)) | digits;
        pending_ += count;
        const unsigned full = pending_ / 8;
        const auto top = std::uint32_t(word_ >> (4 * (pending_ - 8 * full)));
        next_[0] = std::uint8_t(top >> 24);
        next_[1] = std::uint8_t(top >> 16);
        next_[2] = std::uint8_t(top >> 8);
        next_[3] = std::uint8_t(top);
        next_ += 4 * full;
        pending_ -= 8 * full;
        word_ &= (std::uint64_t(1) << (4 * pending_)) - 1;
    }
    void Finish()
    {
        const unsigned bytes = (pending_ + 1) / 2;
        const std::uint64_t word = word_ << (4 * (2 * bytes - pending_));
        for (unsigned i = 0; i < bytes; ++i)
            next_[i] = std::uint8_t(word >> (8 * (bytes - 1 - i)));
        next_ += bytes;
        Commit();
    }

private:
    // Keeps the whole bytes stored since the last Reserve; a half-filled one stays in word_.
    void Commit()
    {
        out_.Advance(std::size_t(next_ - start_));
        start_ = next_;
    }

    MdlGame::ByteSink &out_;
    std::uint8_t *start_ = nullptr;
    std::uint8_t *next_ = nullptr;
    std::uint64_t word_ = 0;
    unsigned pending_ = 0;
};

// The run count between two cells: the current run's state s and its count n (0 to 7), as
// 8 * s + n. A row starts in state 8 * s + 0 for its first cell's state s, which the first
// cell then takes to n = 1 like any cell of the same state.
struct RunCounter
{
    unsigned state;
    std::uint32_t digits = 0;
    unsigned count = 0;
    unsigned check = 0;

    void Emit(unsigned digit)
    {
        digits = (digits << 4) | digit;
        ++count;
        check ^= digit;
    }
    void Cell(unsigned s)
    {
        const unsigned runState = state / 8;
        const unsigned n = state % 8;
        if (s != runState) {
            if (n > 0)
                Emit(2 * (n - 1) + runState);
            state = 8 * s + 1;
        } else if (n + 1 == 8) {
            Emit(14 + s);
            state = 8 * s;
        } else {
            state = 8 * s + n + 1;
        }
    }
};

// For each run count and byte of eight cells: the digits the byte emits (as RunCounter
// gathers them, in bits 0 to 31), their number (bits 32 to 35), their exclusive or (bits 40 to
// 43) and the run count after the byte (bits 48 to 51).
const std::array<std::uint64_t, 16 * 256> &ByteSteps()
{
    static const std::array<std::uint64_t, 16 * 256> steps = [] {
        std::array<std::uint64_t, 16 * 256> table {};
        for (unsigned state = 0; state < 16; ++state) {
            for (unsigned byte = 0; byte < 256; ++byte) {
                RunCounter counter { state };
                for (int bit = 7; bit >= 0; --bit)
                    counter.Cell((byte >> bit) & 1);
                table[state * 256 + byte] = counter.digits | std::uint64_t(counter.count) << 32
                    | std::uint64_t(counter.check) << 40 | std::uint64_t(counter.state) << 48;
            }
        }
        return table;
    }();
    return steps;
}

// The cell-by-cell run count, applied a byte of cells at a time; the row's last byte, whole
// or not, goes cell by cell (up to eight digits), then the run still open is emitted.
void WriteCompressedRow(const std::uint8_t *row, int dimX, DigitPacker &digits)
{
    const auto &steps = ByteSteps();
    const int bytes = int(BitRowBytes(dimX));
    unsigned state = 8 * (row[0] >> 7);
    unsigned check = 15;
    for (int k = 0; k + 1 < bytes; ++k) {
        const std::uint64_t step = steps[state * 256 + row[k]];
        digits.Put(std::uint32_t(step), unsigned(step >> 32) & 0x0F);
        check ^= unsigned(step >> 40) & 0x0F;
        state = unsigned(step >> 48) & 0x0F;
    }
    RunCounter last { state };
    for (int x = std::max(0, 8 * (bytes - 1)); x < dimX; ++x)
        last.Cell((row[x / 8] >> (7 - x % 8)) & 1);
    digits.Put(last.digits, last.count);
    check ^= last.check;
    if (last.state % 8 > 0) {
        const unsigned digit = 2 * (last.state % 8 - 1) + last.state / 8;
        digits.Put(digit, 1);
        check ^= digit;
    }
    digits.Put(check, 1);
}

void WriteCompressedBody(const TerrainArray &terrain, MdlGame::ByteSink &out)
{
    const int dimX = terrain.DimX();
    const int dimY = terrain.DimY();
    DigitPacker digits(out);
    digits.Reserve(0);
    BitRows rows(dimX, dimY);
    for (int y0 = 0; y0 < dimY; y0 += BitBandRows) {
        const int count = std::min(BitBandRows, dimY - y0);
        PackRows(terrain, y0, count, rows.Row(0), rows.Stride());
        for (int r = 0; r < count; ++r) {
            digits.Reserve(qsizetype(dimX) + 1);
            WriteCompressedRow(rows.Row(r), dimX, digits);
        }
    }
    digits.Finish();
}

// The two runs of a byte's digits where the first cannot end the row: their cells from bit 15
// down, their number and the exclusive or of the two digits.
struct PairRun
{
    std::uint16_t bits;
    std::uint8_t cells;
    std::uint8_t check;
};

constexpr std::array<PairRun, 256> PairRuns = [] {
    std::array<PairRun, 256> runs {};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const unsigned high = byte >> 4;
        const unsigned low = byte & 0x0F;
        const unsigned highCells = high / 2 + 1;
        const unsigned lowCells = low / 2 + 1;
        unsigned bits = 0;
        if (high % 2)
            bits |= ((1u << highCells) - 1) << (16 - highCells);
        if (low % 2)
            bits |= ((1u << lowCells) - 1) << (16 - highCells - lowCells);
        runs[byte]
            = { std::uint16_t(bits), std::uint8_t(highCells + lowCells), std::uint8_t(high ^ low) };
    }
    return runs;
}();

unsigned Digit(const std::uint8_t *body, qsizetype position)
{
    return (body[position / 2] >> (position % 2 == 0 ? 4 : 0)) & 0x0F;
}

// Walks every row's digits without storing them, so that a body that ends too early is found
// before the old terrain is given up. Two digits of a byte are taken together where the first
// cannot end the row.
void CheckCompressedLength(QByteArrayView bytes, int dimX, int dimY)
{
    const auto *body = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const qsizetype digits = 2 * bytes.size();
    qsizetype position = 0;
    for (int y = 0; y < dimY; ++y) {
        qsizetype f = 0;
        while (f < dimX) {
            if (position % 2 == 0 && f + 8 < dimX && position + 2 <= digits) {
                f += PairRuns[body[position / 2]].cells;
                position += 2;
                continue;
            }
            if (position >= digits)
                throw RunTimeError(ErrorCode::InputPastEndOfFile);
            f += Digit(body, position++) / 2 + 1;
        }
        if (position >= digits)
            throw RunTimeError(ErrorCode::InputPastEndOfFile);
        ++position;
    }
}

void ReadPlainBody(QByteArrayView body, MessageSink &sink)
{
    TerrainArray &terrain = ReadTarget();
    const std::size_t record = BitRowBytes(terrain.DimX()) + 1;
    const auto *rows = reinterpret_cast<const std::uint8_t *>(body.data());
    for (int band = 0; band < terrain.DimY(); band += BitBandRows) {
        const int end = std::min(band + BitBandRows, terrain.DimY());
        int y0 = band;
        for (int y = band; y < end; ++y) {
            if (RowCheck(rows + std::size_t(y) * record, record) != 0) {
                UnpackRows(terrain, y0, y - y0, rows + std::size_t(y0) * record, record);
                y0 = y;
                sink.Show(DamagedRowMessage(y + 1));
            }
        }
        UnpackRows(terrain, y0, end - y0, rows + std::size_t(y0) * record, record);
    }
}

// Fills a row of bits from its runs a word at a time, kept in a register rather than
// combined into bytes in memory, each of which the next run would read back at once. The last
// word may reach 15 bytes past the row.
struct RowBits
{
    explicit RowBits(std::uint8_t *row)
        : row(row)
    { }
    // Cells f to f + count - 1 (count at most 16) from bits, the first in bit 15.
    void Add(unsigned bits, unsigned count)
    {
        const unsigned offset = unsigned(f % 64);
        const std::uint64_t top = std::uint64_t(bits) << 48;
        word |= top >> offset;
        f += count;
        if (f >= first + 64) {
            Store();
            word = (top << 1) << (63 - offset);
        }
    }
    void Finish() { Store(); }

    std::uint8_t *row;
    qsizetype f = 0;

private:
    void Store()
    {
        std::uint8_t *at = row + first / 8;
        for (int i = 0; i < 8; ++i)
            at[i] = std::uint8_t(word >> (56 - 8 * i));
        first += 64;
    }

    qsizetype first = 0;
    std::uint64_t word = 0;
};

// The body's length was checked beforehand, so the digits are taken without bounds tests.
void ReadCompressedBody(QByteArrayView bytes, MessageSink &sink)
{
    TerrainArray &terrain = ReadTarget();
    const int dimX = terrain.DimX();
    const int dimY = terrain.DimY();
    const auto *body = reinterpret_cast<const std::uint8_t *>(bytes.data());
    qsizetype position = 0;
    BitRows rows(dimX, dimY);
    for (int band = 0; band < dimY; band += BitBandRows) {
        const int end = std::min(band + BitBandRows, dimY);
        int y0 = band;
        for (int y = band; y < end; ++y) {
            std::uint8_t *row = rows.Row(y - y0);
            unsigned check = 15;
            RowBits bits(row);
            while (bits.f < dimX) {
                if (position % 2 == 0 && bits.f + 8 < dimX) {
                    const PairRun &pair = PairRuns[body[position / 2]];
                    bits.Add(pair.bits, pair.cells);
                    check ^= pair.check;
                    position += 2;
                } else {
                    const unsigned d = Digit(body, position++);
                    check ^= d;
                    const unsigned length = d / 2 + 1;
                    bits.Add((d % 2) * (((1u << length) - 1) << (16 - length)), length);
                }
            }
            bits.Finish();
            if (Digit(body, position++) != check) {
                // The rows above reach the terrain before the box; this one moves to the
                // band's start.
                if (y > y0) {
                    UnpackRows(terrain, y0, y - y0, rows.Row(0), rows.Stride());
                    std::copy_n(row, rows.Stride(), rows.Row(0));
                    y0 = y;
                }
                sink.Show(DamagedRowMessage(y + 1));
            }
        }
        UnpackRows(terrain, y0, end - y0, rows.Row(0), rows.Stride());
    }
}

// The dimension stored at offset, the other one at otherOffset; out of range, the run-time
// error names both as the header gives them.
int HeaderDimension(QByteArrayView bytes, qsizetype offset, qsizetype otherOffset)
{
    const int value = Byte(bytes, offset) * 256 + Byte(bytes, offset + 1);
    if (value >= 1 && value <= MaxDimension)
        return value;
    const int other = Byte(bytes, otherOffset) * 256 + Byte(bytes, otherOffset + 1);
    const int dimX = offset < otherOffset ? value : other;
    const int dimY = offset < otherOffset ? other : value;
    throw RunTimeError(value > MaxDimension ? ErrorCode::Overflow : ErrorCode::SubscriptOutOfRange,
        QStringLiteral("dimensions hors limites : de 1 à %1, l'en-tête donne %2 x %3")
            .arg(MaxDimension)
            .arg(dimX)
            .arg(dimY)
            .toStdString());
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

ByteRange SaveFileExtent(QByteArrayView head)
{
    const ByteRange headerOnly { 0, std::min<std::int64_t>(head.size(), HeaderSize) };
    if (head.size() < HeaderSize)
        return headerOnly;
    std::uint8_t check = 0xFF;
    for (int i = 0; i < HeaderSize; ++i)
        check ^= std::uint8_t(head[i]);
    const int version = std::uint8_t(head[7]);
    const std::int64_t dimX = std::uint8_t(head[8]) * 256 + std::uint8_t(head[9]);
    const std::int64_t dimY = std::uint8_t(head[10]) * 256 + std::uint8_t(head[11]);
    if (check != 0 || (version != 1 && version != 2) || dimX < 1 || dimY < 1 || dimX > MaxDimension
        || dimY > MaxDimension)
        return headerOnly;
    const std::int64_t rowBytes = (dimX + 7) / 8;
    if (version == 1) {
        const std::int64_t length = HeaderSize + dimY * (rowBytes + 1);
        return { length, length };
    }
    // Digits: at least one per eight cells and the check, at most one per cell and the check.
    return { HeaderSize + (dimY * (rowBytes + 1) + 1) / 2,
        HeaderSize + (dimY * (dimX + 1) + 1) / 2 };
}

QString ToBinaryDigits(int value, int digits)
{
    const QString padded = QString::number(unsigned(value), 2).rightJustified(8, u'0');
    return padded.right(std::max(0, digits));
}

void WriteSaveFile(const TerrainArray &terrain, int version, MdlGame::ByteSink &out)
{
    if (version != 1 && version != 2)
        throw std::invalid_argument("save file version must be 1 or 2");
    Put(out, Header(terrain, version));
    if (version == 1)
        WritePlainBody(terrain, out);
    else
        WriteCompressedBody(terrain, out);
}

QByteArray WriteSaveFile(const TerrainArray &terrain, int version)
{
    return Collect([&](MdlGame::ByteSink &sink) { WriteSaveFile(terrain, version, sink); });
}

ReadResult ReadSaveFile(QByteArrayView bytes, MessageSink &sink)
{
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
    const int dimX = HeaderDimension(bytes, 8, 10);
    const int dimY = HeaderDimension(bytes, 10, 8);
    const QByteArrayView body = bytes.sliced(HeaderSize);
    if (version == 1) {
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
