#pragma once

#include "Cell.h"
#include "StepKernel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace MdlGame {

class FillDraws;

// The terrain's cells, one bit each, indexed (x, y) from 0.
//
// Layout: the rows are cut into word-rows of 64 cells (word-row wy holds y = 64 wy .. 64 wy + 63)
// and a word-row is one 64-bit word per column x, bit y % 64 giving cell (x, y). A tile is 64 x
// 64 cells: 64 consecutive words of one word-row, tile (tx, ty) holding x = 64 tx .. 64 tx + 63
// of word-row ty. Every bit outside the terrain (past DimY in the last word-row, past DimX in the
// last tiles, and the zero words around) is always 0: the dead border.
//
// Two planes: the step reads the current one and writes the other, which still holds the state
// of two generations back, so a tile whose neighbourhood is what it was two generations ago
// (still lifes, blinkers, empty space) is not recomputed. Every write through this class marks
// the tiles it touches, so that the next two generations recompute around them.
//
// Not thread-safe: one thread at a time (the step uses worker threads internally and returns
// only when they are done).
class TerrainArray
{
public:
    static constexpr int TileSide = 64;

    TerrainArray() = default;
    // Every cell dead. The memory comes zeroed from the system, untouched until first written.
    // Throws std::bad_alloc (leaving nothing behind) when it cannot be allocated.
    TerrainArray(int dimX, int dimY);
    TerrainArray(TerrainArray &&other) noexcept;
    TerrainArray &operator=(TerrainArray &&other) noexcept;
    TerrainArray(const TerrainArray &) = delete;
    TerrainArray &operator=(const TerrainArray &) = delete;
    ~TerrainArray();
    // A terrain of its own with the same cells (an explicit copy: it may be hundreds of MiB).
    TerrainArray Copy() const;

    int DimX() const { return dimX_; }
    int DimY() const { return dimY_; }
    bool Contains(std::int64_t x, std::int64_t y) const
    {
        return x >= 0 && y >= 0 && x < dimX_ && y < dimY_;
    }
    std::size_t CellCount() const { return std::size_t(dimX_) * std::size_t(dimY_); }

    // One cell; (x, y) must lie inside the terrain.
    bool Get(int x, int y) const { return (Word(x, y >> 6) >> (y & 63)) & 1; }
    void Set(int x, int y, bool alive)
    {
        std::uint64_t &word = plane_[current_][Index(x, y >> 6)];
        const std::uint64_t bit = std::uint64_t(1) << (y & 63);
        if (((word & bit) != 0) == alive)
            return;
        word ^= bit;
        const std::size_t tile = Tile(x >> 6, y >> 6);
        tilePop_[current_][tile] += alive ? 1 : -1;
        live_[current_] += alive ? 1 : -1;
        Mark(tile);
    }

    // From the per-tile populations, without a pass over the cells.
    std::int64_t LiveCount() const { return live_[current_]; }

    // A hash of the live cells, equal for equal terrains of the same size: the sum of the
    // tiles' TileHash, which the step keeps up to date for the tiles it rewrites and which
    // edits leave to be redone here for the tiles they touched (on up to `threads` threads).
    // Asked while the hashes are off, it turns them back on.
    std::uint64_t Hash(int threads = 1)
    {
        if (!hashing_)
            SetHashing(true, threads);
        if (edited_)
            RehashEdited(threads);
        return hash_[current_];
    }
    // The step without the hashes, while nothing needs them (a run known to repeat, or for
    // measuring); on by default. Turning them back on recomputes them all, on up to `threads`
    // threads.
    void SetHashing(bool on, int threads = 1);

    // --- Bulk access -------------------------------------------------------------------------
    int WordRows() const { return wordRows_; }
    // Column x's cells of word-row wy (bit i: row 64 wy + i); x may be -1 or DimX (zero words).
    std::uint64_t Word(int x, int wy) const { return plane_[current_][Index(x, wy)]; }
    // Word-row wy: DimX words from column 0, with zero words at -1 and from DimX to the end of
    // the last tile.
    const std::uint64_t *WordRow(int wy) const { return plane_[current_] + Index(0, wy); }
    // Sets columns x0 .. x0 + count - 1 of word-row wy; bits past DimY are dropped.
    void WriteWords(int wy, int x0, int count, const std::uint64_t *words);

