// The libFuzzer targets run with a cap on any one allocation from the heap, so that inputs
// asking for long runs, many nodes or big expansions meet what a machine without the memory
// gives: malloc and calloc return nothing and new throws std::bad_alloc. A terrain's large
// planes are mapped from the system, beyond that cap: they have a ceiling of their own,
// below the largest terrain the harnesses let through, so that terrains meet their
// "Mémoire insuffisante" too. The address sanitizer would otherwise abort on such a request
// (or the fuzzer stop at its memory limit) before the code under test could answer. Only these
// targets carry the caps.
//
// The build renames each target's entry point to JdlvFuzzOneInput; the real one, here, runs it
// and takes a std::bad_alloc that escapes as an answer, since every caller of these readers
// (the runner's main, the window's commands) turns it into its out-of-memory message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#undef LLVMFuzzerTestOneInput

extern "C" int JdlvFuzzOneInput(const std::uint8_t *data, std::size_t size);

extern "C" const char *__asan_default_options()
{
    // 32 MiB: above what libFuzzer itself takes at once.
    return "allocator_may_return_null=1:max_allocation_size_mb=32";
}

// 6 MiB a plane: a terrain of 64 M cells (the harnesses' largest) needs about 8.5.
extern "C" std::size_t JdlvMappedPlaneLimit()
{
    return std::size_t(6) << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        return JdlvFuzzOneInput(data, size);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// The sanitizer's own new aborts when its allocator returns nothing, whatever the options;
// these throw instead, as the standard says. Every form that pairs with these deletes is here.
void *operator new(std::size_t size)
{
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size ? size : 1);
}
void operator delete(void *block) noexcept
{
    std::free(block);
}
void operator delete[](void *block) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}
