/*
 * Stores live cells in one of two forms and answers the same questions from either. Cells::Add
 * gathers runs in a vector until MakeDense replays them into Tiles, a grid of indices to 64 x 64
 * tiles of bits created on first touch; later runs go straight there. Stored coordinates stay as
 * they were added: Shift only accumulates an offset, which the placing and listing methods apply.
 * The extent from minX_ to maxY_ is unshifted too, and bounds the loops over the dense form.
 */
#include "Pattern.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace Patterns {

namespace {

// A tile's row fills exactly one std::uint64_t; the masks and shifts below depend on it.
constexpr int Side = 64;
// Tiles on each side of a grid centred on the first cell's tile: any cell of a box of
// MaxDimension x MaxDimension around it has its tile inside.
constexpr std::int64_t GridSide = 2 * ((MaxDimension + Side - 1) / Side) + 2;
// Cells along one side of the grid, not in its whole area.
constexpr std::int64_t GridCells = GridSide * Side;
constexpr std::size_t TilesPerBlock = 256;
// What the dense form costs before any tile: the grid and the three tables of first runs.
constexpr std::size_t FixedDenseBytes = std::size_t(GridSide * GridSide) * 4 + 3 * GridCells * 24;

using TileBits = std::array<std::uint64_t, Side>; // word r: row r, bit c: column c

// Floors instead of truncating, so columns -1 and -64 both fall in tile -1 and column -65 in tile
// -2.
std::int64_t TileOf(std::int64_t coordinate)
{
    return coordinate >= 0 ? coordinate / Side : -((-coordinate + Side - 1) / Side);
}

// A run with its rank in reading order. The largest index marks a slot without a run, so a plain
// comparison lets a real run replace it and makes scans pass over it.
struct First
{
    std::int64_t index = std::numeric_limits<std::int64_t>::max();
    Run run;
};

} // namespace

class Cells::Tiles
{
public:
    // Puts the first cell's tile at grid tile GridSide / 2, leaving room on both sides. The
    // origins are multiples of Side, so tile boundaries agree with those of TileOf.
    Tiles(std::int64_t x, std::int64_t y)
        : originX_((TileOf(x) - GridSide / 2) * Side)
        , originY_((TileOf(y) - GridSide / 2) * Side)
        , grid_(std::size_t(GridSide * GridSide), 0)
        , byX_(std::size_t(GridCells))
        , byLastX_(std::size_t(GridCells))
        , byY_(std::size_t(GridCells))
    { }

    Tiles(const Tiles &other)
        : originX_(other.originX_)
        , originY_(other.originY_)
        , grid_(other.grid_)
        , count_(other.count_)
        , byX_(other.byX_)
        , byLastX_(other.byLastX_)
        , byY_(other.byY_)
        , committed_(other.committed_)
        , pending_(other.pending_)
    {
        // A unique_ptr cannot be copied, so each block is allocated anew and its bits duplicated.
        // The grid holds numbers, not pointers, and stays valid in the copy.
        for (const std::unique_ptr<TileBits[]> &block : other.blocks_) {
            blocks_.push_back(std::make_unique<TileBits[]>(TilesPerBlock));
            std::copy(block.get(), block.get() + TilesPerBlock, blocks_.back().get());
        }
    }
    Tiles &operator=(const Tiles &) = delete;

    void Set(const Run &run)
    {
        const std::int64_t y = Local(run.y, originY_);
        std::int64_t x = Local(run.x, originX_);
        // Checks the last cell rather than the end, since a run may finish on the grid's last
        // column, where end equals GridCells. All three checks come before any bit is written.
        const std::int64_t end = Local(std::int64_t(run.x) + run.length - 1, originX_) + 1;
        while (x < end) {
            const std::int64_t tileEnd = std::min(end, (x / Side + 1) * Side);
            const int from = int(x % Side), count = int(tileEnd - x);
            // Local columns 60 to 69 take two turns: count 4 shifted by 60, then count 6 shifted
            // by 0. A full tile has its own branch because shifting a 64-bit value by 64 is
            // undefined.
            const std::uint64_t bits
                = count == Side ? ~std::uint64_t(0) : ((std::uint64_t(1) << count) - 1) << from;
            Tile(x / Side, y / Side)[std::size_t(y % Side)] |= bits;
            x = tileEnd;
        }
    }

