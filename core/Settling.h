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
    // Generation g is at ring_[g % RingSize] while it is in the window.
    struct Entry
    {
        std::uint64_t hash;
        std::int64_t live;
    };
    static constexpr std::size_t Window = MaxPeriod + 1; // generations kept
    static constexpr std::size_t RingSize = 2048; // a power of two above Window
    static constexpr std::size_t TableSize = 4096; // power of two, a quarter full at most

    static std::size_t RingIndex(std::int64_t generation) { return std::size_t(generation) & (RingSize - 1); }
    const Entry &At(std::int64_t generation) const { return ring_[RingIndex(generation)]; }
    // The generation in the window that ring index i holds.
    std::int64_t GenerationAt(std::size_t i) const { return last_ - std::int64_t((std::size_t(last_) - i) & (RingSize - 1)); }
    std::optional<std::int64_t> Remember(std::int64_t generation);
    void Forget(std::int64_t generation);
    static std::size_t Slot(std::uint64_t hash) { return std::size_t(hash * 0x9E3779B97F4A7C15ull >> 52); }

    // Small enough to stay in the first-level cache beside the terrain of a small run.
    std::array<Entry, RingSize> ring_ {};
    // Open addressing over the window: slot -> ring index + 1 (0 is empty), the latest
    // generation of each hash and live count in the window.
    std::array<std::uint16_t, TableSize> table_ {};
    std::int64_t first_ = 0; // generations first_..last_ are in the ring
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
