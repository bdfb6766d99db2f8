#include "fatal.h"

#include <cstdlib>
#include <iostream>

namespace {
fatal_exit_handler current_handler = nullptr;
// Whether fatal errors on this thread are thrown. This one flag stays per
// thread on purpose: fatal_exit is reached from deep inside every engine
// (the BDD manager, the network, the automaton, the reader), none of which
// knows which reader it works for; giving each of them a context to carry
// would thread it through every call of every engine. The read-ahead thread
// sets it for the whole of its read, and nothing else does.
thread_local bool throws_here = false;
}  // namespace

void fatal_exit(int status) {
  std::cout.flush();
  std::cerr.flush();
  if (throws_here) throw fatal_exit_exception{status};
  if (current_handler) current_handler(status);
  std::exit(status);
}

fatal_exit_throws::fatal_exit_throws() : previous_(throws_here) { throws_here = true; }

fatal_exit_throws::~fatal_exit_throws() { throws_here = previous_; }

fatal_exit_handler set_fatal_exit_handler(fatal_exit_handler handler) {
  fatal_exit_handler previous = current_handler;
  current_handler = handler;
  return previous;
}
