#include "Terrain.h"

#include "BitTranspose.h"
#include "StepKernel.h"
#include "ThreadPool.h"
#include "TileHash.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace MdlGame {

namespace {

std::uint64_t LowBits(int count)
{
    return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

// Planes from this size on are mapped straight from the system in large pages: the step walks
// the whole plane every generation, and with small pages a large terrain misses the address
// cache on most tiles and maps each page with a fault of its own on first write.
constexpr std::size_t LargePage = std::size_t(2) << 20;

// Smaller planes come from the heap.
bool Mapped(std::size_t words)
{
    return words * sizeof(std::uint64_t) >= LargePage;
}

std::size_t MappedBytes(std::size_t words)
{
    return (words * sizeof(std::uint64_t) + LargePage - 1) / LargePage * LargePage;
}

} // namespace

// Defined only by the fuzzing builds: a ceiling on one mapped plane, so that inputs asking for
// large terrains meet the out-of-memory answers that a machine short of memory gives. Their cap
// on heap allocations does not reach the planes mapped from the system.
extern "C" std::size_t JdlvMappedPlaneLimit() __attribute__((weak));

namespace {

// Zeroed memory, untouched until first written, so that a huge empty terrain costs neither
// time nor memory.
std::uint64_t *AllocatePlane(std::size_t words)
{
    if (!Mapped(words))
        return static_cast<std::uint64_t *>(std::calloc(words, sizeof(std::uint64_t)));
    if (JdlvMappedPlaneLimit && MappedBytes(words) > JdlvMappedPlaneLimit())
        return nullptr;
    void *p = mmap(nullptr, MappedBytes(words), PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, MappedBytes(words), MADV_HUGEPAGE); // only a hint
#endif
    return static_cast<std::uint64_t *>(p);
}

void FreePlane(std::uint64_t *plane, std::size_t words)
{
    if (!plane)
        return;
    if (!Mapped(words))
        std::free(plane);
    else
        munmap(plane, MappedBytes(words));
}

} // namespace

TerrainArray::TerrainArray(int dimX, int dimY)
{
    if (dimX < 1 || dimY < 1)
        throw std::bad_alloc();
    wordRows_ = (dimY + 63) / 64;
    tileColumns_ = (dimX + 63) / 64;
    pitch_ = std::size_t(tileColumns_) * 64 + 2 * Pad;
    planeWords_ = std::size_t(wordRows_ + 2) * pitch_;
    for (std::uint64_t *&plane : plane_) {
        plane = AllocatePlane(planeWords_);
        if (!plane) {
            Release();
            throw std::bad_alloc();
        }
    }
    const std::size_t tiles = std::size_t(wordRows_) * std::size_t(tileColumns_);
    try {
        for (auto &pop : tilePop_)
            pop.assign(tiles, 0);
        for (auto &hash : tileHash_)
            hash.assign(tiles, 0);
        change_.assign(tiles, {});
        changeNext_.assign(tiles, {});
        rowChanged_.assign(std::size_t(wordRows_), 0);
        rowChangedNext_.assign(std::size_t(wordRows_), 0);
        bitWords_ = (std::size_t(tileColumns_) + 63) / 64;
        changedBits_.assign(std::size_t(wordRows_) * bitWords_, {});
        changedBitsNext_.assign(std::size_t(wordRows_) * bitWords_, {});
    } catch (...) {
        Release();
        throw;
    }
    dimX_ = dimX;
    dimY_ = dimY;
    lastRowMask_ = LowBits(dimY - 64 * (wordRows_ - 1));
}

TerrainArray::TerrainArray(TerrainArray &&other) noexcept
{
    *this = std::move(other);
}

TerrainArray &TerrainArray::operator=(TerrainArray &&other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    dimX_ = std::exchange(other.dimX_, 0);
    dimY_ = std::exchange(other.dimY_, 0);
    wordRows_ = std::exchange(other.wordRows_, 0);
    tileColumns_ = std::exchange(other.tileColumns_, 0);
    pitch_ = std::exchange(other.pitch_, 0);
    planeWords_ = std::exchange(other.planeWords_, 0);
    lastRowMask_ = std::exchange(other.lastRowMask_, ~std::uint64_t(0));
    largePages_ = std::exchange(other.largePages_, true);
    for (int p = 0; p < 2; ++p) {
        plane_[p] = std::exchange(other.plane_[p], nullptr);
        tilePop_[p] = std::move(other.tilePop_[p]);
        live_[p] = std::exchange(other.live_[p], 0);
        tileHash_[p] = std::move(other.tileHash_[p]);
        hash_[p] = std::exchange(other.hash_[p], 0);
    }
    current_ = std::exchange(other.current_, 0);
    change_ = std::move(other.change_);
    changeNext_ = std::move(other.changeNext_);
    rowChanged_ = std::move(other.rowChanged_);
    rowChangedNext_ = std::move(other.rowChangedNext_);
    changedBits_ = std::move(other.changedBits_);
    changedBitsNext_ = std::move(other.changedBitsNext_);
    bitWords_ = std::exchange(other.bitWords_, 0);
    changedTiles_ = std::exchange(other.changedTiles_, 0);
    recomputed_ = std::exchange(other.recomputed_, 0);
    steps_ = std::exchange(other.steps_, 0);
    edited_ = std::exchange(other.edited_, false);
    hashing_ = std::exchange(other.hashing_, true);
    return *this;
}

TerrainArray TerrainArray::Copy() const
{
    if (!plane_[0])
        return {};
    TerrainArray copy(dimX_, dimY_);
    std::memcpy(copy.plane_[0], plane_[current_], planeWords_ * sizeof(std::uint64_t));
    copy.tilePop_[0] = tilePop_[current_];
    copy.live_[0] = live_[current_];
    // Its other plane is all dead: every tile holding cells is recomputed as after an edit.
    for (std::size_t tile = 0; tile < copy.tilePop_[0].size(); ++tile)
        if (copy.tilePop_[0][tile] != 0)
            copy.Mark(tile);
    return copy;
}

TerrainArray::~TerrainArray()
{
    Release();
}

void TerrainArray::Release()
{
    for (std::uint64_t *&plane : plane_) {
        FreePlane(plane, planeWords_);
        plane = nullptr;
    }
}

void TerrainArray::Recount(int tx, int ty)
{
    const std::uint64_t *word = plane_[current_] + Index(64 * tx, ty);
    int count = 0;
    for (int i = 0; i < 64; ++i)
        count += std::popcount(word[i]);
    std::uint16_t &pop = tilePop_[current_][Tile(tx, ty)];
    live_[current_] += count - pop;
    pop = std::uint16_t(count);
}

std::uint64_t TerrainArray::TileHashOf(int plane, std::size_t tile) const
{
    const int tx = int(tile % std::size_t(tileColumns_)),
              ty = int(tile / std::size_t(tileColumns_));
    return TileHash(plane_[plane] + Index(64 * tx, ty), std::min(64, dimX_ - 64 * tx), tile, tilePop_[plane][tile]);
}

// The hashes of the tiles of one plane, all of them or those edited: what the plane's total
// changes by. After a load or a fill of a large terrain every tile is edited: that is a pass
// over the whole plane, shared between threads like a step. The sum wraps round, so it is the
// same in any order.
std::uint64_t TerrainArray::RehashTiles(int plane, bool onlyEdited, int threads)
{
    std::uint64_t *hashes = tileHash_[plane].data();
    const std::size_t columns = std::size_t(tileColumns_);
    auto rehashRow = [&](int ty) {
        std::uint64_t delta = 0;
        auto rehash = [&](std::size_t tile) {
            const std::uint64_t h = TileHashOf(plane, tile);
            delta += h - hashes[tile];
            hashes[tile] = h;
        };
        if (!onlyEdited) {
            for (std::size_t tile = std::size_t(ty) * columns; tile < std::size_t(ty + 1) * columns;
                 ++tile)
                rehash(tile);
            return delta;
        }
        // The edited tiles are among the changed ones, whose entries alone count.
        for (std::size_t k = 0; k < bitWords_; ++k)
            for (std::uint64_t bits = changedBits_[std::size_t(ty) * bitWords_ + k].any; bits != 0;
                 bits &= bits - 1) {
                const std::size_t tile
                    = std::size_t(ty) * columns + 64 * k + std::size_t(std::countr_zero(bits));
                if ((change_[tile].parts & StepKernel::Changed::Edited) != 0)
                    rehash(tile);
            }
        return delta;
    };
    std::uint64_t delta = 0;
    if (threads <= 1 || (onlyEdited ? changedTiles_ : std::int64_t(tileHash_[plane].size())) < 4096) {
        for (int ty = 0; ty < wordRows_; ++ty)
            delta += rehashRow(ty);
        return delta;
    }
    std::vector<std::uint64_t> deltas(std::size_t(threads), 0);
    ParallelFor(threads, wordRows_, [&](int worker, int ty) { deltas[std::size_t(worker)] += rehashRow(ty); });
    for (std::uint64_t d : deltas)
        delta += d;
    return delta;
}

void TerrainArray::RehashEdited(int threads)
{
    if (!edited_ || !hashing_)
        return;
    edited_ = false;
    hash_[current_] += RehashTiles(current_, true, threads);
}

void TerrainArray::SetHashing(bool on, int threads)
{
    // Turned on while on, the tiles edited since the last step are still to be hashed.
    if (on == hashing_)
        return;
    if (on)
        for (int p = 0; p < 2; ++p) {
            // Each tile's hash and the total from scratch: while off, nothing kept either.
            hash_[p] = 0;
            std::fill(tileHash_[p].begin(), tileHash_[p].end(), 0);
            hash_[p] = RehashTiles(p, false, threads);
        }
    hashing_ = on;
    edited_ = false;
}

void TerrainArray::MarkWords(int wy, int x0, int x1)
{
    for (int tx = x0 / 64; tx <= (x1 - 1) / 64; ++tx) {
        Recount(tx, wy);
        Mark(Tile(tx, wy));
    }
}

void TerrainArray::WriteWords(int wy, int x0, int count, const std::uint64_t *words)
{
    if (count <= 0)
        return;
    const std::uint64_t mask = wy == wordRows_ - 1 ? lastRowMask_ : ~std::uint64_t(0);
    std::uint64_t *out = plane_[current_] + Index(x0, wy);
    for (int i = 0; i < count; ++i)
        out[i] = words[i] & mask;
    MarkWords(wy, x0, x0 + count);
}

void TerrainArray::ReadRows(int wy, std::uint64_t *rows, std::size_t stride) const
{
    ReadPlaneRows(current_, wy, rows, stride);
}

void TerrainArray::ReadPlaneRows(int plane, int wy, std::uint64_t *rows, std::size_t stride) const
{
    const int count = RowsIn(wy);
    const std::uint64_t *words = plane_[plane] + Index(0, wy);
    std::uint64_t block[64];
    for (int tx = 0; tx < tileColumns_; ++tx) {
        std::memcpy(block, words + 64 * tx, sizeof block);
        Transpose64(block);
        for (int r = 0; r < count; ++r)
            rows[std::size_t(r) * stride + std::size_t(tx)] = block[r];
    }
}

void TerrainArray::WriteRows(int wy, const std::uint64_t *rows, std::size_t stride)
{
    live_[current_] += StoreRows(wy, rows, stride, current_);
    for (int tx = 0; tx < tileColumns_; ++tx)
        Mark(Tile(tx, wy));
}

std::int64_t TerrainArray::StoreRows(
    int wy, const std::uint64_t *rows, std::size_t stride, int plane)
{
    const int count = RowsIn(wy);
    std::uint64_t *words = plane_[plane] + Index(0, wy);
    std::uint64_t block[64];
    std::int64_t delta = 0;
    for (int tx = 0; tx < tileColumns_; ++tx) {
        const std::uint64_t columns = LowBits(dimX_ - 64 * tx);
        for (int r = 0; r < count; ++r)
            block[r] = rows[std::size_t(r) * stride + std::size_t(tx)] & columns;
        std::fill(block + count, block + 64, std::uint64_t(0));
        Transpose64(block);
        std::memcpy(words + 64 * tx, block, sizeof block);
        int population = 0;
        for (std::uint64_t word : block)
            population += std::popcount(word);
        std::uint16_t &pop = tilePop_[plane][Tile(tx, wy)];
        delta += population - pop;
        pop = std::uint16_t(population);
    }
    return delta;
}

void TerrainArray::AdvisePages(bool large)
{
    if (large == largePages_ || !plane_[0] || !Mapped(planeWords_))
        return;
    largePages_ = large;
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
    for (std::uint64_t *plane : plane_)
        madvise(plane, MappedBytes(planeWords_), large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
}

void TerrainArray::MapNextPlane() const
{
#ifdef MADV_POPULATE_WRITE
    if (!plane_[0])
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(plane_[current_ ^ 1]);
    const std::uintptr_t end = begin + planeWords_ * sizeof(std::uint64_t);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    // An older kernel refuses it; the step then maps the pages itself.
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

void TerrainArray::Clear()
{
    if (live_[current_] == 0)
        return;
    // Both planes, so that dead everywhere is also what the step would make of the other one:
    // no tile needs recomputing afterwards.
    for (int ty = 0; ty < wordRows_; ++ty)
        for (int tx = 0; tx < tileColumns_; ++tx) {
            const std::size_t tile = Tile(tx, ty);
            for (int p = 0; p < 2; ++p)
                if (tilePop_[p][tile] != 0) {
                    std::memset(plane_[p] + Index(64 * tx, ty), 0, 64 * sizeof(std::uint64_t));
                    tilePop_[p][tile] = 0;
                }
        }
    live_[0] = live_[1] = 0;
    for (int p = 0; p < 2; ++p) {
        std::fill(tileHash_[p].begin(), tileHash_[p].end(), 0);
        hash_[p] = 0;
    }
    edited_ = false;
    changedTiles_ = 0;
    std::fill(change_.begin(), change_.end(), TileChange {});
    std::fill(changeNext_.begin(), changeNext_.end(), TileChange {});
    std::fill(rowChanged_.begin(), rowChanged_.end(), 0);
    std::fill(rowChangedNext_.begin(), rowChangedNext_.end(), 0);
    std::fill(changedBits_.begin(), changedBits_.end(), SideBits {});
    std::fill(changedBitsNext_.begin(), changedBitsNext_.end(), SideBits {});
}

// One step's fixed inputs, shared by all its rows: the kernel, the plane read and the plane
// written with its tiles' populations and hashes, and what the terrain's last tiles lack.
struct TerrainArray::StepPass
{
    // What the rows of a step add up to, kept per worker.
    struct Totals
    {
        std::int64_t delta = 0;
        std::int64_t recomputed = 0;
        std::int64_t changed = 0;
        std::uint64_t hashDelta = 0;
        char pad[64 - 4 * sizeof(std::int64_t)] {}; // one cache line per worker

        void Add(const Totals &other)
        {
            delta += other.delta;
            hashDelta += other.hashDelta;
            recomputed += other.recomputed;
            changed += other.changed;
        }
    };

    // One word-row's entries of the last step's changes (those above and below null at the
    // terrain's edges), and where this step's go.
    struct Row
    {
        int wy;
        std::uint64_t rowMask; // the rows of the word-row inside the terrain
        const TileChange *own, *up, *down;
        const SideBits *ownBits, *upBits, *downBits;
        TileChange *out;
    };

    // Which cells next to a tile, or in it, changed, for the 64 tiles of one word of bits: only
    // the side of a neighbour that faces the tile counts, so that a ship in the middle of a tile
    // leaves the tiles around it alone, and a ship along one side of a tile the rest of it. Of
    // the tiles: which changed, which have their neighbour above changed in its last row and
    // the one below in its first; toRight and toLeft, which tiles changed in the column that the
    // tile to their right or left touches, also through a corner (both sides).
    struct Facing
    {
        std::uint64_t own = 0, fromUp = 0, fromDown = 0, toRight = 0, toLeft = 0;
    };

    TerrainArray &terrain;
    StepKernel::TileFunctions kernel;
    const std::uint64_t *src;
    std::uint64_t *dst;
    std::uint16_t *dstPop;
    std::uint64_t *dstHash; // null while the hashes are off
    int columns, rows;
    std::size_t bitWords;
    std::uint64_t lastBits; // the tiles of the last word of bits that the terrain has
    int lastWidth; // the last tiles' columns
    std::uint32_t lastPresent; // and their groups
    bool byGroup;

    StepPass(TerrainArray &t, bool groupsNoted)
        : terrain(t)
        , kernel(StepKernel::Tile(StepKernel::Active(), t.hashing_))
        , src(t.plane_[t.current_])
        , dst(t.plane_[t.current_ ^ 1])
        , dstPop(t.tilePop_[t.current_ ^ 1].data())
        , dstHash(t.hashing_ ? t.tileHash_[t.current_ ^ 1].data() : nullptr)
        , columns(t.tileColumns_)
        , rows(t.wordRows_)
        , bitWords(t.bitWords_)
        , lastBits(LowBits(columns - 64 * int(bitWords - 1)))
        , lastWidth(t.dimX_ - 64 * (columns - 1))
        , lastPresent(StepKernel::GroupsIn(lastWidth))
        , byGroup(groupsNoted)
    { }

    void StepRow(int wy, Totals &total) const;
    void StepRowsAlone(Totals &total) const;
    // Inlined into the row's loop, as they are called for every tile next to a change.
    __attribute__((always_inline)) inline SideBits StepWord(
        const Row &row, std::size_t k, Totals &sum, std::uint8_t &any) const;
    __attribute__((always_inline)) inline std::uint8_t StepTile(const Row &row, int tx,
        std::uint32_t groups, bool edited, StepKernel::GroupChanges &parted, Totals &sum) const;

    Facing FacingIn(const Row &row, std::size_t k) const
    {
        if (k >= bitWords)
            return {};
        const SideBits &o = row.ownBits[k];
        Facing f { o.any, 0, 0, o.right, o.left };
        if (row.upBits) {
            const SideBits &u = row.upBits[k];
            f.fromUp = u.bottom;
            f.toRight |= u.right & u.bottom;
            f.toLeft |= u.left & u.bottom;
        }
        if (row.downBits) {
            const SideBits &d = row.downBits[k];
            f.fromDown = d.top;
            f.toRight |= d.right & d.top;
            f.toLeft |= d.left & d.top;
        }
        return f;
    }

    // Whether any of the 64 tiles of word k, or of those above or below them, changed.
    std::uint64_t Occupied(const Row &row, std::size_t k) const
    {
        if (k >= bitWords)
            return 0;
        return row.ownBits[k].any | (row.upBits ? row.upBits[k].any : 0)
            | (row.downBits ? row.downBits[k].any : 0);
    }
};

// Recomputes the given groups of tile tx of the row; returns what of it changed (Changed) and,
// in `parted`, which of its groups.
std::uint8_t TerrainArray::StepPass::StepTile(const Row &row, int tx, std::uint32_t groups,
    bool edited, StepKernel::GroupChanges &parted, Totals &sum) const
{
    static_assert(EditedTile == StepKernel::Changed::All);
    const std::size_t at = terrain.Index(64 * tx, row.wy);
    const std::size_t tile = terrain.Tile(tx, row.wy);
    std::uint16_t &pop = dstPop[tile];
    int population = pop;
    std::uint64_t hash = 0;
    const bool last = tx + 1 == columns;
    const int width = last ? lastWidth : 64;
    const std::uint32_t present = last ? lastPresent : StepKernel::AllGroups;
    // A group alone costs more than one in the whole tile's loop, and a tile changed in part is
    // hashed again whole: past half the groups the whole tile is cheaper.
    const StepKernel::TileFunction recompute = (groups & present) != present
            && 2 * StepKernel::CountGroups(groups & present) <= StepKernel::CountGroups(present)
        ? kernel.some
        : byGroup || population <= StepKernel::FewCells ? kernel.wholeByGroup
                                                        : kernel.whole;
    const std::uint8_t parts = recompute(src + at, dst + at, terrain.pitch_, width, row.rowMask,
        groups, population, hash, parted, tile);
    sum.delta += population - pop;
    pop = std::uint16_t(population);
    // A tile written as it was keeps its hash.
    if (parts != 0 && dstHash) {
        sum.hashDelta += hash - dstHash[tile];
        dstHash[tile] = hash;
    }
    ++sum.recomputed;
    return edited ? std::uint8_t(StepKernel::Changed::All & ~StepKernel::Changed::Edited) : parts;
}

// The tiles of word k of the row next to a change, recomputed in the groups next to it; returns
// which of them changed, and on which sides.
TerrainArray::SideBits TerrainArray::StepPass::StepWord(
    const Row &row, std::size_t k, Totals &sum, std::uint8_t &any) const
{
    using namespace StepKernel::Changed;
    using StepKernel::AroundGroups;
    const Facing before = k > 0 ? FacingIn(row, k - 1) : Facing {}, middle = FacingIn(row, k),
                 after = FacingIn(row, k + 1);
    const std::uint64_t fromLeft = (middle.toRight << 1) | (before.toRight >> 63);
    const std::uint64_t fromRight = (middle.toLeft >> 1) | (after.toLeft << 63);
    std::uint64_t candidates = middle.own | middle.fromUp | middle.fromDown | fromLeft | fromRight;
    if (k + 1 == bitWords)
        candidates &= lastBits;
    const TileChange none {};
    SideBits bits;
    for (; candidates != 0; candidates &= candidates - 1) {
        const int bit = std::countr_zero(candidates);
        const int tx = int(64 * k) + bit;
        // The groups of 4 columns to recompute: those next to a changed group of the tile, of
        // the row above's last and of the row below's first; the first or last one for a change
        // beside the tile. Without a branch: the entries are read whether they count or not.
        auto where = [bit](std::uint64_t word) { return 0u - std::uint32_t((word >> bit) & 1); };
        const std::uint32_t ownGroups = where(middle.own) & row.own[tx].groups.any;
        // Where much changes, the tile alone says it is recomputed whole.
        const std::uint32_t groups = ownGroups == StepKernel::AllGroups
            ? ownGroups
            : AroundGroups(ownGroups)
                | (where(middle.fromUp) & AroundGroups((row.up ? row.up[tx] : none).groups.bottom))
                | (where(middle.fromDown) & AroundGroups((row.down ? row.down[tx] : none).groups.top))
                | (where(fromLeft) & 1u) | (where(fromRight) & 0x8000u);
        if (groups == 0)
            continue;
        // An edited tile is recomputed once more, whole: its other plane still holds the cells
        // from before the edit.
        const bool edited = (where(middle.own) & row.own[tx].parts & Edited) != 0;
        StepKernel::GroupChanges parted;
        const std::uint8_t changed = StepTile(row, tx, groups, edited, parted, sum);
        if (changed != 0) {
            row.out[tx] = { changed, edited ? EveryGroup : parted };
            bits.any |= std::uint64_t(1) << bit;
            bits.left |= std::uint64_t((changed & Left) != 0) << bit;
            bits.right |= std::uint64_t((changed & Right) != 0) << bit;
            bits.top |= std::uint64_t((changed & Top) != 0) << bit;
            bits.bottom |= std::uint64_t((changed & Bottom) != 0) << bit;
            any |= changed;
            ++sum.changed;
        }
    }
    return bits;
}

// Word-row wy, where it or a row beside it changed.
void TerrainArray::StepPass::StepRow(int wy, Totals &total) const
{
    TerrainArray &t = terrain;
    const std::size_t at = std::size_t(wy) * bitWords;
    SideBits *outBits = t.changedBitsNext_.data() + at;
    // The row's bits from two generations back go; its entries count only where these are set,
    // and are left as they are.
    if (t.rowChangedNext_[std::size_t(wy)]) {
        std::fill(outBits, outBits + bitWords, SideBits {});
        t.rowChangedNext_[std::size_t(wy)] = 0;
    }
    const bool near = t.rowChanged_[std::size_t(wy)]
        || (wy > 0 && t.rowChanged_[std::size_t(wy - 1)])
        || (wy + 1 < rows && t.rowChanged_[std::size_t(wy + 1)]);
    if (!near)
        return;
    const TileChange *own = t.change_.data() + t.Tile(0, wy);
    const SideBits *ownBits = t.changedBits_.data() + at;
    const Row row { wy, wy == rows - 1 ? t.lastRowMask_ : ~std::uint64_t(0), own,
        wy > 0 ? own - columns : nullptr, wy + 1 < rows ? own + columns : nullptr, ownBits,
        wy > 0 ? ownBits - bitWords : nullptr, wy + 1 < rows ? ownBits + bitWords : nullptr,
        t.changeNext_.data() + t.Tile(0, wy) };
    // Summed here and added to the worker's totals once per row: in the totals, every tile
    // would read and write them again in memory, around the kernel's call.
    Totals sum;
    std::uint8_t any = 0;
    // A wide row with a few changed tiles is passed over 64 tiles at a time where none of them
    // or their neighbours changed.
    std::uint64_t occupiedBefore = 0, occupiedHere = Occupied(row, 0);
    for (std::size_t k = 0; k < bitWords; ++k) {
        const std::uint64_t occupiedAfter = Occupied(row, k + 1);
        const bool idle
            = occupiedHere == 0 && (occupiedBefore >> 63) == 0 && (occupiedAfter & 1) == 0;
        occupiedBefore = occupiedHere;
        occupiedHere = occupiedAfter;
        if (!idle)
            outBits[k] = StepWord(row, k, sum, any);
    }
    t.rowChangedNext_[std::size_t(wy)] = any;
    total.Add(sum);
}

// Every row on the calling thread. Most rows of a large terrain have nothing to do: they are
// passed over here eight at a time, without a call.
void TerrainArray::StepPass::StepRowsAlone(Totals &total) const
{
    const std::uint8_t *now = terrain.rowChanged_.data(), *next = terrain.rowChangedNext_.data();
    for (int wy = 0; wy < rows;) {
        if (wy + 8 <= rows) {
            std::uint64_t eight = 0, eightNext = 0;
            std::memcpy(&eight, now + wy, sizeof eight);
            std::memcpy(&eightNext, next + wy, sizeof eightNext);
            if ((eight | eightNext) == 0 && (wy == 0 || now[wy - 1] == 0)
                && (wy + 8 == rows || now[wy + 8] == 0)) {
                wy += 8;
                continue;
            }
        }
        if (now[wy] != 0 || next[wy] != 0 || (wy > 0 && now[wy - 1] != 0)
            || (wy + 1 < rows && now[wy + 1] != 0))
            StepRow(wy, total);
        ++wy;
    }
}

// A tile is recomputed when it or one of its eight neighbours changed in the last generation
// (or was edited): otherwise its neighbourhood is what it was two generations ago, so its next
// state is the one the other plane already holds.
std::int64_t TerrainArray::Step(int threads, int minParallelTiles)
{
    if (!plane_[0])
        return 0;
    const int workers = std::clamp(threads, 1, 256);
    RehashEdited(workers);
    // A large page is zeroed whole the first time any of it is written: worth it while much of
    // the terrain changes (fewer faults, fewer address cache misses), wasteful on a few ships
    // crossing a large empty terrain, where each would zero 2 MiB for a few tiles of cells.
    const std::int64_t tiles = std::int64_t(tileColumns_) * wordRows_;
    if (changedTiles_ * 16 < tiles)
        AdvisePages(false);
    else if (changedTiles_ * 8 >= tiles)
        AdvisePages(true);
    const StepPass pass(*this, steps_ % StepKernel::ByGroupEvery == 0);
    ++steps_;
    using Totals = StepPass::Totals;
    Totals total;
    if (workers > 1 && wordRows_ > 1 && changedTiles_ >= minParallelTiles) {
        const auto perWorkerCount = std::size_t(workers);
        std::vector<Totals> perWorker(perWorkerCount);
        ParallelFor(workers, wordRows_,
            [&](int worker, int wy) { pass.StepRow(wy, perWorker[std::size_t(worker)]); });
        for (const Totals &sum : perWorker)
            total.Add(sum);
    } else {
        // Small terrains step thousands of times a second: no allocation on one thread.
        pass.StepRowsAlone(total);
    }
    recomputed_ = total.recomputed;
    changedTiles_ = total.changed;
    current_ ^= 1;
    live_[current_] += total.delta;
    hash_[current_] += total.hashDelta;
    change_.swap(changeNext_);
    rowChanged_.swap(rowChangedNext_);
    changedBits_.swap(changedBitsNext_);
    return live_[current_];
}

} // namespace MdlGame
