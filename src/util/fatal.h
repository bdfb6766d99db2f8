// Ending the run on a fatal error.
//
// The engines stop the process where they detect a fatal error (a malformed
// input they cannot go on with, an internal inconsistency), after writing
// their message. They all go through fatal_exit so that a program embedding
// them (the fuzz targets) can turn the stop into an exception it catches and
// carry on with the next input.
#ifndef FSMFUSE_UTIL_FATAL_H
#define FSMFUSE_UTIL_FATAL_H

// Flushes the standard streams and ends the process with `status`, unless
// the calling thread turns fatal errors into exceptions (below) or a handler
// is installed: the handler is then called and must not return (it throws,
// or ends the process itself).
[[noreturn]] void fatal_exit(int status);

// The exception the fuzz targets' handler throws, and fatal_exit on a thread
// that turns fatal errors into exceptions.
struct fatal_exit_exception {
  int status;
};

// While alive, a fatal error on the thread that made it throws
// fatal_exit_exception instead of ending the process: a reader working
// ahead of its turn, whose fatal error only counts once its turn has come.
// Made and destroyed on one thread.
class fatal_exit_throws {
 public:
  fatal_exit_throws();
  ~fatal_exit_throws();
  fatal_exit_throws(const fatal_exit_throws&) = delete;
  fatal_exit_throws& operator=(const fatal_exit_throws&) = delete;

 private:
  bool previous_;
};

// Installs `handler` (null restores std::exit). Returns the previous one.
using fatal_exit_handler = void (*)(int status);
fatal_exit_handler set_fatal_exit_handler(fatal_exit_handler handler);

#endif
