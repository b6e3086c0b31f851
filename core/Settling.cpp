#include "Settling.h"

#include <algorithm>

namespace MdlGame {

SettlingDetector::SettlingDetector()
    : table_(TableSize, 0)
{
}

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
        Forget(At(first_++));

    Ask ask = Ask::Nothing;
    if (candidate_) {
        // Every generation of a real cycle repeats the one a period earlier.
        const Entry &before = At(generation - candidate_->settling.period);
        if (before.hash != hash || before.live != live)
            candidate_.reset();
        else if (generation == candidate_->compareAt)
            ask = Ask::CompareSnapshot;
    }
    const Entry entry { hash, live, generation };
    ring_[std::size_t(generation) & (RingSize - 1)] = entry;
    last_ = generation;
    const std::optional<std::int64_t> seen = Remember(entry);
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

// One probe: the latest generation with the entry's hash and live count, if the ring holds
// one, which the entry then replaces in the table.
std::optional<std::int64_t> SettlingDetector::Remember(const Entry &entry)
{
    for (std::size_t i = Slot(entry.hash);; i = (i + 1) & (TableSize - 1)) {
        if (table_[i] == 0) {
            table_[i] = entry.generation + 1;
            return std::nullopt;
        }
        const Entry &held = At(table_[i] - 1);
        if (held.hash == entry.hash && held.live == entry.live) {
            const std::int64_t seen = held.generation;
            table_[i] = entry.generation + 1;
            return seen;
        }
    }
}

// Removes the oldest generation of the ring from the table when it is still the latest of its
// hash there, closing the gap so that no probe sequence breaks.
void SettlingDetector::Forget(const Entry &entry)
{
    std::size_t hole = Slot(entry.hash);
    while (table_[hole] != entry.generation + 1) {
        if (table_[hole] == 0)
            return; // a later generation with the same hash holds the slot
        hole = (hole + 1) & (TableSize - 1);
    }
    for (std::size_t j = (hole + 1) & (TableSize - 1); table_[j] != 0; j = (j + 1) & (TableSize - 1)) {
        const std::size_t home = Slot(At(table_[j] - 1).hash);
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
