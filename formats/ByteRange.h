#pragma once

#include <cstdint>

namespace Codec {

// How long a whole file can be, as its first bytes tell: a reader needs no more than maximum
// bytes, and a file shorter than minimum cannot be read whole.
struct ByteRange
{
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
};

} // namespace Codec
