// Growing the open-addressing tables of this code base (linear probing over
// a power-of-two array of slots, a value-initialised slot being empty).
#ifndef FSMFUSE_UTIL_OPEN_ADDRESSING_H
#define FSMFUSE_UTIL_OPEN_ADDRESSING_H

#include <cstddef>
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

#endif
