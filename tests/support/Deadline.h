#pragma once

// How long a test waits for something that should come (a box, a line, a released worker):
// long enough for anything the suite does on a loaded machine, short enough that what never
// comes fails the test well before the watchdog. The sanitizers make everything several times
// slower.

#include <chrono>

namespace TestSupport {

inline std::chrono::milliseconds Deadline()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return std::chrono::seconds(30);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)                    \
    || __has_feature(memory_sanitizer)
    return std::chrono::seconds(30);
#else
    return std::chrono::seconds(10);
#endif
#else
    return std::chrono::seconds(10);
#endif
}

} // namespace TestSupport