    // Runs join the reading order's record when the next one cannot go on from them.
    void Add(const Run &run)
    {
        // Comes first because it throws for a run outside the grid; Commit indexes its tables
        // without checks of its own.
        Set(run);
        if (pending_ && pending_->y == run.y && pending_->x + pending_->length == run.x) {
            pending_->length += run.length;
            return;
        }
        if (pending_)
            Commit(*pending_);
        pending_ = run;
    }

    // The runs themselves are no longer kept, so this seeks the lowest rank in the table slots
    // that lie outside. That is enough: the earliest offending run is also the earliest in the
    // slot that makes it offend.
    std::optional<Run> FirstOutside(
        std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) const
    {
        // In the grid's coordinates: columns below a, rows below c or from d on, run ends
        // from b on are outside.
        const std::int64_t a = -left - originX_, b = width - left - originX_;
        const std::int64_t c = -top - originY_, d = height - top - originY_;
        const First *best = nullptr;
        const auto scan = [&](const std::vector<First> &firsts, std::int64_t from,
                              std::int64_t to) {
            // Both ends are clamped because the terrain's edges, in grid coordinates, may lie
            // beyond the grid on either side.
            const std::int64_t end = std::min<std::int64_t>(to, GridCells);
            for (std::int64_t i = std::max<std::int64_t>(from, 0); i < end; ++i) {
                const First &first = firsts[std::size_t(i)];
                if (first.index < (best ? best->index : std::numeric_limits<std::int64_t>::max()))
                    best = &first;
            }
        };
        scan(byX_, 0, a);
        scan(byLastX_, b, GridCells);
        scan(byY_, 0, c);
        scan(byY_, d, GridCells);
        if (best)
            return best->run;
        // The pending run is not in the tables yet. It is the latest of all, so it counts only
        // when no committed run is outside.
        if (pending_) {
            const std::int64_t x = pending_->x - originX_, y = pending_->y - originY_;
            if (x < a || x + pending_->length - 1 >= b || y < c || y >= d)
                return pending_;
        }
        return std::nullopt;
    }

    // Row y of the grid's tile column tx; null where the tile holds nothing.
    const std::uint64_t *Word(std::int64_t tx, std::int64_t y) const
    {
        const std::uint32_t entry = grid_[std::size_t(y / Side * GridSide + tx)];
        if (entry == 0)
            return nullptr;
        // Index 300 is tile 44 of block 1.
        const std::size_t index = entry - 1;
        return blocks_[index / TilesPerBlock][index % TilesPerBlock].data() + y % Side;
    }
    std::int64_t OriginX() const { return originX_; }
    std::int64_t OriginY() const { return originY_; }

private:
    // Guards the grid and the tables: a coordinate that passes can index them directly, and one
    // that strays throws instead.
    static std::int64_t Local(std::int64_t coordinate, std::int64_t origin)
    {
        const std::int64_t local = coordinate - origin;
        if (local < 0 || local >= GridCells)
            throw std::length_error("pattern wider than the largest box");
        return local;
    }

    std::uint64_t *Tile(std::int64_t tx, std::int64_t ty)
    {
        std::uint32_t &entry = grid_[std::size_t(ty * GridSide + tx)];
        if (entry == 0) {
            // The count is a multiple of TilesPerBlock when there is no block yet or the last one
            // is full. make_unique zeroes the new block, so fresh tiles hold no live cell.
            if (count_ % TilesPerBlock == 0)
                blocks_.push_back(std::make_unique<TileBits[]>(TilesPerBlock));
            entry = std::uint32_t(++count_);
        }
        const std::size_t index = entry - 1;
        return blocks_[index / TilesPerBlock][index % TilesPerBlock].data();
    }

    void Commit(const Run &run)
    {
        const std::int64_t index = committed_++;
        const auto keep = [&](std::vector<First> &firsts, std::int64_t at) {
            First &first = firsts[std::size_t(at)];
            // Ranks only grow, so this holds only for a slot still at its initial maximum, and the
            // first run there stays.
            if (first.index > index)
                first = { index, run };
        };
        keep(byX_, run.x - originX_);
        keep(byLastX_, run.x + run.length - 1 - originX_);
        keep(byY_, run.y - originY_);
    }

    std::int64_t originX_, originY_;
    std::vector<std::uint32_t> grid_; // 0: no tile, else 1 + its place in the blocks
    std::vector<std::unique_ptr<TileBits[]>> blocks_;
    std::size_t count_ = 0;
    // Per column, last column and row: the first run of the reading order there.
    std::vector<First> byX_, byLastX_, byY_;
    std::int64_t committed_ = 0;
    std::optional<Run> pending_; // the last run, which the next may still lengthen
};

