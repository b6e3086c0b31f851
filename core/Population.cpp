#include "Population.h"

#include <algorithm>

namespace MdlGame {

PopulationSeries::PopulationSeries(std::size_t maxBuckets)
    : maxBuckets_(std::max<std::size_t>(maxBuckets, 2))
{
    buckets_.reserve(maxBuckets_);
}

void PopulationSeries::Clear()
{
    buckets_.clear();
    spanShift_ = 0;
    last_ = tailEnd_ = None;
    ++revision_;
}

void PopulationSeries::AddRest(std::int64_t generation, std::int64_t live)
{
    ++revision_;
    if (buckets_.empty()) {
        NewBucket(generation, live);
        return;
    }
    if (generation <= buckets_.back().last)
        return;
    // Add took the generations with room for them.
    Halve();
    // After halving the generation may fall into the (now wider) last bucket.
    tailEnd_ = TailEndAfter(buckets_.back().first);
    if (generation < tailEnd_) {
        Add(generation, live);
        return;
    }
    NewBucket(generation, live);
}

// Doubles the span: buckets 2k and 2k + 1 of the old span become bucket k.
void PopulationSeries::Halve()
{
    const std::int64_t origin = buckets_.front().first;
    ++spanShift_;
    std::size_t out = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const Bucket &b = buckets_[i];
        if (out > 0
            && (b.first - origin) >> spanShift_ == (buckets_[out - 1].first - origin) >> spanShift_) {
            Bucket &merged = buckets_[out - 1];
            merged.last = b.last;
            merged.min = std::min(merged.min, b.min);
            merged.max = std::max(merged.max, b.max);
            merged.lastLive = b.lastLive;
        } else {
            buckets_[out++] = b;
        }
    }
    buckets_.resize(out);
}

} // namespace MdlGame