    // Rows 64 wy .. 64 wy + RowsIn(wy) - 1 as rows of bits: row r at rows + r * stride (in words),
    // RowWords() words each, bit x % 64 of word x / 64 giving cell (x, y), bits past DimX 0.
    int RowsIn(int wy) const { return wy == wordRows_ - 1 ? dimY_ - 64 * wy : 64; }
    int RowWords() const { return tileColumns_; }
    void ReadRows(int wy, std::uint64_t *rows, std::size_t stride) const;
    // The reverse; bits past DimX are ignored. Rows past RowsIn(wy) are not read.
    void WriteRows(int wy, const std::uint64_t *rows, std::size_t stride);

    // --- Tiles -------------------------------------------------------------------------------
    int TileColumns() const { return tileColumns_; }
    int TileRows() const { return wordRows_; }
    int TilePopulation(int tx, int ty) const { return tilePop_[current_][Tile(tx, ty)]; }

    // Maps the memory of the plane the next step writes, without changing it. A plane fresh
    // from the system (a new, copied or loaded terrain) is otherwise mapped page by page during
    // that step, each page read before it is written, which costs the step several times its own
    // work and every core a flush of its address cache. Safe while other threads read the cells;
    // only a hint where the system does not offer it.
    void MapNextPlane() const;

    // Kills every cell. An already empty terrain is left as it is, without a pass.
    void Clear();

    // Makes `placements` dead cells alive as the random fill places them one after the other:
    // placement k takes the first dead cell in scan order (along each row, rows from the top,
    // from the last cell on to the first) from the cell after its start cell (draws.StartX(k),
    // draws.StartY(k)). Only for fills that can never find every other cell alive (live cells
    // plus placements below CellCount() - 1): then which cells end alive depends only on the
    // start cells, not on their order, so they are drawn first, counted, and the cells placed
    // in one pass in scan order. The result is written into the spare plane (below) and made
    // current.
    void PlaceInScanOrder(std::int64_t placements, const FillDraws &draws, int threads,
        std::int64_t round = std::int64_t(1) << 24);

    // --- The spare plane ---------------------------------------------------------------------
    // A random fill is written into the other plane (the one the next step overwrites), the
    // current cells only read: other threads may go on reading the terrain meanwhile, though
    // none may write it. CommitSpare() then makes the result the terrain's cells, or
    // DiscardSpare() leaves the terrain as it was; both mark every tile, the plane of two
    // generations back being gone.
    struct SpareFill
    {
        int threads = 1;
        std::int64_t round = std::int64_t(1) << 24; // start cells drawn at a time (4 bytes each)
        bool onEmpty = false; // placed as if no cell were alive, rather than among the cells
        const std::atomic<bool> *stop = nullptr; // a request to give up, polled now and then
    };
    // PlaceInScanOrder's placements into the spare plane; false when stopped, the spare plane
    // then to be discarded. Uses up to how.threads threads; same result for any number.
    bool PlaceInSpare(std::int64_t placements, const FillDraws &draws, const SpareFill &how);
    // The current cells into the spare plane, for a fill there one placement at a time.
    void CopyToSpare();
    bool SpareGet(int x, int y) const
    {
        return (plane_[current_ ^ 1][Index(x, y >> 6)] >> (y & 63)) & 1;
    }
    // Makes a dead cell of the spare plane alive.
    void SpareSetAlive(int x, int y)
    {
        plane_[current_ ^ 1][Index(x, y >> 6)] |= std::uint64_t(1) << (y & 63);
        ++tilePop_[current_ ^ 1][Tile(x >> 6, y >> 6)];
        ++live_[current_ ^ 1];
    }
    // Rows of bits into the spare plane, as WriteRows writes the current one, for a pattern
    // placed there while the terrain is shown.
    void SpareWriteRows(int wy, const std::uint64_t *rows, std::size_t stride)
    {
        live_[current_ ^ 1] += StoreRows(wy, rows, stride, current_ ^ 1);
    }
    void CommitSpare();
    void DiscardSpare();

    // The next generation of every cell (B3/S23, dead beyond the border); returns the live
    // count. Same result for any number of threads; worker threads join in only when at least
    // minParallelTiles tiles changed (below that, waking them costs more than it saves).
    std::int64_t Step(int threads, int minParallelTiles = 1024);
    // Tiles recomputed by the last Step (for measurements).
    std::int64_t RecomputedTiles() const { return recomputed_; }

private:
    // One step's fixed inputs and its pieces, row by row and tile by tile.
    struct StepPass;
    // One random fill's phases into the spare plane, and what they hand on to each other.
    struct ScanOrderFill;

