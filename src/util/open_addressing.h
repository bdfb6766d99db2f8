// Growing the open-addressing tables of this code base (linear probing over
// a power-of-two array of slots, a value-initialised slot being empty).
#ifndef FSMFUSE_UTIL_OPEN_ADDRESSING_H
#define FSMFUSE_UTIL_OPEN_ADDRESSING_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

// Replaces `slots` by `slot_count` empty slots (a power of two) and enters
// every occupied old slot again, from its home `home(slot)` (taken modulo
// the new length) on to the first free slot.
template <class Slot, class Occupied, class Home>
void rehash_slots(std::vector<Slot>& slots, std::size_t slot_count, Occupied occupied, Home home) {
  std::vector<Slot> old(slot_count);
  old.swap(slots);
  const std::size_t mask = slots.size() - 1;
  for (const Slot& s : old) {
    if (!occupied(s)) continue;
    std::size_t i = static_cast<std::size_t>(home(s)) & mask;
    while (occupied(slots[i])) i = (i + 1) & mask;
    slots[i] = s;
  }
}

// 32 bits of the hash of a name, as the name tables keep them per slot.
// Signal names are short (most under 16 bytes) and differ in a few digits,
// so the bytes are taken eight at a time with loads of fixed size (the last
// word overlapping the one before), each word multiplied into the state,
// and the result mixed so that every input bit reaches the bits kept: a
// third of the instructions of the library's string hash on such names,
// and as well spread. No table's order is ever seen outside.
inline std::uint32_t name_hash(std::string_view name) {
  constexpr std::uint64_t k = 0x9e3779b97f4a7c15ull;
  const char* p = name.data();
  const std::size_t n = name.size();
  std::uint64_t h = static_cast<std::uint64_t>(n) * k;
  auto mix = [&](std::uint64_t w) {
    h = (h ^ w) * k;
    h ^= h >> 29;
  };
  if (n >= 8) {
    std::uint64_t w;
    for (std::size_t at = 0; at + 8 < n; at += 8) {
      std::memcpy(&w, p + at, 8);
      mix(w);
    }
    std::memcpy(&w, p + n - 8, 8);
    mix(w);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    mix(a | (static_cast<std::uint64_t>(b) << 32));
  } else if (n > 0) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
    };
    mix(byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
  }
  // The final mix of MurmurHash3's 64-bit variant.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

// The `n` bytes at `a` and at `b` are the same. Names are short: up to 16
// bytes they are compared by two loads of eight (or four) bytes each, which
// overlap when shorter, instead of a call.
inline bool same_name_text(const char* a, const char* b, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&a1, a + n - 8, 8);
    std::memcpy(&b1, b + n - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (n >= 4 && n < 8) {
    std::uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 4);
    std::memcpy(&b0, b, 4);
    std::memcpy(&a1, a + n - 4, 4);
    std::memcpy(&b1, b + n - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  return std::memcmp(a, b, n) == 0;
}

// Names, each with a value: open addressing on views of text stored
// elsewhere, no allocation per name, up to three quarters full. A slot keeps
// 32 bits of its name's hash, so a probe rarely compares other names.
// Entries stay in place until the table grows; reserve() first for a run of
// entries whose addresses are held. Iteration follows the slots, in no
// meaningful order.
template <class Value>
class name_view_table {
 public:
  struct entry {
    const char* text = nullptr;  // null: a free slot; may be pointed at another copy of the text
    std::uint32_t size = 0;
    std::uint32_t hash = 0;
    Value value{};
  };

  // Room for `count` names in all.
  void reserve(std::size_t count) {
    std::size_t slot_count = slots_.empty() ? 8 : slots_.size();
    while ((count + 1) * 4 > slot_count * 3) slot_count *= 2;
    if (slot_count == slots_.size()) return;
    rehash_slots(
        slots_, slot_count, [](const entry& e) { return e.text != nullptr; },
        [](const entry& e) { return e.hash; });
  }

  entry* find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    std::size_t i = 0;
    return probe(name, name_hash(name), i);
  }

  // The entry of `name`, entered with `value` when absent; true when it was.
  std::pair<entry*, bool> find_or_enter(std::string_view name, const Value& value) {
    reserve(used_ + 1);
    const std::uint32_t hash = name_hash(name);
    std::size_t i = 0;
    if (entry* found = probe(name, hash, i)) return {found, false};
    entry& e = slots_[i];
    e.text = name.data() ? name.data() : "";
    e.size = static_cast<std::uint32_t>(name.size());
    e.hash = hash;
    e.value = value;
    ++used_;
    return {&e, true};
  }

  // Entries held.
  std::size_t size() const { return used_; }

  // Empties the table and gives its room back.
  void release() {
    std::vector<entry>().swap(slots_);
    used_ = 0;
  }

  template <class Visit>
  void for_each(Visit visit) {
    for (entry& e : slots_)
      if (e.text) visit(e);
  }

 private:
  std::vector<entry> slots_;
  std::size_t used_ = 0;

  // The entry of `name`, or null with `free_slot` the slot it would take.
  entry* probe(std::string_view name, std::uint32_t hash, std::size_t& free_slot) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].text; i = (i + 1) & mask) {
      const entry& e = slots_[i];
      if (e.hash == hash && e.size == name.size() &&
          same_name_text(e.text, name.data(), name.size()))
        return const_cast<entry*>(&e);
    }
    free_slot = i;
    return nullptr;
  }
};

#endif
