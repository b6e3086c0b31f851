#include "Settling.h"

#include <algorithm>

namespace MdlGame {

SettlingDetector::SettlingDetector() = default;

void SettlingDetector::Restart()
{
    slots_ = {};
    last_ = -1;
    running_ = false;
    candidate_.reset();
    settled_.reset();
}

// The latest generation of the window (MaxPeriod generations back) with the same hash and
// live count as this one, if any; this one then joins the window, and the oldest leaves it.
// Inline: it is reached once a generation, from here only.
inline std::optional<std::int64_t> SettlingDetector::Remember(std::int64_t generation)
{
    const std::int64_t leaving = generation - MaxPeriod - 1;
    if (leaving >= first_)
        --slots_[Slot(hashes_[RingIndex(leaving)])].count;
    const std::size_t index = RingIndex(generation);
    const std::uint64_t hash = hashes_[index];
    const std::int64_t live = lives_[index];
    SlotUse &use = slots_[Slot(hash)];
    std::optional<std::int64_t> seen;
    std::size_t held = use.latest;
    for (unsigned left = use.count; left != 0; --left, held = before_[held])
        if (hashes_[held] == hash && lives_[held] == live) {
            seen = generation - std::int64_t((index - held) & (RingSize - 1));
            break;
        }
    before_[index] = use.latest;
    ++use.count;
    use.latest = std::uint16_t(index);
    return seen;
}

SettlingDetector::Ask SettlingDetector::Observe(
    std::int64_t generation, std::uint64_t hash, std::int64_t live)
{
    if (running_ && generation != last_ + 1)
        Restart();
    if (settled_)
        return Ask::Nothing;
    if (!running_) {
        running_ = true;
        first_ = generation;
        last_ = generation - 1;
    }

    Ask ask = Ask::Nothing;
    if (candidate_) {
        // Every generation of a real cycle repeats the one a period earlier.
        const std::size_t before = RingIndex(generation - candidate_->settling.period);
        if (hashes_[before] != hash || lives_[before] != live)
            candidate_.reset();
        else if (generation == candidate_->compareAt)
            ask = Ask::CompareSnapshot;
    }
    hashes_[RingIndex(generation)] = hash;
    lives_[RingIndex(generation)] = live;
    last_ = generation;
    const std::optional<std::int64_t> seen = Remember(generation);
    if (!candidate_ && seen) {
        const auto period = std::int32_t(generation - *seen);
        candidate_ = Candidate { { *seen, period }, generation + period };
        ask = Ask::TakeSnapshot;
    }
    return ask;
}

void SettlingDetector::Compared(bool equal)
{
    if (!candidate_)
        return;
    if (equal)
        settled_ = candidate_->settling;
    candidate_.reset();
}

} // namespace MdlGame
