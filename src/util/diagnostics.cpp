#include "diagnostics.h"

#include <iostream>

namespace {
// Where this thread's messages go instead of standard error, if anywhere:
// held (the read-ahead thread holds its messages for the whole of its read)
// or dropped. Per thread on purpose, as fatal.cpp's flag is: every engine
// writes its messages through diagnostics() without knowing which reader
// it works for, and a context carried instead would have to be threaded
// through every call of every engine.
thread_local std::ostream* held_stream = nullptr;
// The stream of the innermost dropped_diagnostics alive on the thread.
thread_local std::ostream* dropping_stream = nullptr;
}  // namespace

std::ostream& diagnostics() { return held_stream ? *held_stream : std::cerr; }

held_diagnostics::held_diagnostics() : previous_(held_stream) { held_stream = &held_; }

held_diagnostics::~held_diagnostics() { held_stream = previous_; }

dropped_diagnostics::dropped_diagnostics()
    : previous_(held_stream), previous_dropping_(dropping_stream) {
  held_stream = &nowhere_;
  dropping_stream = &nowhere_;
}

dropped_diagnostics::~dropped_diagnostics() {
  held_stream = previous_;
  dropping_stream = previous_dropping_;
}

bool diagnostics_dropped() { return held_stream != nullptr && held_stream == dropping_stream; }
