// Zero-filled arrays for the node store's large tables (node blocks, unique
// table, operation cache). Large ones are mapped straight from the system:
// the pages come zeroed and are only touched when used, so a table is never
// written twice to be cleared.
//
// The mappings are aligned to 2 MB, so that a system that backs all memory
// with transparent huge pages can back them whole, but most do not ask for
// huge pages themselves: asked for, a huge page is found by compacting memory
// at the moment of the fault, which on a machine that has run for a while
// cost more system time than the TLB misses it spared (hyp.blif merged with
// itself, every table and node block asking: 1.2 s of system time instead
// of 0.4, the same user time, and 27 MB more resident, since a huge page is
// resident whole). The one exception is a large unique table (`huge`, see
// bddpp_manager.cpp): nearly every node request reads one of its slots at
// random, and past a few megabytes each of those reads also missed the TLB.
#ifndef FSMFUSE_BDD_BDD_TABLE_H
#define FSMFUSE_BDD_BDD_TABLE_H

#include <cstddef>
#include <type_traits>
#include <utility>

// Raw zeroed storage; releases itself.
class bdd_zeroed_storage {
 public:
  bdd_zeroed_storage() = default;
  // `dense`: the whole array is about to be used in random order (a hash
  // table), so its pages are made present and writable at once. `huge`
  // (with `dense`): backed by huge pages where the system has them.
  explicit bdd_zeroed_storage(std::size_t bytes, bool dense = false, bool huge = false);
  ~bdd_zeroed_storage() { release(); }
  bdd_zeroed_storage(bdd_zeroed_storage&& other) noexcept { *this = std::move(other); }
  bdd_zeroed_storage& operator=(bdd_zeroed_storage&& other) noexcept;
  bdd_zeroed_storage(const bdd_zeroed_storage&) = delete;
  bdd_zeroed_storage& operator=(const bdd_zeroed_storage&) = delete;

  void* data() const { return data_; }
  std::size_t bytes() const { return bytes_; }

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t mapped_bytes_ = 0;  // 0 when data_ came from the allocator
  void release();
};

// A fixed-length array of trivially copyable entries, all zero bits at first.
template <class T>
class bdd_table {
  static_assert(std::is_trivially_copyable<T>::value, "entries are copied as bytes");

 public:
  bdd_table() = default;
  explicit bdd_table(std::size_t n, bool dense = false, bool huge = false)
      : storage_(n * sizeof(T), dense, huge), size_(n) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* data() const { return static_cast<T*>(storage_.data()); }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }
  void swap(bdd_table& other) {
    std::swap(storage_, other.storage_);
    std::swap(size_, other.size_);
  }

 private:
  bdd_zeroed_storage storage_;
  std::size_t size_ = 0;
};

#endif
