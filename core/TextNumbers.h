#pragma once

// Numbers typed in the command panel's boxes, read from plain bytes (no Qt, no locale).

#include <cstdint>
#include <optional>
#include <string_view>

namespace TextNumbers {

// The value of the number the text begins with: blanks are skipped wherever they stand, one
// sign may lead, a point is the decimal separator, an exponent (e or E, optional sign, digits)
// may follow, and the number ends at the first character that cannot continue it. Text that
// does not begin with a number gives 0. Out-of-range magnitudes give an infinity.
double LeadingNumber(std::string_view text);

// The simulation period in milliseconds: the leading number's absolute value rounded to the
// nearest whole number, a half to the even neighbour. Empty when it does not fit a signed
// 32-bit whole number.
std::optional<std::int32_t> PeriodMilliseconds(std::string_view text);

inline constexpr int MaxDimension = 32767; // the largest a save file holds and reads back

// A terrain dimension: decimal digits only, blanks around them allowed, from 1 to
// MaxDimension. Anything else (sign, fraction, letters, empty) is empty.
std::optional<int> ParseDimension(std::string_view text);

} // namespace TextNumbers
