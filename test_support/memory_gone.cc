/*
 * Routes the global operator new and delete through malloc and free; a process-wide flag, set and
 * cleared by MemoryGone, is checked before each allocation.
 */
#include "test_support/memory_gone.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace test_support {
namespace {

std::atomic<bool> gone{false};

[[maybe_unused]] void* allocate(std::size_t size) {
  if (gone.load(std::memory_order_relaxed)) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhaustion, so a request for 0 bytes takes 1.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

MemoryGone::MemoryGone() { gone.store(true); }
MemoryGone::~MemoryGone() { gone.store(false); }

}  // namespace test_support

#if !defined(TEST_SUPPORT_THREAD_SANITIZER)
void* operator new(std::size_t size) { return test_support::allocate(size); }
void* operator new[](std::size_t size) { return test_support::allocate(size); }
// Freeing ignores the flag, so blocks taken earlier can be released while allocation fails.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
#endif
