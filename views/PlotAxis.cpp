/*
 * Whole-number tick arithmetic for an axis: TickStep picks the spacing, Ticks lists its multiples,
 * and RoundUp closes the axis on one.
 */
#include "PlotAxis.h"

#include <limits>

namespace Views {

std::int64_t TickStep(std::int64_t lo, std::int64_t hi, int maxTicks)
{
    if (hi <= lo || maxTicks < 1)
        return 1;
    const std::int64_t span = hi - lo;
    for (std::int64_t power = 1;; power *= 10) {
        for (std::int64_t factor : { 1, 2, 5 }) {
            const std::int64_t step = factor * power;
            // Exactly maxTicks intervals pass only without a remainder: with 5, a span of 10 gives
            // 2, but 11 moves on to 5.
            if (span / step < maxTicks || (span / step == maxTicks && span % step == 0))
                return step;
        }
        // Stops before factor * power can overflow.
        if (power > std::numeric_limits<std::int64_t>::max() / 100)
            return power * 10;
    }
}

std::vector<std::int64_t> Ticks(std::int64_t lo, std::int64_t hi, int maxTicks)
{
    const std::int64_t step = TickStep(lo, hi, maxTicks);
    std::vector<std::int64_t> ticks;
    // Division truncates towards zero, so a negative lo is negated first: -7 with step 5 starts at
    // -5.
    std::int64_t tick = lo >= 0 ? (lo + step - 1) / step * step : -(-lo / step * step);
    for (; tick <= hi; tick += step)
        ticks.push_back(tick);
    return ticks;
}

std::int64_t RoundUp(std::int64_t hi, std::int64_t step)
{
    return hi <= 0 ? 0 : (hi + step - 1) / step * step;
}

} // namespace Views
