// The machine's name arrays are filled from the working lists of names that
// build it; the lists are not needed afterwards.
#ifndef FSMFUSE_AUTOMATON_NAME_ARRAYS_H
#define FSMFUSE_AUTOMATON_NAME_ARRAYS_H

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The names moved into a new array (null for none); `names` is left empty
// and releases its storage.
inline std::string* take_names(std::vector<std::string>& names) {
  if (names.empty()) return nullptr;
  std::string* array = new std::string[names.size()];
  for (std::size_t i = 0; i < names.size(); ++i) array[i] = std::move(names[i]);
  std::vector<std::string>().swap(names);
  return array;
}

// Deletes name arrays a machine owns (null ones included).
inline void delete_name_arrays(std::initializer_list<std::string*> arrays) {
  for (std::string* array : arrays) delete[] array;
}

// Points each array at its block of `names`, the blocks following one
// another in the order given (null for an empty block), releasing what the
// arrays held: for a machine whose every name is a variable of its own, in
// block order, so that its arrays are its manager's names.
inline void point_names_into(
    std::string* names, std::initializer_list<std::pair<std::string**, std::size_t>> blocks) {
  for (const auto& [array, count] : blocks) {
    delete[] *array;
    *array = count > 0 ? names : nullptr;
    names += count;
  }
}

#endif
