// Ending the run on a fatal error.
//
// The engines stop the process where they detect a fatal error (a malformed
// input they cannot go on with, an internal inconsistency), after writing
// their message. They all go through fatal_exit so that a program embedding
// them (the fuzz targets) can turn the stop into an exception it catches and
// carry on with the next input.
#ifndef FSMFUSE_UTIL_FATAL_H
#define FSMFUSE_UTIL_FATAL_H

// Flushes the standard streams and ends the process with `status`, unless a
// handler is installed: the handler is then called and must not return
// (it throws).
[[noreturn]] void fatal_exit(int status);

// The exception the fuzz targets' handler throws.
struct fatal_exit_exception {
  int status;
};

// Installs `handler` (null restores std::exit). Returns the previous one.
using fatal_exit_handler = void (*)(int status);
fatal_exit_handler set_fatal_exit_handler(fatal_exit_handler handler);

#endif
