/*
 * Counts heap allocations and frees made on the calling thread while at least one
 * allocation_counter::Scope is alive. It does this by replacing the C allocation functions with
 * versions that bump thread-local counters and then forward to glibc's internal entry points.
 * Sanitizer builds leave the replacements out, so the counters never move and isAvailable returns
 * false. A Scope snapshots the counters when built and reports differences, so nested scopes each
 * see only what happened since they began.
 */
#include "tests/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VELMORA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define VELMORA_COUNT_ALLOCATIONS 0
 #endif
#endif

#ifndef VELMORA_COUNT_ALLOCATIONS
 #define VELMORA_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local long threadAllocations = 0;
thread_local long threadFrees = 0;
thread_local int openScopes = 0;

inline void noteAllocation() noexcept
{
    // Counting happens only inside a scope, and the counters are never reset: Scope subtracts its
    // starting snapshot instead.
    if (openScopes > 0)
        ++threadAllocations;
}
} // namespace

#if VELMORA_COUNT_ALLOCATIONS
// glibc's own entry points: the replacements below count and forward to them.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    // Every realloc counts as one allocation, even one that shrinks a block in place.
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

void free (void* pointer)
{
    // Freeing a null pointer releases nothing, so it is not counted.
    if (pointer != nullptr && openScopes > 0)
        ++threadFrees;

    __libc_free (pointer);
}
}
#endif

namespace allocation_counter
{
bool isAvailable() noexcept { return VELMORA_COUNT_ALLOCATIONS != 0; }

// The snapshot is taken before openScopes rises, so the scope's own construction adds nothing.
Scope::Scope() noexcept : startAllocations (threadAllocations), startFrees (threadFrees) { ++openScopes; }
Scope::~Scope() noexcept { --openScopes; }
long Scope::allocations() const noexcept { return threadAllocations - startAllocations; }
long Scope::frees() const noexcept { return threadFrees - startFrees; }
} // namespace allocation_counter
