#include "BitTranspose.h"
#include "FillDraws.h"
#include "Terrain.h"
#include "ThreadPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include <sys/mman.h>
#include <unistd.h>

namespace MdlGame {

namespace {

#if defined(__GNUC__) && defined(__x86_64__)
#define JDLV_FILL_AVX2 1
// FillDraws::Scaled(Draw(j + 2 i), dim) + add for i from 0 to n - 1, eight lanes at a time;
// the product of the draw (24 bits) by dim - 1 (15 bits) taken in two halves of 12 bits, so
// that it fits 32-bit lanes: ⌊(h 2^12 + l) m / 2^24⌋ = ⌊(h m + ⌊l m / 2^12⌋) / 2^12⌋.
__attribute__((target("avx2"))) int ScaledDrawsAvx2(
    std::uint32_t seed, std::uint64_t j, int n, int dim, std::uint32_t add, std::uint32_t *out)
{
    const __m256i m = _mm256_set1_epi32(dim - 1);
    const __m256i low12 = _mm256_set1_epi32(4095);
    const __m256i plus = _mm256_set1_epi32(int(add));
    const __m256i high = _mm256_set1_epi32(int(std::uint32_t(j >> 32) * 0x85EBCA6Bu));
    const __m256i seeds = _mm256_set1_epi32(int(seed));
    __m256i index = _mm256_add_epi32(
        _mm256_set1_epi32(int(std::uint32_t(j))), _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14));
    const __m256i step = _mm256_set1_epi32(16);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i x = _mm256_xor_si256(
            _mm256_mullo_epi32(index, _mm256_set1_epi32(int(0x9E3779B9u))), high);
        x = _mm256_add_epi32(x, seeds);
        x = _mm256_xor_si256(x, _mm256_srli_epi32(x, 16));
        x = _mm256_mullo_epi32(x, _mm256_set1_epi32(0x7FEB352D));
        x = _mm256_xor_si256(x, _mm256_srli_epi32(x, 15));
        x = _mm256_mullo_epi32(x, _mm256_set1_epi32(int(0x846CA68Bu)));
        x = _mm256_xor_si256(x, _mm256_srli_epi32(x, 16));
        x = _mm256_srli_epi32(x, 8);
        const __m256i h = _mm256_mullo_epi32(_mm256_srli_epi32(x, 12), m);
        const __m256i l = _mm256_mullo_epi32(_mm256_and_si256(x, low12), m);
        const __m256i scaled = _mm256_srli_epi32(_mm256_add_epi32(h, _mm256_srli_epi32(l, 12)), 12);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_add_epi32(scaled, plus));
        index = _mm256_add_epi32(index, step);
    }
    return i;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// One word-row's rows of bits, row-major: row r's word k holds cells 64k .. 64k + 63.
struct Rows
{
    std::vector<std::uint64_t> bits;
    std::size_t stride = 0;
    std::uint64_t *Row(int r) { return bits.data() + std::size_t(r) * stride; }
};

// Linear probing, a word of 64 cells at a time: arrivals (s, plus the extra starts listed in
// [dup, dupEnd) as positions in the band) are queued in `carry`; each free cell takes one.
// Returns the cells placed.
std::uint64_t PlaceWord(std::uint64_t s, std::uint64_t free, std::uint32_t base, int width,
    const std::uint32_t *&dup, const std::uint32_t *dupEnd, std::int64_t &carry)
{
    std::uint64_t placed = 0;
    int i = 0;
    while (i < 64) {
        if (carry == 0) {
            const std::uint64_t rest = s >> i;
            if (rest == 0)
                break;
            i += std::countr_zero(rest);
        } else if ((free >> i) == 0) {
            // No free cell left in the word: every arrival still to come joins the queue.
            carry += std::popcount(s >> i);
            while (dup != dupEnd && *dup < base + std::uint32_t(width))
                ++carry, ++dup;
            break;
        }
        if ((s >> i) & 1) {
            ++carry;
            while (dup != dupEnd && *dup == base + std::uint32_t(i))
                ++carry, ++dup;
        }
        if (carry > 0 && ((free >> i) & 1)) {
            placed |= std::uint64_t(1) << i;
            --carry;
        }
        ++i;
    }
    return placed;
}

