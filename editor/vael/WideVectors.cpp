// Finds once whether this processor and system run 256-bit vectors.
#include "WideVectors.h"

#include <atomic>

namespace VaelUI
{
namespace
{
bool processorRunsWideVectors() noexcept
{
#if VAEL_WIDE_VECTORS
    // The check includes the system's saving of the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

std::atomic<bool> wideVectorsAllowed { true };
} // namespace

bool useWideVectors() noexcept
{
    static const bool available = processorRunsWideVectors();
    return available && wideVectorsAllowed.load (std::memory_order_relaxed);
}

void setWideVectorsAllowed (bool allowed) noexcept
{
    wideVectorsAllowed.store (allowed, std::memory_order_relaxed);
}
} // namespace VaelUI
