#include "Settling.h"

namespace MdlGame {

SettlingDetector::SettlingDetector() = default;

void SettlingDetector::Restart()
{
    // The ring and the slots stay as they are: the first generation observed sets them.
    next_ = quickNext_ = NotRunning;
    candidate_.reset();
    settled_.reset();
}

void SettlingDetector::StartRun(std::int64_t generation)
{
    // Every slot names a generation out of the window, and goes on doing so until the ring
    // holds only this run's generations, however many the last run left in it.
    Restart();
    latest_.fill(std::uint16_t(generation - 2 * MaxPeriod));
}

// The rest of the slot's chain, from `back` generations back.
unsigned SettlingDetector::Walk(std::int64_t generation, std::uint64_t key, unsigned back) const
{
    for (; back <= unsigned(MaxPeriod); back += before_[RingIndex(generation - back)])
        if (keys_[RingIndex(generation - back)] == key)
            return back;
    return 0;
}

SettlingDetector::Ask SettlingDetector::Found(std::int64_t generation, unsigned back)
{
    candidate_ = Candidate { { generation - back, std::int32_t(back) }, generation + back };
    next_ = generation + 1;
    quickNext_ = NotRunning;
    return Ask::TakeSnapshot;
}

// Observe for the first generation of a run, after a gap, once settled, and while a candidate
// is being checked.
SettlingDetector::Ask SettlingDetector::ObserveOther(
    std::int64_t generation, std::uint64_t hash, std::int64_t live)
{
    // Here on the quick way's generations only after a gap.
    if (quickNext_ != NotRunning || generation != next_)
        StartRun(generation);
    else if (settled_)
        return Ask::Nothing;

    const std::uint64_t key = Key(hash, live);
    Ask ask = Ask::Nothing;
    if (candidate_) {
        // Every generation of a real cycle repeats the one a period earlier.
        if (keys_[RingIndex(generation - candidate_->settling.period)] != key)
            candidate_.reset();
        else if (generation == candidate_->compareAt)
            ask = Ask::CompareSnapshot;
    }
    next_ = generation + 1;
    const unsigned back = Remember(generation, hash, key);
    if (!candidate_ && back != 0)
        return Found(generation, back);
    quickNext_ = candidate_ ? NotRunning : next_;
    return ask;
}

void SettlingDetector::Compared(bool equal)
{
    if (!candidate_)
        return;
    if (equal)
        settled_ = candidate_->settling;
    candidate_.reset();
    if (!settled_)
        quickNext_ = next_;
}

} // namespace MdlGame
