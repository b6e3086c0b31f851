#pragma once

namespace MdlGame {

// The largest width or height of a terrain: what the save file's 16-bit signed header holds
// and reads back. Every reader, box and picture checks against this one value.
inline constexpr int MaxDimension = 32767;

} // namespace MdlGame
