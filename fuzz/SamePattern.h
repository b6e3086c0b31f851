#pragma once

// Two patterns that read alike: the same box, the same plane or none, the same runs of cells.

#include "Pattern.h"

#include <algorithm>
#include <vector>

namespace Fuzz {

inline std::vector<Patterns::Run> RunsOf(const Patterns::Pattern &pattern)
{
    std::vector<Patterns::Run> runs;
    pattern.cells.ForEachRun([&](const Patterns::Run &run) { runs.push_back(run); });
    return runs;
}

inline bool SamePattern(const Patterns::Pattern &a, const Patterns::Pattern &b)
{
    const auto sameSize = [](Patterns::Size p, Patterns::Size q) {
        return p.width == q.width && p.height == q.height;
    };
    if (!sameSize(a.box, b.box) || a.plane.has_value() != b.plane.has_value()
        || (a.plane && !sameSize(*a.plane, *b.plane)))
        return false;
    const std::vector<Patterns::Run> p = RunsOf(a), q = RunsOf(b);
    return std::equal(
        p.begin(), p.end(), q.begin(), q.end(), [](const Patterns::Run &r, const Patterns::Run &s) {
            return r.x == s.x && r.y == s.y && r.length == s.length;
        });
}

} // namespace Fuzz