// Positions within a band (below 2^22) in increasing order, two passes of 11 bits.
void SortPositions(std::vector<std::uint32_t> &values, std::vector<std::uint32_t> &spare)
{
    spare.resize(values.size());
    for (int shift : { 0, 11 }) {
        std::size_t counts[2049] = {};
        for (std::uint32_t v : values)
            ++counts[((v >> shift) & 2047) + 1];
        for (int d = 0; d < 2048; ++d)
            counts[d + 1] += counts[d];
        for (std::uint32_t v : values)
            spare[counts[(v >> shift) & 2047]++] = v;
        values.swap(spare);
    }
}

constexpr int Batch = 1024; // starts drawn at a time by a worker

std::uint64_t Columns(int dimX, int k)
{
    const int n = dimX - 64 * k;
    return n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
}

} // namespace

void FillDraws::Starts(
    bool rows, std::int64_t k, int n, std::uint32_t add, std::uint32_t *out) const
{
    const std::uint64_t j = 2 * std::uint64_t(k) + (rows ? 1 : 0);
    const int dim = rows ? dimY_ : dimX_;
    int i = 0;
#ifdef JDLV_FILL_AVX2
    // The lanes share the upper half of the draw's number.
    if (HasAvx2() && (j >> 32) == ((j + 2 * std::uint64_t(n)) >> 32))
        i = ScaledDrawsAvx2(seed_, j, n, dim, add, out);
#endif
    for (; i < n; ++i)
        out[i] = std::uint32_t(Scaled(Draw(j + 2 * std::uint64_t(i)), dim)) + add;
}

void TerrainArray::PlaceInScanOrder(
    std::int64_t placements, const FillDraws &draws, int threads, std::int64_t round)
{
    if (placements <= 0 || !plane_[0])
        return;
    PlaceInSpare(placements, draws, { .threads = threads, .round = round });
    CommitSpare();
}

// The placements of one fill into the spare plane, phase after phase. The terrain is cut into
// bands, its word-rows, each placed on its own by one worker at a time.
struct TerrainArray::ScanOrderFill
{
    // Placements first .. end - 1, cut into stretches: more of them than workers, so that a
    // worker kept off its core by other work does not hold up the others.
    struct Round
    {
        std::int64_t first, end;
        int stretches;
        std::int64_t Stretch(int part) const { return first + (end - first) * part / stretches; }
    };

    TerrainArray &terrain;
    const FillDraws &draws;
    const SpareFill &how;
    const int spare, bands, workers;
    const std::size_t bandCount;
    // The first start of each cell is a bit here, until its band is placed and written back.
    std::uint64_t *const scratch;
    // Per band, the starts of its cells after their first, as positions in the band (row times
    // DimX plus column).
    std::vector<std::vector<std::uint32_t>> extra;
    // The round's starts as keys (column times 64 plus row in the band), sorted by band;
    // count[stretch * (bands + 1) + wy]: the stretch's starts in band wy, then where they go.
    std::vector<std::uint32_t> keys;
    std::vector<std::int64_t> count, bandStart;
    // Per band, once placed on its own: how many placements go on past its end (out), how many
    // of its cells stay dead (room), its change in live cells (delta).
    std::vector<std::int64_t> out, room, delta;
    // Per worker: a band's live cells and its start cells, as rows of bits.
    std::vector<Rows> alive, starts;
    std::vector<std::vector<std::uint32_t>> positions;

    ScanOrderFill(TerrainArray &t, const FillDraws &d, const SpareFill &h)
        : terrain(t)
        , draws(d)
        , how(h)
        , spare(t.current_ ^ 1)
        , bands(t.wordRows_)
        , workers(std::clamp(h.threads, 1, std::min(256, bands)))
        , bandCount(std::size_t(bands))
        , scratch(t.plane_[spare])
        , extra(bandCount)
    { }

    bool Stopped() const { return how.stop && how.stop->load(); }
    // The cell after the start cell: the start's row ends before the last column, except on a
    // terrain one column wide.
    void RowsOf(std::int64_t first, int n, std::uint32_t *rows) const
    {
        draws.Starts(true, first, n, terrain.dimX_ == 1 ? 1 : 0, rows);
    }

