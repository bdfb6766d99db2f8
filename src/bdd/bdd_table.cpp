#include "bdd_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
#if defined(__linux__)
// Below this a table is left to the ordinary allocator: a mapping of its own
// would round it up to whole pages and cost a system call each time.
constexpr std::size_t map_threshold = std::size_t(1) << 21;
constexpr std::size_t huge_page = std::size_t(1) << 21;
#if defined(MADV_POPULATE_WRITE)
constexpr int populate_write = MADV_POPULATE_WRITE;
#else
constexpr int populate_write = 23;
#endif
#endif
}  // namespace

bdd_zeroed_storage::bdd_zeroed_storage(std::size_t bytes, bool dense, bool huge)
    : bytes_(bytes) {
  if (bytes == 0) return;
#if defined(__linux__)
  if (bytes >= map_threshold) {
    // Map one huge page more than asked and keep the aligned part, so that
    // a system that uses huge pages everywhere can back the whole table.
    std::size_t length = bytes + huge_page;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
      std::uintptr_t aligned = (start + huge_page - 1) & ~(huge_page - 1);
      std::size_t head = aligned - start;
      std::size_t kept = (bytes + 4095) & ~std::size_t(4095);
      if (head) munmap(p, head);
      std::size_t tail = length - head - kept;
      if (tail) munmap(reinterpret_cast<void*>(aligned + kept), tail);
      data_ = reinterpret_cast<void*>(aligned);
      mapped_bytes_ = kept;
      // A hash table's slots are read before they are written. Each page
      // would first be mapped to the shared zero page, then copied on the
      // first write, and replacing a mapping must flush it from every
      // processor the process runs on: an interrupt to the other
      // processors per page when two threads run. Asking for all pages
      // writable at once costs one call instead, and no more memory, since
      // random placement reaches every page soon anyway. (Not known to
      // kernels before 5.14: the pages then come one fault at a time.)
#if defined(MADV_HUGEPAGE)
      // Asked before the pages are made present, so that they come huge.
      if (huge && dense) madvise(data_, kept, MADV_HUGEPAGE);
#endif
      if (dense) madvise(data_, kept, populate_write);
      return;
    }
  }
#endif
  (void)huge;
  if (dense) {
    // The same holds for a smaller table: the allocator may hand out fresh
    // pages it knows to be zero, left untouched, and a hash table reads its
    // slots before it writes them. Writing the zeros here costs a pass over
    // the table (a few hundred pages at most) and no interrupt.
    // (Called through a volatile pointer: the compiler would otherwise turn
    // the allocation and the fill back into one calloc.)
    static void* (*const volatile fill)(void*, int, std::size_t) = std::memset;
    data_ = std::malloc(bytes);
    if (!data_) throw std::bad_alloc();
    fill(data_, 0, bytes);
    return;
  }
  data_ = std::calloc(1, bytes);
  if (!data_) throw std::bad_alloc();
}

bdd_zeroed_storage& bdd_zeroed_storage::operator=(bdd_zeroed_storage&& other) noexcept {
  if (this != &other) {
    release();
    data_ = other.data_;
    bytes_ = other.bytes_;
    mapped_bytes_ = other.mapped_bytes_;
    other.data_ = nullptr;
    other.bytes_ = 0;
    other.mapped_bytes_ = 0;
  }
  return *this;
}

void bdd_zeroed_storage::release() {
  if (!data_) return;
#if defined(__linux__)
  if (mapped_bytes_) {
    munmap(data_, mapped_bytes_);
    data_ = nullptr;
    return;
  }
#endif
  std::free(data_);
  data_ = nullptr;
}
