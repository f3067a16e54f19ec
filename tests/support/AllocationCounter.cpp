// The replaced global allocation functions behind AllocationCounter.h.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
 #include <malloc.h>
#endif

namespace
{
// The Windows C runtime has no aligned_alloc, and its aligned blocks must go back through _aligned_free.
void* alignedMalloc (std::size_t alignment, std::size_t size)
{
#if defined(_WIN32)
    // Takes the size first, the reverse of aligned_alloc.
    return _aligned_malloc (size, alignment);
#else
    return std::aligned_alloc (alignment, size);
#endif
}

void alignedFree (void* p) noexcept
{
#if defined(_WIN32)
    _aligned_free (p);
#else
    std::free (p);
#endif
}

// Both atomics are constant-initialised, so they are ready even when another file's static
// constructor allocates before this one's would run. They are shared by the whole process: while
// armed, allocations on any thread are counted.
std::atomic<bool> armed { false };
std::atomic<std::size_t> allocations { 0 };

void* allocate (std::size_t size)
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    // malloc may return null for a size of zero, so one byte is requested instead and null always
    // means failure.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at alignment
    // 64 become 163 / 64 * 64 = 128.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = alignedMalloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace testing_support
{
void armAllocationCounter() noexcept
{
    // Clears the count before arming, so no allocation is counted and then wiped by the reset.
    allocations.store (0);
    armed.store (true);
}

std::size_t disarmAllocationCounter() noexcept
{
    // Disarms before reading, so allocations that start later stay out of the result.
    armed.store (false);
    return allocations.load();
}
} // namespace testing_support

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null. The
    // attempt has been counted by then.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Each delete has to match its new: plain blocks come from malloc and go back through free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
// Aligned blocks return through alignedFree, since on Windows free can't take them.
void operator delete (void* p, std::align_val_t) noexcept { alignedFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { alignedFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { alignedFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { alignedFree (p); }
