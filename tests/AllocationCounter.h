#pragma once

/** Counts heap allocations made by the current thread while a scope is open.
    The test program replaces malloc and friends to do the counting; under the
    sanitizers (which own the allocator) counting is unavailable. */
namespace allocation_counter
{
bool isAvailable() noexcept;

class Scope
{
public:
    Scope() noexcept;
    ~Scope() noexcept;

    /** Allocations (malloc, calloc, realloc, aligned forms, new) so far in this scope. */
    long allocations() const noexcept;

    /** Blocks handed back to the heap so far in this scope. */
    long frees() const noexcept;

private:
    long startAllocations;
    long startFrees;
};
} // namespace allocation_counter
