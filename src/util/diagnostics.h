// Where the engines write their messages.
//
// Messages go to the standard error, in the order they are written, except
// on a thread that holds them back: a reader working ahead of its turn keeps
// its messages until the run decides whether they are ever shown, and then
// shows them where they would have appeared had it waited for its turn.
#ifndef FSMFUSE_UTIL_DIAGNOSTICS_H
#define FSMFUSE_UTIL_DIAGNOSTICS_H

#include <ostream>
#include <sstream>
#include <string>

// The stream for messages on the calling thread: std::cerr unless a
// held_diagnostics is alive on this thread.
std::ostream& diagnostics();

// While alive, the messages of the thread that made it are kept instead of
// written. Made and destroyed on one thread; scopes nest.
class held_diagnostics {
 public:
  held_diagnostics();
  ~held_diagnostics();
  held_diagnostics(const held_diagnostics&) = delete;
  held_diagnostics& operator=(const held_diagnostics&) = delete;

  // Everything written so far, in order.
  std::string text() const { return held_.str(); }

 private:
  std::ostringstream held_;
  std::ostream* previous_;
};

// While alive, the messages of the thread that made it are thrown away
// unread (a fuzzer runs millions of inputs and looks only at what they do).
// Scopes nest with held_diagnostics: the innermost decides.
class dropped_diagnostics {
 public:
  dropped_diagnostics();
  ~dropped_diagnostics();
  dropped_diagnostics(const dropped_diagnostics&) = delete;
  dropped_diagnostics& operator=(const dropped_diagnostics&) = delete;

 private:
  std::ostream nowhere_{nullptr};  // no buffer: every write is a no-op
  std::ostream* previous_;
};

// Whether messages written now on the calling thread are thrown away: a
// message that costs much to compose (a whole network printed) is then
// left out.
bool diagnostics_dropped();

#endif
