#include "Stringpp.h"

#include <cstring>

char* Stoa(const std::string& s) {
  char* copy = new char[s.size() + 1];
  std::memcpy(copy, s.data(), s.size());
  copy[s.size()] = '\0';
  return copy;
}
