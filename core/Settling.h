#pragma once

// Notices when a run repeats itself: from which generation, and with which period. It works
// on one hash of the whole terrain per generation, so a match is only a candidate; the caller
// confirms it exactly by comparing the terrain with a snapshot one period later.

#include <array>
#include <cstdint>
#include <optional>

namespace MdlGame {

struct Settling
{
    std::int64_t generation; // the first generation of the cycle
    std::int32_t period;
    bool operator==(const Settling &) const = default;
};

class SettlingDetector
{
public:
    static constexpr std::int32_t MaxPeriod = 1024;

    enum class Ask {
        Nothing,
        TakeSnapshot, // keep the terrain as it is now
        CompareSnapshot, // then call Compared with whether the terrain equals the snapshot
    };

    SettlingDetector();

    // Forgets everything: the next generation observed starts a new run.
    void Restart();
    // The terrain's hash and live count at a generation, consecutive generations in order (a
    // gap starts a new run).
    Ask Observe(std::int64_t generation, std::uint64_t hash, std::int64_t live);
    void Compared(bool equal);

    const std::optional<Settling> &Settled() const { return settled_; }

private:
    static constexpr std::size_t RingSize = 2048; // a power of two, twice the window
    // Two tables, each of the generations of one epoch of MaxPeriod generations since the
    // run began, a quarter full at most: the window lies in the current epoch and the one
    // before, and an epoch's table is emptied as a whole when the one after next begins.
    // Nothing is ever removed one by one, which cost more than the rest of a small run's
    // generation.
    static constexpr std::size_t TableSize = 4096;

    static std::size_t RingIndex(std::int64_t generation) { return std::size_t(generation) & (RingSize - 1); }
    // The generation of the last RingSize that ring index i holds.
    std::int64_t GenerationAt(std::size_t i) const { return last_ - std::int64_t((std::size_t(last_) - i) & (RingSize - 1)); }
    std::optional<std::int64_t> Remember(std::int64_t generation);
    static std::size_t Slot(std::uint64_t hash) { return std::size_t(hash * 0x9E3779B97F4A7C15ull >> 52); }

    // Generation g's hash and live count at index RingIndex(g) while it is in the window; the
    // live counts apart, as they are read only when the hashes match.
    std::array<std::uint64_t, RingSize> hashes_ {};
    std::array<std::int64_t, RingSize> lives_ {};
    // Open addressing: slot -> ring index + 1 (0 is empty), the latest generation of the
    // epoch with each hash and live count.
    std::array<std::array<std::uint16_t, TableSize>, 2> tables_ {};
    int current_ = 0; // the table of the current epoch
    std::int64_t epochEnd_ = 0; // the first generation of the next epoch
    std::int64_t last_ = -1;
    bool running_ = false;

    struct Candidate
    {
        Settling settling;
        std::int64_t compareAt;
    };
    std::optional<Candidate> candidate_;
    std::optional<Settling> settled_;
};

} // namespace MdlGame