    std::size_t Index(int x, int wy) const
    {
        return std::size_t(wy + 1) * pitch_ + std::size_t(x + Pad);
    }
    std::size_t Tile(int tx, int ty) const
    {
        return std::size_t(ty) * std::size_t(tileColumns_) + std::size_t(tx);
    }
    void Mark(std::size_t tile)
    {
        // Every side changed now, and changed again after the next step, so that the tile
        // itself is recomputed twice (its other plane still holds the state before the edit).
        const std::size_t row = tile / std::size_t(tileColumns_),
                          tx = tile % std::size_t(tileColumns_);
        SideBits &bits = changedBits_[row * bitWords_ + tx / 64];
        const std::uint64_t bit = std::uint64_t(1) << (tx % 64);
        changedTiles_ += (bits.any & bit) == 0;
        change_[tile] = { EditedTile, EveryGroup };
        edited_ = true;
        rowChanged_[row] = 1;
        bits.any |= bit;
        bits.left |= bit;
        bits.right |= bit;
        bits.top |= bit;
        bits.bottom |= bit;
    }
    void MarkWords(int wy, int x0, int x1);
    // WriteRows without the marks and the total, into the given plane: the change in live cells.
    // Safe on distinct word-rows at once.
    std::int64_t StoreRows(int wy, const std::uint64_t *rows, std::size_t stride, int plane);
    void ReadPlaneRows(int plane, int wy, std::uint64_t *rows, std::size_t stride) const;
    void MarkAll();
    // Whether the planes' memory is to come in large pages when first written (the system may
    // not follow); from allocation on, until the step finds few tiles changing.
    void AdvisePages(bool large);
    void ZeroSpare();
    void Recount(int tx, int ty);
    // The hashes of the tiles edited since the last step, in the plane they were edited in.
    void RehashEdited(int threads);
    std::uint64_t RehashTiles(int plane, bool onlyEdited, int threads);
    std::uint64_t TileHashOf(int plane, std::size_t tile) const;
    void Release();

    static constexpr int Pad = 4; // zero words left and right of each word-row
    static constexpr std::uint8_t EditedTile = 63; // StepKernel::Changed::All

    int dimX_ = 0;
    int dimY_ = 0;
    int wordRows_ = 0;
    int tileColumns_ = 0;
    std::size_t pitch_ = 0; // words per word-row
    std::size_t planeWords_ = 0;
    std::uint64_t lastRowMask_ = ~std::uint64_t(0);
    std::uint64_t *plane_[2] = { nullptr, nullptr };
    int current_ = 0;
    std::vector<std::uint16_t> tilePop_[2];
    std::int64_t live_[2] = { 0, 0 };
    // Per tile (index ty * TileColumns() + tx): what the last step changed of it against two
    // generations back (StepKernel::Changed: which of its sides, and which groups), or that an
    // edit since touched it; read only where its bit in changedBits_ says it changed. Nothing
    // changed around a tile says that its cells repeat with period 1 or 2.
    struct TileChange
    {
        std::uint8_t parts = 0;
        StepKernel::GroupChanges groups;
    };
    static constexpr StepKernel::GroupChanges EveryGroup = { 0xFFFF, 0xFFFF, 0xFFFF };
    std::vector<TileChange> change_, changeNext_;
    std::vector<std::uint8_t> rowChanged_, rowChangedNext_;
    // The same parts as bits, one per tile, bitWords_ words per row of tiles: which tiles
    // changed at all, and which on each of their sides. The step finds the few tiles next to
    // a change in a wide row from these, without reading each tile's entry.
    struct SideBits
    {
        std::uint64_t any = 0, left = 0, right = 0, top = 0, bottom = 0;
    };
    std::vector<SideBits> changedBits_, changedBitsNext_;
    std::size_t bitWords_ = 0;
    std::int64_t changedTiles_ = 0; // tiles with non-zero parts
    // Per plane: each tile's hash and their sum. Edits mark tiles Edited in change_ and set
    // edited_; those tiles' hashes in the current plane are redone before they are used.
    std::vector<std::uint64_t> tileHash_[2];
    std::uint64_t hash_[2] = { 0, 0 };
    bool edited_ = false;
    bool hashing_ = true;
    bool largePages_ = true;
    std::int64_t recomputed_ = 0;
    std::uint64_t steps_ = 0; // steps made, for choosing how tiles note their changes
};

} // namespace MdlGame
