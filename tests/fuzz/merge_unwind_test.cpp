// A merge ended by a fatal error that the caller turns into an exception
// (as the fuzz targets do) must leave nothing of the half-built composite
// behind: a fuzzer runs such merges millions of times. Every allocation of
// this program is counted, so a leak shows in any build.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "fuzz_support.h"

namespace {
std::atomic<long> live_blocks{0};
}

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  ++live_blocks;
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  --live_blocks;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size ? size : 1);
  if (p) ++live_blocks;
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Reads both texts, merges them as the tool does, and reports whether a
// fatal error ended the merge.
bool merge_ends_fatally(const std::string& first, const std::string& second) {
  fatal_exit_throws throws;
  held_diagnostics quiet;
  fuzz::text_reader first_reader;
  fuzz::text_reader second_reader;
  b_automaton* a = first_reader.read(first, "first.blif");
  b_automaton* b = second_reader.read(second, "second.blif");
  if (!a || !b) return false;
  try {
    delete merge(a, b, {merge_parts::emptied});
  } catch (const fatal_exit_exception&) {
    return true;
  }
  return false;
}

// The first machine's w reads h, which feeds back into itself through g;
// the second also drives w, and ORing its equation in goes round that loop
// until the substitutions close it on h: a self-dependence, found halfway
// through the composition.
TEST(MergeUnwind, FatalErrorInsideTheCompositionLeavesNothingAllocated) {
  const std::string looped =
      ".model la\n.inputs a\n.outputs w\n.names a h w\n11 1\n.names g h\n1 1\n"
      ".names h g\n1 1\n.end\n";
  const std::string driver = ".model lb\n.inputs b\n.outputs w\n.names b w\n1 1\n.end\n";
  // Once first, for whatever the libraries allocate once and keep.
  ASSERT_TRUE(merge_ends_fatally(looped, driver));
  const long before = live_blocks.load();
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(merge_ends_fatally(looped, driver));
  EXPECT_EQ(live_blocks.load(), before);
}

}  // namespace
