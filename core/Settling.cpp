#include "Settling.h"

#include <algorithm>

namespace MdlGame {

SettlingDetector::SettlingDetector() = default;

void SettlingDetector::Restart()
{
    for (auto &table : tables_)
        table.fill(0);
    current_ = 0;
    last_ = -1;
    running_ = false;
    candidate_.reset();
    settled_.reset();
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
        epochEnd_ = generation + MaxPeriod;
        last_ = generation - 1;
    }
    if (generation == epochEnd_) {
        current_ ^= 1;
        tables_[std::size_t(current_)].fill(0);
        epochEnd_ += MaxPeriod;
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

// The latest generation of the window (MaxPeriod generations back) with the same hash and
// live count as this one, if any; this one is then the latest of its epoch.
std::optional<std::int64_t> SettlingDetector::Remember(std::int64_t generation)
{
    const std::size_t index = RingIndex(generation);
    const std::uint64_t hash = hashes_[index];
    auto same = [&](std::uint16_t held) { return hashes_[held - 1u] == hash && lives_[held - 1u] == lives_[index]; };
    std::array<std::uint16_t, TableSize> &table = tables_[std::size_t(current_)];
    for (std::size_t i = Slot(hash);; i = (i + 1) & (TableSize - 1)) {
        if (table[i] == 0) {
            table[i] = std::uint16_t(index + 1);
            break;
        }
        if (same(table[i])) {
            const std::int64_t seen = GenerationAt(table[i] - 1u);
            table[i] = std::uint16_t(index + 1);
            return seen;
        }
    }
    // Not seen in this epoch: the latest of the epoch before, if still in the window.
    const std::array<std::uint16_t, TableSize> &before = tables_[std::size_t(current_ ^ 1)];
    for (std::size_t i = Slot(hash); before[i] != 0; i = (i + 1) & (TableSize - 1))
        if (same(before[i])) {
            const std::int64_t seen = GenerationAt(before[i] - 1u);
            if (generation - seen <= MaxPeriod)
                return seen;
            return std::nullopt;
        }
    return std::nullopt;
}

} // namespace MdlGame