// Defaulted here rather than in the header because destroying a unique_ptr needs the complete
// type, and the header only declares Tiles.
Cells::Cells() = default;
Cells::~Cells() = default;
Cells::Cells(Cells &&other) noexcept = default;
Cells &Cells::operator=(Cells &&other) noexcept = default;

Cells::Cells(const Cells &other)
    : runs_(other.runs_)
    , tiles_(other.tiles_ ? std::make_unique<Tiles>(*other.tiles_) : nullptr)
    , minX_(other.minX_)
    , minY_(other.minY_)
    , maxX_(other.maxX_)
    , maxY_(other.maxY_)
    , dx_(other.dx_)
    , dy_(other.dy_)
{ }

// The copy is complete before it is moved in, so if memory runs out the old cells are still there.
Cells &Cells::operator=(const Cells &other)
{
    if (this != &other)
        *this = Cells(other);
    return *this;
}

void Cells::Add(std::int64_t x, std::int64_t y, std::int64_t length)
{
    // The extent starts from the first run; from its initial values it would stretch to the origin
    // for a pattern lying far from it.
    if (Empty()) {
        minX_ = maxX_ = x;
        minY_ = maxY_ = y;
    }
    minX_ = std::min(minX_, x), maxX_ = std::max(maxX_, x + length - 1);
    minY_ = std::min(minY_, y), maxY_ = std::max(maxY_, y);
    const Run run { int(x), int(y), int(length) };
    if (tiles_) {
        tiles_->Add(run);
        return;
    }
    if (!runs_.empty() && runs_.back().y == run.y
        && std::int64_t(runs_.back().x) + runs_.back().length == x) {
        runs_.back().length += run.length;
        return;
    }
    runs_.push_back(run);
    // Weighs the two forms once every 4096 new runs. The tile count covers the whole extent,
    // filled or not, at 512 bytes a tile, so it is an upper estimate of the tiles' cost.
    if (runs_.size() % 4096 == 0) {
        const std::size_t tiles = std::size_t(TileOf(maxX_) - TileOf(minX_) + 1)
            * std::size_t(TileOf(maxY_) - TileOf(minY_) + 1);
        if (runs_.size() * sizeof(Run) > FixedDenseBytes + tiles * sizeof(TileBits))
            MakeDense();
    }
}

void Cells::MakeDense()
{
    if (tiles_ || runs_.empty())
        return;
    tiles_ = std::make_unique<Tiles>(runs_.front().x, runs_.front().y);
    // Replayed in reading order, because Tiles ranks runs by the order in which they arrive.
    for (const Run &run : runs_)
        tiles_->Add(run);
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<Run>().swap(runs_);
}

// Takes constant time, and shifts add up: (3, 0) then (-1, 2) leaves an offset of (2, 2).
void Cells::Shift(std::int64_t dx, std::int64_t dy)
{
    dx_ += dx;
    dy_ += dy;
}

// runs_ is empty in the dense form as well, but tiles exist only once there was a run to put in
// them.
bool Cells::Empty() const
{
    return !tiles_ && runs_.empty();
}

bool Cells::Dense() const
{
    return bool(tiles_);
}

std::optional<Run> Cells::FirstOutside(
    std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) const
{
    // Folding the offset in here lets stored coordinates be tested as they are; moved then applies
    // it once to the answer of either form.
    left += dx_;
    top += dy_;
    const auto moved = [&](const Run &run) {
        return Run { int(run.x + left), int(run.y + top), run.length };
    };
    if (tiles_) {
        const std::optional<Run> outside = tiles_->FirstOutside(left, top, width, height);
        return outside ? std::optional(moved(*outside)) : std::nullopt;
    }
    for (const Run &run : runs_) {
        const std::int64_t x = left + run.x, y = top + run.y;
        if (x < 0 || y < 0 || x + run.length - 1 >= width || y >= height)
            return moved(run);
    }
    return std::nullopt;
}

