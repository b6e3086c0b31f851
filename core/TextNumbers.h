#pragma once

// Numbers typed in the command panel's boxes or read from files, from plain bytes (no Qt, no
// locale): one grammar of decimal numbers for all of them.

#include "TerrainLimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace TextNumbers {

// The decimal number at the very start of text, blanks not allowed: one optional sign, digits
// with an optional point and fraction (at least one digit in all), then an optional exponent
// (e or E, optional sign, digits; an e with no digit after it ends the number before it).
struct Decimal
{
    std::size_t length = 0; // characters taken; 0 when text does not begin with a number
    // ±infinity for a magnitude too large for a double, a (signed) 0 for one too small.
    double value = 0.0;
};
Decimal ScanDecimal(std::string_view text);

// The value of the number the text begins with: blanks are skipped wherever they stand, one
// sign may lead, a point is the decimal separator, an exponent (e or E, optional sign, digits)
// may follow, and the number ends at the first character that cannot continue it. Text that
// does not begin with a number gives 0. Out-of-range magnitudes give an infinity.
double LeadingNumber(std::string_view text);

// The simulation period in milliseconds: the leading number's absolute value rounded to the
// nearest whole number, a half to the even neighbour. Empty when it does not fit a signed
// 32-bit whole number.
std::optional<std::int32_t> PeriodMilliseconds(std::string_view text);

using MdlGame::MaxDimension;

// A terrain dimension: decimal digits only, blanks around them allowed, from 1 to
// MaxDimension. Anything else (sign, fraction, letters, empty) is empty.
std::optional<int> ParseDimension(std::string_view text);

} // namespace TextNumbers
