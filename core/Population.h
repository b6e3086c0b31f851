#pragma once

// The live count against the generation for one run, summarised so that a run of any length
// fits a bounded number of buckets while every spike stays visible.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace MdlGame {

class PopulationSeries
{
public:
    // One bucket covers Span() consecutive generations, the last one possibly fewer.
    struct Bucket
    {
        std::int64_t first; // generations first..last
        std::int64_t last;
        std::int64_t min;
        std::int64_t max;
        std::int64_t lastLive; // the live count at generation last
    };

    explicit PopulationSeries(std::size_t maxBuckets = 2048);

    void Clear();
    // Generations come in increasing order; one not after the last is ignored (the steps of an
    // empty terrain after a die-out count their generation from 0 again).
    void Add(std::int64_t generation, std::int64_t live)
    {
        // Once per generation: inline, unless the buckets are to be halved or the generation
        // is ignored.
        if (generation > last_) {
            if (generation < tailEnd_) {
                ++revision_;
                last_ = generation;
                Bucket &tail = buckets_.back();
                tail.last = generation;
                tail.min = std::min(tail.min, live);
                tail.max = std::max(tail.max, live);
                tail.lastLive = live;
                return;
            }
            if (buckets_.size() < maxBuckets_) {
                ++revision_;
                NewBucket(generation, live);
                return;
            }
        }
        AddRest(generation, live);
    }

    const std::vector<Bucket> &Buckets() const { return buckets_; }
    std::int64_t Span() const { return std::int64_t(1) << spanShift_; }
    bool Empty() const { return buckets_.empty(); }
    std::int64_t FirstGeneration() const { return buckets_.front().first; }
    std::int64_t LastGeneration() const { return buckets_.back().last; }
    std::int64_t LastLive() const { return buckets_.back().lastLive; }
    // Grows with every change, so that a viewer repaints only when there is something new.
    std::uint64_t Revision() const { return revision_; }

private:
    void NewBucket(std::int64_t generation, std::int64_t live)
    {
        buckets_.push_back({ generation, generation, live, live, live });
        last_ = generation;
        // Generations come one after the other: the next range is the one after the last.
        tailEnd_ = generation == tailEnd_ ? tailEnd_ + Span() : TailEndAfter(generation);
    }
    // The first generation after the range of the bucket that holds `generation`.
    std::int64_t TailEndAfter(std::int64_t generation) const
    {
        const std::int64_t origin = buckets_.front().first;
        return origin + (((generation - origin) >> spanShift_) + 1) * Span();
    }
    void AddRest(std::int64_t generation, std::int64_t live);
    void Halve();

    std::size_t maxBuckets_;
    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();
    int spanShift_ = 0; // the span is a power of two: no division once a generation
    std::int64_t last_ = None; // the last bucket's last generation
    std::int64_t tailEnd_ = None; // the first generation after the last bucket's range
    std::vector<Bucket> buckets_;
    std::uint64_t revision_ = 0;
};

} // namespace MdlGame
