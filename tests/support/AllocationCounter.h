// Counts heap allocations while armed, through a replaced global operator new.
#pragma once

#include <cstddef>

namespace testing_support
{
void armAllocationCounter() noexcept;
// Returns the allocations counted since arming and disarms.
std::size_t disarmAllocationCounter() noexcept;

// Counts allocations for the lifetime of the scope.
class AllocationScope
{
public:
    AllocationScope() noexcept { armAllocationCounter(); }
    ~AllocationScope() { if (! taken) disarmAllocationCounter(); }
    std::size_t count() noexcept
    {
        taken = true;
        return disarmAllocationCounter();
    }

private:
    bool taken = false;
};
} // namespace testing_support
