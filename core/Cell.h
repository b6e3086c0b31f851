#pragma once

#include <cstdint>

namespace MdlGame {

// The terrain's flags are 16-bit booleans that only ever hold these two values.
using Bool16 = std::int16_t;
inline constexpr Bool16 True = -1;
inline constexpr Bool16 False = 0;

struct Cell
{
    Bool16 Next = False;
    Bool16 Current = False;
};
static_assert(sizeof(Cell) == 4);

} // namespace MdlGame
