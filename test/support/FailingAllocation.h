#pragma once

// Makes one allocation of the calling thread fail, as when memory runs out: malloc, calloc and
// realloc return null with errno ENOMEM, so operator new and Qt's containers throw
// std::bad_alloc and the C library's calls (fopen, opendir) fail with ENOMEM. Other threads
// allocate as usual.
//
// Only a build without the address sanitizer can stand in for the allocator; available() says
// whether this one can.
namespace FailingAllocation {

bool available();

// From now on, the `n`-th allocation of this thread (counting from 1) fails; later ones succeed
// again. Replaces an earlier arming of this thread.
void failNth(long n);
// Disarms this thread; true when the armed allocation came and failed.
bool disarm();

// Arms this thread for its life, then disarms it.
class Scope
{
public:
    explicit Scope(long n) { failNth(n); }
    ~Scope() { disarm(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace FailingAllocation
