/*
 * Every global new and delete goes through Counted and Uncounted. These adjust an atomic live
 * total by the allocator's usable size of each block and raise an atomic peak whenever live passes
 * it. Using the usable size on both sides keeps the add and the subtract equal for the same block.
 */
#include "bench/update/heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace lf::bench {

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

std::size_t RoundUp(std::size_t size, std::size_t alignment) {
  return (size + alignment - 1) / alignment * alignment;
}

void* Counted(std::size_t size, std::size_t alignment) {
  // Over-aligned requests go to aligned_alloc with the size rounded up to a multiple of the
  // alignment, so 100 bytes at 64 become 128. A zero-byte plain request asks malloc for 1 byte so
  // that a non-null pointer comes back.
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size == 0 ? 1 : size)
                : std::aligned_alloc(alignment, RoundUp(size, alignment));
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  // fetch_add returns the total before the add, so adding the usable size again gives the new
  // total.
  const std::size_t now = live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t seen = peak.load();
  // A failed exchange reloads seen. The loop ends once the stored peak is at least now, whichever
  // thread stored it.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}

void Uncounted(void* p) {
  if (p != nullptr) {
    live.fetch_sub(malloc_usable_size(p));
    std::free(p);
  }
}

}  // namespace

std::size_t LiveHeapBytes() {
  return live.load();
}

std::size_t PeakHeapBytes() {
  return peak.load();
}

void ResetPeakHeap() {
  // After this reset, PeakHeapBytes minus the live count taken just before gives the most one
  // phase added.
  peak.store(live.load());
}

}  // namespace lf::bench

// Only allocations through new and delete are counted: every container of the tool uses them.
void* operator new(std::size_t size) {
  return lf::bench::Counted(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size) {
  return lf::bench::Counted(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return lf::bench::Counted(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return lf::bench::Counted(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
  lf::bench::Uncounted(p);
}
void operator delete[](void* p) noexcept {
  lf::bench::Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
  lf::bench::Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  lf::bench::Uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  lf::bench::Uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  lf::bench::Uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  lf::bench::Uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  lf::bench::Uncounted(p);
}
