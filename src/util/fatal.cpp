#include "fatal.h"

#include <cstdlib>
#include <iostream>

namespace {
fatal_exit_handler current_handler = nullptr;
}

void fatal_exit(int status) {
  std::cout.flush();
  std::cerr.flush();
  if (current_handler) current_handler(status);
  std::exit(status);
}

fatal_exit_handler set_fatal_exit_handler(fatal_exit_handler handler) {
  fatal_exit_handler previous = current_handler;
  current_handler = handler;
  return previous;
}
