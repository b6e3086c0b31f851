#pragma once

#include "Terrain.h"
#include "TerrainLimits.h"

#include <QString>
#include <cstdint>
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

struct Pattern
{
    // The pattern's box: the RLE header, the plaintext's lines, or the live cells' bounding box.
    Size box;
    // The terrain size the file asks for (RLE bounded plane ":Pw,h"), if any; a 0 leaves that
    // direction unbounded.
    std::optional<Size> plane;
    std::vector<Run> runs;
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
