#include "Settling.h"

#include <algorithm>

namespace MdlGame {

SettlingDetector::SettlingDetector() = default;

void SettlingDetector::Restart()
{
    std::fill(table_.begin(), table_.end(), 0);
    first_ = 0;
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
        first_ = generation;
        last_ = generation - 1;
    }
    if (last_ - first_ + 1 == std::int64_t(Window))
        Forget(first_++);

    Ask ask = Ask::Nothing;
    if (candidate_) {
        // Every generation of a real cycle repeats the one a period earlier.
        const Entry &before = At(generation - candidate_->settling.period);
        if (before.hash != hash || before.live != live)
            candidate_.reset();
        else if (generation == candidate_->compareAt)
            ask = Ask::CompareSnapshot;
    }
    ring_[RingIndex(generation)] = { hash, live };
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

// One probe: the latest generation with the same hash and live count as this one, if the ring
// holds one, which this one then replaces in the table.
std::optional<std::int64_t> SettlingDetector::Remember(std::int64_t generation)
{
    const std::size_t index = RingIndex(generation);
    const Entry &entry = ring_[index];
    for (std::size_t i = Slot(entry.hash);; i = (i + 1) & (TableSize - 1)) {
        if (table_[i] == 0) {
            table_[i] = std::uint16_t(index + 1);
            return std::nullopt;
        }
        const std::size_t heldIndex = table_[i] - 1u;
        const Entry &held = ring_[heldIndex];
        if (held.hash == entry.hash && held.live == entry.live) {
            table_[i] = std::uint16_t(index + 1);
            return GenerationAt(heldIndex);
        }
    }
}

// Removes the oldest generation of the ring from the table when it is still the latest of its
// hash there, closing the gap so that no probe sequence breaks.
void SettlingDetector::Forget(std::int64_t generation)
{
    const std::uint16_t held = std::uint16_t(RingIndex(generation) + 1);
    std::size_t hole = Slot(At(generation).hash);
    while (table_[hole] != held) {
        if (table_[hole] == 0)
            return; // a later generation with the same hash holds the slot
        hole = (hole + 1) & (TableSize - 1);
    }
    for (std::size_t j = (hole + 1) & (TableSize - 1); table_[j] != 0; j = (j + 1) & (TableSize - 1)) {
        const std::size_t home = Slot(ring_[table_[j] - 1u].hash);
        // The entry at j may fill the hole unless its home lies cyclically in (hole, j].
        const bool homeBetween = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeBetween) {
            table_[hole] = table_[j];
            hole = j;
        }
    }
    table_[hole] = 0;
}

} // namespace MdlGame
