// A compact ordered set of ints, for the dependency sets of the equation
// network and the supports of BDD functions.
//
// Circuits have hundreds of thousands of such sets, most of them holding a
// few elements, and some (the users of a clock or a reset) holding a large
// part of the circuit. A tree set spends about 48 bytes of heap per element
// and chases pointers on every step of an iteration; this one keeps its
// elements in one array behind a single pointer (8 bytes for an empty set).
//
// Elements are mostly added in increasing order, which appends. Others
// (the users of a signal entered by two machines one after the other) are
// parked unsorted after the sorted part and merged in one pass before the
// set is next read, or once they outnumber the sorted ones, so a long run
// of such inserts costs O(log n) each instead of moving the array each time.
//
// Reading (iteration, size, count, find, comparison) first merges what is
// parked; it never reallocates, so pointers into one set stay valid while
// nothing is inserted into that same set. Like a vector, and unlike a tree
// set, inserting into or erasing from a set invalidates its iterators.
#ifndef FSMFUSE_UTIL_INT_SET_H
#define FSMFUSE_UTIL_INT_SET_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <ostream>
#include <set>
#include <stdexcept>
#include <type_traits>

class int_set {
 public:
  using value_type = int;
  using key_type = int;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using const_iterator = const int*;
  using iterator = const int*;
  using reference = const int&;
  using const_reference = const int&;

