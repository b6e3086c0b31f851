/*
 * Turns a text of numbers into terrain cells, and live cells back into text. Reading pulls 64 KiB
 * chunks through one template loop, whichever kind of input supplies them. The tokenizer cuts the
 * characters into items and hands each parsed number to the builder, which acts on it by its
 * position in the list. Both objects keep their state between chunks, so an item may straddle two
 * of them. The terrain is sized as soon as the second number arrives, and each cell is set when
 * its pair completes.
 */
#include "CellList.h"

#include "Collect.h"
#include "MdlGame.h"
#include "RowBand.h"
#include "RunTimeError.h"
#include "TerrainSize.h"
#include "TextNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace Codec {

using MdlGame::ErrorCode;
using MdlGame::RunTimeError;

namespace {

constexpr qint64 ChunkSize = 64 * 1024;
// No whole number a terrain can use needs more characters; the bound keeps memory fixed.
constexpr std::size_t MaxItemLength = 256;

[[noreturn]] void NotANumber()
{
    throw RunTimeError(ErrorCode::TypeMismatch);
}

// A decimal number with optional sign, fraction and exponent, rounded half to even.
double ParseItem(std::string_view text)
{
    const TextNumbers::Decimal number = TextNumbers::ScanDecimal(text);
    // Comparing the recognised length with the whole item refuses a number followed by other
    // characters, such as 12abc.
    if (number.length == 0 || number.length != text.size())
        NotANumber();
    if (std::isinf(number.value))
        throw RunTimeError(ErrorCode::Overflow);
    return std::nearbyint(number.value);
}

// Takes the items one by one: the width, the height, then x and y of each live cell.
class ListBuilder
{
public:
    void Item(double value)
    {
        switch (count_++) {
        case 0:
            width_ = value;
            break;
        case 1:
            // The width is held unchecked until the height arrives, so a list that ends after a
            // bad width reports the missing item instead.
            ResizeTerrainOrThrow(CheckedDimension(width_), CheckedDimension(value));
            break;
        default:
            // The count already includes this item: the third item sees 3 and is kept as x, the
            // fourth sees 4 and completes the pair.
            if (count_ % 2 == 1)
                x_ = value;
            else
                SetCell(x_, value);
        }
    }

    void End() const
    {
        // Two dimensions plus whole pairs make an even count; two items alone are a valid list
        // without live cells.
        if (count_ < 2 || count_ % 2 == 1)
            throw RunTimeError(ErrorCode::InputPastEndOfFile);
    }

private:
    static void SetCell(double x, double y)
    {
        MdlGame::TerrainArray &terrain = ReadTarget();
        // Checked on the doubles, before the casts, because converting a double that int cannot
        // hold is undefined. The negated form also refuses a NaN.
        if (!(x >= 0 && x < terrain.DimX() && y >= 0 && y < terrain.DimY()))
            throw RunTimeError(ErrorCode::SubscriptOutOfRange);
        terrain.Set(int(x), int(y), true);
    }

    long long count_ = 0;
    double width_ = 0;
    double x_ = 0;
};

// Splits the text into items. Between two items lies any mix of blanks and line ends with at
// most one comma; a second comma would stand for an empty item.
class Tokenizer
{
public:
    explicit Tokenizer(ListBuilder &builder)
        : builder_(builder)
    { }

    void Feed(const char *data, qint64 size)
    {
        for (qint64 i = 0; i < size; ++i)
            Take(data[i]);
    }

    void End()
    {
        FinishItem();
        builder_.End();
    }

private:
    void Take(char c)
    {
        if (bomLeft_ > 0) {
            if (std::uint8_t(c) == Bom[std::size_t(3 - bomLeft_)]) {
                --bomLeft_;
                return;
            }
            // A mismatch on the very first byte only means that there is no mark, and that
            // character goes on as ordinary text.
            if (bomLeft_ < 3) // part of a mark: no number starts so
                NotANumber();
            bomLeft_ = 0;
        }
        switch (c) {
        case ',':
            FinishItem();
            // A finished item resets the count, so 5,,6 reaches 2 at the second comma and is
            // refused, while one comma after the last item passes.
            if (++commas_ > 1 || !seenItem_)
                NotANumber();
            return;
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            FinishItem();
            return;
        default:
            if (item_.size() == MaxItemLength)
                NotANumber();
            item_.push_back(c);
        }
    }

    void FinishItem()
    {
        if (item_.empty())
            return;
        builder_.Item(ParseItem(item_));
        item_.clear();
        commas_ = 0;
        seenItem_ = true;
    }

    static constexpr std::array<std::uint8_t, 3> Bom { 0xEF, 0xBB, 0xBF };
    ListBuilder &builder_;
    std::string item_;
    int commas_ = 0;
    bool seenItem_ = false;
    int bomLeft_ = 3;
};

} // namespace

namespace {

// read(data, size) gives up to size bytes, 0 at the end.
template <typename Read> void ReadCellListBy(const Read &read)
{
    ListBuilder builder;
    Tokenizer tokenizer(builder);
    std::array<char, ChunkSize> chunk;
    for (;;) {
        const qint64 size = read(chunk.data(), ChunkSize);
        if (size == 0)
            break;
        tokenizer.Feed(chunk.data(), size);
    }
    tokenizer.End();
}

} // namespace

void ReadCellList(QIODevice &in)
{
    ReadCellListBy([&in](char *data, qint64 size) {
        const qint64 got = in.read(data, size);
        if (got < 0)
            throw RunTimeError(ErrorCode::DeviceIo);
        return got;
    });
}

void ReadCellList(MdlGame::ByteSource &in)
{
    ReadCellListBy([&in](char *data, qint64 size) {
        // A negative count is taken as the end, since the loop stops only on 0.
        return qint64(std::max<std::ptrdiff_t>(in.Read(data, std::ptrdiff_t(size)), 0));
    });
}

void WriteCellList(const TerrainArray &terrain, MdlGame::ByteSink &out)
{
    Put(out,
        QByteArray::number(terrain.DimX()) + ',' + QByteArray::number(terrain.DimY()) + "\r\n");
    RowBandReader rows(terrain);
    for (int y = 0; y < terrain.DimY(); ++y) {
        const std::uint8_t *row = rows.Row(y);
        // The end of the line is the same for a whole row, so it is formatted once: for y = 12 it
        // is a comma, 12, CR and LF, five bytes.
        char suffix[16];
        suffix[0] = ',';
        char *end = std::to_chars(suffix + 1, suffix + 8, y).ptr;
        *end++ = '\r';
        *end++ = '\n';
        const std::size_t suffixLength = std::size_t(end - suffix);
        for (int x = 0; x < terrain.DimX(); ++x) {
            if (!row[x])
                continue;
            char *line = out.Room(32);
            char *next = std::to_chars(line, line + 8, x).ptr;
            std::memcpy(next, suffix, suffixLength);
            out.Advance(std::size_t(next - line) + suffixLength);
        }
    }
}

QByteArray WriteCellList(const TerrainArray &terrain)
{
    return Collect([&](MdlGame::ByteSink &sink) { WriteCellList(terrain, sink); });
}

} // namespace Codec
