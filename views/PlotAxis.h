#pragma once

// Round-number ticks for the population plot's axes.

#include <cstdint>
#include <vector>

namespace Views {

// The step between ticks: 1, 2 or 5 times a power of ten, the smallest that puts at most
// maxTicks intervals between lo and hi (1 when hi <= lo).
std::int64_t TickStep(std::int64_t lo, std::int64_t hi, int maxTicks);
// The multiples of the step from lo to hi, both included when they are multiples.
std::vector<std::int64_t> Ticks(std::int64_t lo, std::int64_t hi, int maxTicks);
// The first multiple of the step at or above hi: the axis's end.
std::int64_t RoundUp(std::int64_t hi, std::int64_t step);

} // namespace Views
