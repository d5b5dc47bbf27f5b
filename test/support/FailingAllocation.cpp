#include "FailingAllocation.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELM_ALLOCATOR_TAKEN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELM_ALLOCATOR_TAKEN 1
#endif
#endif

namespace {

// Allocations left before the failing one; 0 when the thread is not armed. Plain data, so that
// reaching it never allocates.
thread_local long countdown = 0;
thread_local bool failedOne = false;

} // namespace

#ifndef VELM_ALLOCATOR_TAKEN

namespace {

bool failsNow()
{
    if (countdown == 0 || --countdown > 0)
        return false;
    failedOne = true;
    errno = ENOMEM;
    return true;
}

} // namespace

// The C library's own allocator does the work; these stand in front of it for the whole
// program, Qt and the C++ library included.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size)
{
    return failsNow() ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    return failsNow() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size)
{
    return failsNow() ? nullptr : __libc_realloc(pointer, size);
}
}

#endif

namespace FailingAllocation {

bool available()
{
#ifdef VELM_ALLOCATOR_TAKEN
    return false;
#else
    return true;
#endif
}

void failNth(long n)
{
    failedOne = false;
    countdown = n > 0 ? n : 0;
}

bool disarm()
{
    countdown = 0;
    return failedOne;
}

} // namespace FailingAllocation
