// String and list helpers shared by several subsystems.
#ifndef FSMFUSE_UTIL_STRINGPP_H
#define FSMFUSE_UTIL_STRINGPP_H

#include <cstddef>
#include <iterator>
#include <string>

// A new NUL-terminated copy of `s` in an array of s.size() + 1 characters;
// the caller releases it with delete[].
char* Stoa(const std::string& s);

// 1-based position of the first element of `list` equal to `value`, 0 when
// absent. Works on any container with forward iterators.
template <class List, class Value>
long item_where(const List& list, const Value& value) {
  long pos = 1;
  for (const auto& item : list) {
    if (item == value) return pos;
    ++pos;
  }
  return 0;
}

#endif
