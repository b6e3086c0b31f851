#pragma once

#include <cstdint>

namespace MdlGame {

// The program's 16-bit booleans only ever hold these two values.
using Bool16 = std::int16_t;
inline constexpr Bool16 True = -1;
inline constexpr Bool16 False = 0;

} // namespace MdlGame
