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
    // Each slot (a range of hashes) counts the window's generations whose hash falls in it
    // and names the latest of them; each generation names the one before it in its slot. The
    // window's generations of a slot are then the first so many of that chain, and one that
    // leaves the window only lowers a count. Slots and chain are small enough to stay in the
    // nearest cache, where probing a table mostly missed it.
    static constexpr int SlotBits = 12;
    static constexpr std::size_t Slots = std::size_t(1) << SlotBits;

    static std::size_t RingIndex(std::int64_t generation) { return std::size_t(generation) & (RingSize - 1); }
    std::optional<std::int64_t> Remember(std::int64_t generation);
    static std::size_t Slot(std::uint64_t hash) { return std::size_t(hash * 0x9E3779B97F4A7C15ull >> (64 - SlotBits)); }

    // Generation g's hash and live count at index RingIndex(g) while it is in the window; the
    // live counts apart, as they are read only when the hashes match.
    std::array<std::uint64_t, RingSize> hashes_ {};
    std::array<std::int64_t, RingSize> lives_ {};
    std::array<std::uint16_t, RingSize> before_ {}; // the ring index of the one before in its slot
    // Per slot: the count of the window's generations in it, and the ring index of the latest.
    struct SlotUse
    {
        std::uint16_t count;
        std::uint16_t latest;
    };
    std::array<SlotUse, Slots> slots_ {};
    std::int64_t first_ = 0; // of the run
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
