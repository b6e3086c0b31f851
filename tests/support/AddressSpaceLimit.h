#pragma once

#include <cstdint>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace TestSupport {

// While it lives, the process can map only room more bytes than it has mapped now: allocations
// beyond fail as they would on a machine short of memory.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(std::uint64_t room)
    {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        getrlimit(RLIMIT_AS, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = rlim_t(pages * std::uint64_t(sysconf(_SC_PAGESIZE)) + room);
        active_ = pages != 0 && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    // Whether the limit could be set (tests check it before relying on it).
    bool Active() const { return active_; }

private:
    rlimit saved_ {};
    bool active_ = false;
};

} // namespace TestSupport