    bool DrawStarts(std::int64_t placements);
    void CountByBand(const Round &round);
    void SortByBand(const Round &round);
    void SetStarts(int wy, bool firstRound, double extraPerCell);
    void PlaceBands();
    void PlaceBand(int worker, int wy);
    void CarryOver();
};

// The start cells, counted per cell: one bit in the spare plane (which the next two steps
// rewrite anyway) for the first start of a cell, a list per band for the others. The placements
// are taken a round at a time: each worker draws a stretch of the round's and sorts them by band
// (a count per band, then the starts written band after band), then each band's starts are set
// by one worker, within a band's bits, which stay in its cache. False when stopped.
bool TerrainArray::ScanOrderFill::DrawStarts(std::int64_t placements)
{
    const double perCell = double(placements) / double(terrain.CellCount());
    const double extraPerCell = std::max(0.0, perCell - (1.0 - std::exp(-perCell)));
    const std::int64_t roundSize = std::clamp<std::int64_t>(how.round, 1, placements);
    keys.assign(std::size_t(roundSize), 0);
    const int stretches = int(std::min<std::int64_t>(4 * workers, roundSize));
    count.assign(std::size_t(stretches) * (bandCount + 1), 0);
    bandStart.assign(bandCount + 1, 0);
    for (std::int64_t k0 = 0; k0 < placements; k0 += roundSize) {
        if (Stopped())
            return false;
        const Round round { k0, std::min(placements, k0 + roundSize), stretches };
        CountByBand(round);
        SortByBand(round);
        ParallelFor(workers, bands, [&](int, int wy) { SetStarts(wy, k0 == 0, extraPerCell); });
    }
    std::vector<std::uint32_t>().swap(keys);
    return !Stopped();
}

// Each stretch's starts per band, then where they go in `keys`: band after band, and within a
// band stretch after stretch.
void TerrainArray::ScanOrderFill::CountByBand(const Round &round)
{
    ParallelFor(workers, round.stretches, [&](int, int part) {
        std::int64_t *const mine = count.data() + std::size_t(part) * (bandCount + 1);
        std::fill(mine, mine + bandCount + 1, 0);
        std::uint32_t rows[Batch];
        for (std::int64_t b = round.Stretch(part); b < round.Stretch(part + 1); b += Batch) {
            const int n = int(std::min<std::int64_t>(Batch, round.Stretch(part + 1) - b));
            RowsOf(b, n, rows);
            for (int i = 0; i < n; ++i)
                ++mine[rows[i] >> 6];
        }
    });
    const std::size_t stretchCount = std::size_t(round.stretches);
    std::int64_t at = 0;
    for (std::size_t wy = 0; wy < bandCount; ++wy) {
        bandStart[wy] = at;
        for (std::size_t w = 0; w < stretchCount; ++w) {
            std::int64_t &c = count[w * (bandCount + 1) + wy];
            const std::int64_t n = c;
            c = at;
            at += n;
        }
    }
    bandStart[bandCount] = at;
}

// The round's starts drawn again, each written as a key where CountByBand said.
void TerrainArray::ScanOrderFill::SortByBand(const Round &round)
{
    ParallelFor(workers, round.stretches, [&](int, int part) {
        std::int64_t *const next = count.data() + std::size_t(part) * (bandCount + 1);
        std::uint32_t rows[Batch], columns[Batch] = {};
        for (std::int64_t b = round.Stretch(part); b < round.Stretch(part + 1); b += Batch) {
            const int n = int(std::min<std::int64_t>(Batch, round.Stretch(part + 1) - b));
            RowsOf(b, n, rows);
            if (terrain.dimX_ > 1)
                draws.Starts(false, b, n, 1, columns);
            for (int i = 0; i < n; ++i) {
                const std::uint32_t y = rows[i];
                keys[std::size_t(next[y >> 6]++)] = columns[i] << 6 | (y & 63);
            }
        }
    });
}

