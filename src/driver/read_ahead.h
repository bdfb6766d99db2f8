// Reading the second input beside the first, on a thread of its own.
#ifndef FSMFUSE_DRIVER_READ_AHEAD_H
#define FSMFUSE_DRIVER_READ_AHEAD_H

#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "big_stack.h"
#include "blif_reader.h"
#include "discarding_buffer.h"
#include "fatal.h"
#include "run_request.h"

class held_log_buffer;

// The second input, read beside the first on a thread of its own: reading is
// about half of a run, and the two reads share nothing. What that read shows
// (its messages, its log lines, a fatal error) is held back until the first
// read is over, and counts only if the first one succeeds: it then comes out
// as it would have had the second read started there. Files, messages and
// exit statuses are those of reading in turn.
//
// Its log lines wait in memory up to a bound, then in a temporary file next
// to the log (held_log_buffer): they are about half the log (100 MB for
// hyp.blif merged with itself), and the read machines are at their largest
// then. The log must be a regular file: the held lines are appended where
// the first file's end, which a FIFO cannot tell.
class read_ahead {
 public:
  // Starts the read when the process may use a second processor and the
  // temporary file and the thread can be made; otherwise nothing happens.
  // The reader it makes is kept in `reader`, so that it stays reachable
  // until the process ends.
  read_ahead(run_request& request, blif_reader*& reader);
  // A read still running is waited for, and what it held back dropped; log
  // lines being appended are waited for.
  ~read_ahead();
  read_ahead(const read_ahead&) = delete;
  read_ahead& operator=(const read_ahead&) = delete;

  // Waits for the read, then writes what it held back where it belongs and
  // ends the run on its fatal error. False when nothing was read ahead, or
  // when what was read cannot serve: the caller then reads the second input
  // itself. The held log lines may still
  // be on their way when it returns; they are all in the log once this
  // object is gone.
  bool finish();

  blif_read_result result;  // what the read gave

 private:
  int read();
  void copy_held_log();
  // Runs `work` on the second thread; until it is joined, a fatal error on
  // the caller's side waits for it (stop_then_exit). False, and nothing
  // runs, when no thread could be made.
  bool start_beside(std::function<int()> work);
  // Waits for that work; rethrows what it threw.
  void join_beside();
  void stop();
  // For reading the second file again: false if its stream cannot go back.
  bool restart_second_input();
  void drop_read();
  // A fatal error on the caller's side ends the run: the read ahead, or the
  // appending of its log lines, must be over before the process ends.
  static void stop_then_exit(int status);

  run_request& request_;
  blif_reader*& reader_;
  int log_fd_ = -1;  // the log, for the kernel to copy into; -1 if not opened
  std::unique_ptr<held_log_buffer> log_buffer_;
  std::unique_ptr<std::ostream> log_;
  // Takes the lines of a read for a run without a log, and keeps none.
  discarding_buffer no_log_;
  big_stack_thread thread_;
  fatal_exit_handler previous_handler_ = nullptr;
  std::string messages_;
  bool fatal_ = false;
  int fatal_status_ = 0;
  bool out_of_memory_ = false;  // the read ran out of memory
  static read_ahead* running_;
};

#endif
