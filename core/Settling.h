#pragma once

// Notices when a run repeats itself: from which generation, and with which period. It works
// on one hash of the whole terrain per generation, so a match is only a candidate; the caller
// confirms it exactly by comparing the terrain with a snapshot one period later.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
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
    Ask Observe(std::int64_t generation, std::uint64_t hash, std::int64_t live)
    {
        // Inline for the usual generation, with nothing found yet and nothing being checked:
        // it is reached once a generation.
        if (generation != quickNext_) [[unlikely]]
            return ObserveOther(generation, hash, live);
        quickNext_ = generation + 1;
        if (const unsigned back = Remember(generation, hash, Key(hash, live))) [[unlikely]]
            return Found(generation, back);
        return Ask::Nothing;
    }
    void Compared(bool equal);

    const std::optional<Settling> &Settled() const { return settled_; }

private:
    // The window's generations by their ring index; as one joins, the one MaxPeriod back
    // leaves, in the same place.
    static constexpr std::size_t RingSize = MaxPeriod;
    // Generations are found by their slot (a range of hashes, the hash's top bits: the
    // terrain's hash is mixed already; other hashes are found as well, only slower). Each
    // slot names the latest generation whose hash fell in it, by the generation's low 16
    // bits, and each generation the distance back to the one before it in its slot, if that
    // is in the window. Nothing is taken out when a generation leaves the window: a walk
    // stops at the window's end, and what it meets is told by its key. A slot left alone for
    // 2^16 generations may seem to name a recent one: the generation there is then of
    // another slot, whose key differs. The whole fits in the nearest cache beside the step.
    static constexpr int SlotBits = 12;
    static constexpr std::size_t Slots = std::size_t(1) << SlotBits;
    static constexpr std::uint16_t NoneBefore = 0xFFFF; // further back than the window

    static std::size_t RingIndex(std::int64_t generation) { return std::size_t(generation) & (RingSize - 1); }
    static std::size_t Slot(std::uint64_t hash) { return std::size_t(hash >> (64 - SlotBits)); }
    // The hash and the live count in one word, unequal whenever the live counts differ.
    static std::uint64_t Key(std::uint64_t hash, std::int64_t live)
    {
        return hash ^ (std::uint64_t(live) * 0xD6E8FEB86659FD93ull);
    }

    // How far back the latest generation of the window with this key is (0: none); this
    // generation then joins the window in the place of the one leaving it.
    unsigned Remember(std::int64_t generation, std::uint64_t hash, std::uint64_t key)
    {
        std::uint16_t &latest = latest_[Slot(hash)];
        const unsigned back = std::uint16_t(std::uint16_t(generation) - latest);
        const std::size_t held = latest & (RingSize - 1);
        const bool inWindow = back - 1 < unsigned(MaxPeriod);
        unsigned found = 0;
        // Mostly the slot names no generation of the window, or the one with this key; the
        // walk is for a slot that holds several.
        if ((keys_[held] == key) & inWindow)
            found = back;
        else if (inWindow & (back + before_[held] <= unsigned(MaxPeriod)))
            found = Walk(generation, key, back + before_[held]);
        const std::size_t index = RingIndex(generation);
        // Without a branch, which would go either way at random.
        before_[index] = std::uint16_t(back | (NoneBefore * unsigned(!inWindow)));
        keys_[index] = key;
        latest = std::uint16_t(generation);
        return found;
    }
    unsigned Walk(std::int64_t generation, std::uint64_t key, unsigned back) const;
    Ask ObserveOther(std::int64_t generation, std::uint64_t hash, std::int64_t live);
    Ask Found(std::int64_t generation, unsigned back);
    void StartRun(std::int64_t generation);

    std::array<std::uint64_t, RingSize> keys_ {};
    std::array<std::uint16_t, RingSize> before_ {};
    std::array<std::uint16_t, Slots> latest_ {};
    static constexpr std::int64_t NotRunning = std::numeric_limits<std::int64_t>::min();
    // The generation expected next while nothing is found or being checked (NotRunning
    // otherwise), so that Observe's quick way is one comparison.
    std::int64_t quickNext_ = NotRunning;
    // The generation expected next otherwise (NotRunning when no run has started).
    std::int64_t next_ = NotRunning;

    struct Candidate
    {
        Settling settling;
        std::int64_t compareAt;
    };
    std::optional<Candidate> candidate_;
    std::optional<Settling> settled_;
};

} // namespace MdlGame
