#pragma once

#include "Terrain.h"
#include "TerrainLimits.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Patterns {

using MdlGame::MaxDimension;

// Every refusal of a pattern file or of its placement; the message is French, ready to show.
class PatternError : public std::runtime_error
{
public:
    explicit PatternError(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    { }
    const QString &Message() const { return message_; }

private:
    QString message_;
};

// Live cells x .. x + length - 1 of row y, relative to the pattern's top-left corner. Runs keep
// a dense RLE line small: one run per "40o" instead of forty cells.
struct Run
{
    int x = 0;
    int y = 0;
    int length = 1;
};

struct Size
{
    int width = 0;
    int height = 0;
};

struct Point
{
    int x = 0;
    int y = 0;
};

// A pattern's live cells, as the reader found them. While few, they are kept as runs in reading
// order; once the runs would cost more than bits of the cells' extent, the cells go into
// 64 x 64 tiles of bits (at most 128 MiB for the largest box, however the cells lie), with just
// enough kept of the reading order to name, as before, the first run that falls outside a
// terrain.
class Cells
{
public:
    Cells();
    ~Cells();
    Cells(Cells &&other) noexcept;
    Cells &operator=(Cells &&other) noexcept;
    // A copy of its own (the dense form is up to 128 MiB).
    Cells(const Cells &other);
    Cells &operator=(const Cells &other);

    // Live cells x .. x + length - 1 of row y, after every cell added before; a run that goes on
    // from the previous one on its row joins it. Readers keep every cell within a box of
    // MaxDimension x MaxDimension.
    void Add(std::int64_t x, std::int64_t y, std::int64_t length);
    // Moves every cell, before and after, by (dx, dy): readers that learn the box only at the
    // end give their cells in the file's coordinates.
    void Shift(std::int64_t dx, std::int64_t dy);
    bool Empty() const;
    bool Dense() const;
    // Goes to the dense form now rather than when the runs grow (nothing to do while empty);
    // the cells and every answer below stay the same.
    void MakeDense();

    // The first run, in reading order, with a cell outside columns 0 .. width - 1 and rows
    // 0 .. height - 1 once moved by (left, top); its cells moved likewise.
    std::optional<Run> FirstOutside(
        std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) const;
    // Makes the cells, moved by (left, top), alive in terrain (which must hold them all); the
    // others keep their state. A word-row at a time, copying words, not cells.
    void AddTo(MdlGame::TerrainArray &terrain, std::int64_t left, std::int64_t top) const;
    // The same into the terrain's spare plane, which must have no live cell, while other
    // threads read the terrain; only for the dense form.
    void PlaceInSpare(MdlGame::TerrainArray &terrain, std::int64_t left, std::int64_t top) const;
    // Every run of live cells, in reading order while they are runs, else row by row from the
    // top (adjacent runs of the reading order joined).
    void ForEachRun(const std::function<void(const Run &)> &visit) const;

private:
    class Tiles;
    // ORs the rows of word-row wy of the cells, moved by (left, top), into band (RowWords()
    // words a row).
    void OrRows(const MdlGame::TerrainArray &terrain, int wy, std::int64_t left, std::int64_t top,
        std::uint64_t *band) const;

    std::vector<Run> runs_;
    std::unique_ptr<Tiles> tiles_;
    std::int64_t minX_ = 0, minY_ = 0, maxX_ = -1, maxY_ = -1; // extent of the cells added
    std::int64_t dx_ = 0, dy_ = 0;
};

struct Pattern
{
    // The pattern's box: the RLE header, the plaintext's lines, or the live cells' bounding box.
    Size box;
    // The terrain size the file asks for (RLE bounded plane ":Pw,h"), if any; a 0 leaves that
    // direction unbounded.
    std::optional<Size> plane;
    Cells cells;
};

struct Placement
{
    std::optional<Size> size; // default: the file's plane, else the pattern's box
    std::optional<Point> at; // the box's top-left corner; default: centred
};

// A new terrain holding the pattern. Throws PatternError, before allocating anything, for a
// size outside 1..MaxDimension or a live cell that would fall outside the terrain.
MdlGame::TerrainArray Place(const Pattern &pattern, const Placement &placement = {});

} // namespace Patterns