// Band wy's starts of the round: a bit for a cell's first, a position in its list for the
// others. The first round clears the band's bits and makes room for its list.
void TerrainArray::ScanOrderFill::SetStarts(int wy, bool firstRound, double extraPerCell)
{
    std::vector<std::uint32_t> &dups = extra[std::size_t(wy)];
    const std::size_t pitch = terrain.pitch_;
    if (firstRound) {
        std::memset(scratch + std::size_t(wy + 1) * pitch, 0, pitch * sizeof(std::uint64_t));
        dups.reserve(std::size_t(1.1 * extraPerCell * 64.0 * terrain.dimX_) + 64);
    }
    std::uint64_t *const words = scratch + terrain.Index(0, wy);
    const std::int64_t from = bandStart[std::size_t(wy)], to = bandStart[std::size_t(wy) + 1];
    for (std::int64_t i = from; i < to; ++i) {
        // The words come in no order: ask for them ahead of their turn.
        if (i + 32 < to)
            __builtin_prefetch(words + (keys[std::size_t(i + 32)] >> 6), 1);
        const std::uint32_t key = keys[std::size_t(i)];
        std::uint64_t &word = words[key >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (key & 63);
        if (word & bit)
            dups.push_back((key & 63) * std::uint32_t(terrain.dimX_) + (key >> 6));
        else
            word |= bit;
    }
}

// Each band on its own as if nothing came in from the band before: what it places, how many
// placements go on past its end and how many of its cells stay dead.
void TerrainArray::ScanOrderFill::PlaceBands()
{
    out.assign(bandCount, 0);
    room.assign(bandCount, 0);
    delta.assign(bandCount, 0);
    const std::size_t workerCount = std::size_t(workers), rowWords = std::size_t(terrain.tileColumns_);
    alive.resize(workerCount);
    starts.resize(workerCount);
    positions.resize(workerCount);
    for (std::size_t w = 0; w < workerCount; ++w)
        for (Rows *rows : { &alive[w], &starts[w] }) {
            rows->stride = rowWords;
            rows->bits.assign(rowWords * 64, 0);
        }
    ParallelFor(workers, bands, [&](int worker, int wy) { PlaceBand(worker, wy); });
}

void TerrainArray::ScanOrderFill::PlaceBand(int worker, int wy)
{
    TerrainArray &t = terrain;
    Rows &a = alive[std::size_t(worker)], &s = starts[std::size_t(worker)];
    if (how.onEmpty)
        std::fill(a.bits.begin(), a.bits.end(), 0);
    else
        t.ReadRows(wy, a.bits.data(), a.stride);
    std::uint64_t block[64];
    for (int tx = 0; tx < t.tileColumns_; ++tx) {
        std::memcpy(block, scratch + t.Index(64 * tx, wy), sizeof block);
        Transpose64(block);
        for (int r = 0; r < 64; ++r)
            s.Row(r)[tx] = block[r];
    }
    std::memset(scratch + std::size_t(wy + 1) * t.pitch_, 0, t.pitch_ * sizeof(std::uint64_t));
    std::vector<std::uint32_t> &dups = extra[std::size_t(wy)];
    SortPositions(dups, positions[std::size_t(worker)]);
    const std::uint32_t *dup = dups.data(), *dupEnd = dup + dups.size();
    std::int64_t carry = 0, free = 0;
    for (int r = 0; r < t.RowsIn(wy); ++r)
        for (int k = 0; k < t.tileColumns_; ++k) {
            const std::uint64_t open = ~a.Row(r)[k] & Columns(t.dimX_, k);
            const std::uint64_t placed = PlaceWord(s.Row(r)[k], open,
                std::uint32_t(r * t.dimX_ + 64 * k), std::min(64, t.dimX_ - 64 * k), dup, dupEnd,
                carry);
            a.Row(r)[k] |= placed;
            free += std::popcount(open & ~placed);
        }
    std::vector<std::uint32_t>().swap(dups);
    out[std::size_t(wy)] = carry;
    room[std::size_t(wy)] = free;
    delta[std::size_t(wy)] += t.StoreRows(wy, a.bits.data(), a.stride, spare);
}

// What each band receives from the ones before: placements that pass a band's end fill the
// first dead cells of the next, in scan order, whatever their order. What passes the last cell
// goes on from the first.
void TerrainArray::ScanOrderFill::CarryOver()
{
    std::vector<std::int64_t> fill(bandCount, 0);
    std::int64_t carry = 0;
    for (std::size_t wy = 0; wy < bandCount; ++wy) {
        const std::int64_t taken = std::min(carry, room[wy]);
        fill[wy] = taken;
        room[wy] -= taken;
        carry = out[wy] + carry - taken;
    }
    for (std::size_t wy = 0; carry > 0 && wy < bandCount; ++wy) {
        const std::int64_t taken = std::min(carry, room[wy]);
        fill[wy] += taken;
        room[wy] -= taken;
        carry -= taken;
    }
    TerrainArray &t = terrain;
    ParallelFor(workers, bands, [&](int worker, int wy) {
        std::int64_t left = fill[std::size_t(wy)];
        if (left <= 0)
            return;
        Rows &a = alive[std::size_t(worker)];
        t.ReadPlaneRows(spare, wy, a.bits.data(), a.stride);
        for (int r = 0; r < t.RowsIn(wy) && left > 0; ++r)
            for (int k = 0; k < t.tileColumns_ && left > 0; ++k) {
                std::uint64_t open = ~a.Row(r)[k] & Columns(t.dimX_, k);
                while (open != 0 && left > 0) {
                    a.Row(r)[k] |= open & -open;
                    open &= open - 1;
                    --left;
                }
            }
        delta[std::size_t(wy)] += t.StoreRows(wy, a.bits.data(), a.stride, spare);
    });
}

bool TerrainArray::PlaceInSpare(
    std::int64_t placements, const FillDraws &draws, const SpareFill &how)
{
    if (!plane_[0] || (how.stop && how.stop->load()))
        return false;
    AdvisePages(true); // the whole spare plane is written
    if (placements <= 0) {
        if (how.onEmpty)
            ZeroSpare();
        else
            CopyToSpare();
        return true;
    }
    ScanOrderFill fill(*this, draws, how);
    if (!fill.DrawStarts(placements))
        return false;
    fill.PlaceBands();
    fill.CarryOver();
    for (std::int64_t d : fill.delta)
        live_[fill.spare] += d;
    return true;
}

void TerrainArray::CopyToSpare()
{
    AdvisePages(true);
    const int spare = current_ ^ 1;
    std::memcpy(plane_[spare], plane_[current_], planeWords_ * sizeof(std::uint64_t));
    tilePop_[spare] = tilePop_[current_];
    live_[spare] = live_[current_];
}

void TerrainArray::CommitSpare()
{
    if (!plane_[0])
        return;
    // The plane left behind keeps its populations and hashes: they are its own.
    current_ ^= 1;
    MarkAll();
}

void TerrainArray::DiscardSpare()
{
    if (!plane_[0])
        return;
    ZeroSpare();
    MarkAll();
}

void TerrainArray::ZeroSpare()
{
    const int spare = current_ ^ 1;
    // Its whole pages go back to the system, which maps them again zeroed when they are next
    // written: the plane costs no memory until the next step.
    auto *const begin = reinterpret_cast<unsigned char *>(plane_[spare]);
    unsigned char *const end = begin + planeWords_ * sizeof(std::uint64_t);
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    auto *const first = reinterpret_cast<unsigned char *>(
        (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page);
    auto *const last
        = reinterpret_cast<unsigned char *>(reinterpret_cast<std::uintptr_t>(end) / page * page);
    if (last > first && madvise(first, std::size_t(last - first), MADV_DONTNEED) == 0) {
        std::memset(begin, 0, std::size_t(first - begin));
        std::memset(last, 0, std::size_t(end - last));
    } else {
        std::memset(begin, 0, std::size_t(end - begin));
    }
    std::fill(tilePop_[spare].begin(), tilePop_[spare].end(), 0);
    live_[spare] = 0;
    std::fill(tileHash_[spare].begin(), tileHash_[spare].end(), 0);
    hash_[spare] = 0;
}

void TerrainArray::MarkAll()
{
    for (std::size_t tile = 0; tile < change_.size(); ++tile)
        Mark(tile);
}

} // namespace MdlGame