void Cells::OrRows(const MdlGame::TerrainArray &terrain, int wy, std::int64_t left,
    std::int64_t top, std::uint64_t *band) const
{
    const std::size_t stride = std::size_t(terrain.RowWords());
    const std::int64_t firstTile = TileOf(minX_) - TileOf(tiles_->OriginX());
    const std::int64_t lastTile = TileOf(maxX_) - TileOf(tiles_->OriginX());
    for (int r = 0; r < terrain.RowsIn(wy); ++r) {
        // Maps a terrain row back to a stored one: with top = 10, terrain row 64 takes row 54.
        // Skipping rows outside the extent also keeps Word within the grid.
        const std::int64_t y = std::int64_t(Side) * wy + r - top;
        if (y < minY_ || y > maxY_)
            continue;
        std::uint64_t *row = band + std::size_t(r) * stride;
        for (std::int64_t tx = firstTile; tx <= lastTile; ++tx) {
            const std::uint64_t *word = tiles_->Word(tx, y - tiles_->OriginY());
            if (!word || !*word)
                continue;
            // The tile's first column lands at terrain column at: split over two words.
            const std::int64_t at = tiles_->OriginX() + tx * Side + left;
            // At column 70 the index is 1 and the shift 6: 58 bits go to word 1 and the top 6 to
            // word 2. At -10 the index is -1 and the shift 54, so only the second part lands in
            // the terrain.
            const std::int64_t index = TileOf(at);
            const int shift = int(at - index * Side);
            if (index >= 0 && index < std::int64_t(stride))
                row[index] |= *word << shift;
            // A shift of 0 carries nothing over, and shifting right by 64 would be undefined. The
            // bounds tests lose no live cell as long as the whole pattern fits.
            if (shift > 0 && index + 1 >= 0 && index + 1 < std::int64_t(stride))
                row[index + 1] |= *word >> (Side - shift);
        }
    }
}

void Cells::AddTo(MdlGame::TerrainArray &terrain, std::int64_t left, std::int64_t top) const
{
    left += dx_;
    top += dy_;
    if (!tiles_) {
        for (const Run &run : runs_)
            for (int i = 0; i < run.length; ++i)
                terrain.Set(int(left + run.x + i), int(top + run.y), true);
        return;
    }
    const std::size_t stride = std::size_t(terrain.RowWords());
    std::vector<std::uint64_t> band(stride * Side);
    // This division truncates, so minY_ + top must not be negative, which holds for a pattern that
    // fits.
    for (int wy = int((minY_ + top) / Side); wy <= int((maxY_ + top) / Side); ++wy) {
        bool alive = false;
        for (int tx = 0; tx < terrain.TileColumns() && !alive; ++tx)
            alive = terrain.TilePopulation(tx, wy) > 0;
        // Cells already alive must be in the band before it is written back. An empty word-row
        // needs no reading, but the band still has to be cleared of the previous one, as OrRows
        // only adds bits.
        if (alive)
            terrain.ReadRows(wy, band.data(), stride);
        else
            std::fill(band.begin(), band.end(), std::uint64_t(0));
        OrRows(terrain, wy, left, top, band.data());
        terrain.WriteRows(wy, band.data(), stride);
    }
}

void Cells::PlaceInSpare(MdlGame::TerrainArray &terrain, std::int64_t left, std::int64_t top) const
{
    left += dx_;
    top += dy_;
    const std::size_t stride = std::size_t(terrain.RowWords());
    std::vector<std::uint64_t> band(stride * Side);
    for (int wy = int((minY_ + top) / Side); wy <= int((maxY_ + top) / Side); ++wy) {
        // Nothing is read back as in AddTo, since the plane has no live cell to keep. OrRows uses
        // tiles_ unchecked, hence the need for the dense form.
        std::fill(band.begin(), band.end(), std::uint64_t(0));
        OrRows(terrain, wy, left, top, band.data());
        terrain.SpareWriteRows(wy, band.data(), stride);
    }
}

void Cells::ForEachRun(const std::function<void(const Run &)> &visit) const
{
    if (!tiles_) {
        for (const Run &run : runs_)
            visit({ int(run.x + dx_), int(run.y + dy_), run.length });
        return;
    }
    for (std::int64_t y = minY_; y <= maxY_; ++y) {
        std::int64_t start = 0;
        bool open = false;
        // Goes one column past the extent, where nothing is alive, to close a run that reaches
        // maxX_: cells 3 to 5 are visited at x = 6 with length 3.
        for (std::int64_t x = minX_; x <= maxX_ + 1; ++x) {
            bool alive = false;
            if (x <= maxX_) {
                const std::int64_t local = x - tiles_->OriginX();
                const std::uint64_t *word = tiles_->Word(local / Side, y - tiles_->OriginY());
                alive = word && (*word >> (local % Side) & 1);
            }
            if (alive && !open) {
                start = x;
                open = true;
            } else if (!alive && open) {
                visit({ int(start + dx_), int(y + dy_), int(x - start) });
                open = false;
            }
        }
    }
}

} // namespace Patterns