  int_set() = default;
  int_set(std::initializer_list<int> values) { assign(values.begin(), values.end()); }
  template <class It>
  int_set(It first, It last) {
    assign(first, last);
  }
  int_set(const int_set& o) {
    o.settle();
    const std::int32_t n = o.count();
    if (n == 0) return;
    grow_to(n);
    std::memcpy(elements(), o.elements(), sizeof(int) * static_cast<std::size_t>(n));
    head()->count = head()->sorted = n;
  }
  int_set(int_set&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
  int_set& operator=(const int_set& o) {
    if (this != &o) {
      int_set copy(o);
      swap(copy);
    }
    return *this;
  }
  int_set& operator=(int_set&& o) noexcept {
    if (this != &o) {
      int_set moved(std::move(o));
      swap(moved);
    }
    return *this;
  }
  int_set& operator=(std::initializer_list<int> values) {
    clear();
    assign(values.begin(), values.end());
    return *this;
  }
  ~int_set() { std::free(block_); }

  // For callers that keep a tree set.
  operator std::set<int>() const { return std::set<int>(begin(), end()); }

  void swap(int_set& o) noexcept { std::swap(block_, o.block_); }

  const int* begin() const {
    settle();
    return elements();
  }
  const int* end() const {
    settle();
    return elements() + count();
  }
  std::size_t size() const {
    settle();
    return static_cast<std::size_t>(count());
  }
  bool empty() const { return count() == 0; }  // parked elements are members too

  const int* find(int x) const {
    const int* e = end();
    const int* p = std::lower_bound(begin(), e, x);
    return (p != e && *p == x) ? p : e;
  }
  std::size_t count(int x) const { return find(x) != end() ? 1 : 0; }
  bool contains(int x) const { return count(x) != 0; }

  void insert(int x) {
    const std::int32_t n = count();
    if (n == 0 || head()->sorted == n) {
      int* d = elements();
      if (n == 0 || d[n - 1] < x) {
        push(x);
        ++head()->sorted;
        return;
      }
      if (d[n - 1] == x) return;
      // Small sets take the element in place: the move is short.
      if (n < small_set) {
        const std::ptrdiff_t at = std::lower_bound(d, d + n, x) - d;
        if (d[at] == x) return;
        push(x);  // may move the block
        d = elements();
        std::memmove(d + at + 1, d + at, sizeof(int) * static_cast<std::size_t>(n - at));
        d[at] = x;
        ++head()->sorted;
        return;
      }
    }
    push(x);
    // Merging costs the whole set: wait until the parked elements are as
    // many as the sorted ones, so each insert pays a bounded share.
    const header* h = head();
    if (h->count - h->sorted > std::max(h->sorted, small_set)) settle();
  }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

  std::size_t erase(int x) {
    settle();
    const std::int32_t n = count();
    if (n == 0) return 0;
    int* d = elements();
    int* p = std::lower_bound(d, d + n, x);
    if (p == d + n || *p != x) return 0;
    std::memmove(p, p + 1, sizeof(int) * static_cast<std::size_t>(d + n - p - 1));
    head()->count = head()->sorted = n - 1;
    return 1;
  }

  // Keeps the allocation, like a vector.
  void clear() {
    if (block_) head()->count = head()->sorted = 0;
  }

  friend bool operator==(const int_set& a, const int_set& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const int_set& a, const int_set& b) { return !(a == b); }
  friend bool operator==(const int_set& a, const std::set<int>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const std::set<int>& a, const int_set& b) { return b == a; }
  friend bool operator!=(const int_set& a, const std::set<int>& b) { return !(a == b); }
  friend bool operator!=(const std::set<int>& a, const int_set& b) { return !(b == a); }

 private:
  static constexpr std::int32_t small_set = 32;

  // The block: this header, then room for capacity(count) ints at least.
  // The room is not stored (most sets hold two or three elements, and the
  // header is a fair part of their block): blocks are allocated for a power
  // of two, and a count that went down (erase, merge of repeats) only makes
  // the room look smaller than it is. Elements [0, sorted) are
  // strictly increasing; [sorted, count) are parked in any order, possibly
  // repeated or already present. Merging them changes no member, only the
  // layout, so const reads do it, through the pointer.
  struct header {
    std::int32_t count;
    std::int32_t sorted;
  };
  header* block_ = nullptr;  // null while nothing was ever stored

  header* head() const { return block_; }
  std::int32_t count() const { return block_ ? block_->count : 0; }
  int* elements() const { return block_ ? reinterpret_cast<int*>(block_ + 1) : nullptr; }

  template <class It>
  void assign(It first, It last) {
    // A range that knows its length takes one allocation.
    if constexpr (std::is_base_of_v<std::random_access_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>) {
      const auto n = last - first;
      if (n > 1 && n < INT32_MAX - count()) grow_to(count() + static_cast<std::int32_t>(n));
    }
    for (; first != last; ++first) push(*first);
    if (!block_) return;
    int* d = elements();
    int* e = d + block_->count;
    if (!std::is_sorted(d, e)) std::sort(d, e);
    block_->count = block_->sorted = static_cast<std::int32_t>(std::unique(d, e) - d);
  }

  static std::int64_t capacity(std::int64_t n) {
    std::int64_t cap = 2;
    while (cap < n) cap *= 2;
    return cap;
  }

  void grow_to(std::int32_t wanted) {
    if (block_ && wanted <= capacity(block_->count)) return;
    const std::int64_t cap = capacity(wanted);
    if (cap > INT32_MAX) throw std::length_error("int_set");
    const std::size_t bytes = sizeof(header) + sizeof(int) * static_cast<std::size_t>(cap);
    // A small block moves by hand: a fresh block, a copy and a release cost
    // a fraction of the allocator's realloc, which first looks for room in
    // place (hundreds of thousands of sets grow this way in a merge).
    // Large ones (the users of a clock) may grow in place: realloc.
    constexpr std::size_t small_block = 1024;
    void* p;
    if (!block_) {
      p = std::malloc(bytes);
      if (p) *static_cast<header*>(p) = header{0, 0};
    } else if (bytes <= small_block) {
      p = std::malloc(bytes);
      if (p) {
        std::memcpy(p, block_,
                    sizeof(header) + sizeof(int) * static_cast<std::size_t>(block_->count));
        std::free(block_);
      }
    } else {
      p = std::realloc(block_, bytes);
    }
    if (!p) throw std::bad_alloc();
    block_ = static_cast<header*>(p);
  }

  void push(int x) {
    const std::int32_t n = count();
    grow_to(n + 1);
    elements()[n] = x;
    block_->count = n + 1;
  }

  void settle() const {
    if (!block_ || block_->sorted == block_->count) return;
    int* s = elements();
    int* mid = s + block_->sorted;
    int* e = s + block_->count;
    std::sort(mid, e);
    e = std::unique(mid, e);
    if (mid != s && *(mid - 1) >= *mid) {
      std::inplace_merge(s, mid, e);
      e = std::unique(s, e);
    }
    block_->count = block_->sorted = static_cast<std::int32_t>(e - s);
  }
};

inline void swap(int_set& a, int_set& b) noexcept { a.swap(b); }

#endif
