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
}  // namespace

std::ostream& diagnostics() { return held_stream ? *held_stream : std::cerr; }

held_diagnostics::held_diagnostics() : previous_(held_stream) { held_stream = &held_; }

held_diagnostics::~held_diagnostics() { held_stream = previous_; }

dropped_diagnostics::dropped_diagnostics() : previous_(held_stream) { held_stream = &nowhere_; }

dropped_diagnostics::~dropped_diagnostics() { held_stream = previous_; }

// Only a dropped_diagnostics' stream has no buffer.
bool diagnostics_dropped() { return held_stream != nullptr && held_stream->rdbuf() == nullptr; }
