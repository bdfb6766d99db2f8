// Files that appear under their final names only once they are complete.
//
// The text is written to a temporary file in the same directory and renamed
// over the final name by commit(). A run that fails, or that the process
// leaves through exit() on a fatal error or is ended by any signal whose
// default action ends a process (SIGINT, SIGTERM, SIGPIPE, SIGXCPU, a
// crash's SIGSEGV, ...), removes the temporary file and leaves whatever
// stood under the final name untouched; a signal the process ignores stays
// ignored.
//
// A log is the trace of a run, kept whatever the run's end: a fatal error
// (exit()) puts what it holds in place instead of removing it. Only a signal,
// or a log that could not be written whole, leaves the earlier one. A log
// whose final name is not a regular file (a FIFO, a terminal, /dev/null, a
// symbolic link to one) is written into it directly.
#ifndef FSMFUSE_UTIL_ATOMIC_FILE_H
#define FSMFUSE_UTIL_ATOMIC_FILE_H

#include <ostream>
#include <string>

#include "output_file.h"

class atomic_output_file {
 public:
  enum class kind { output, log };
  explicit atomic_output_file(const std::string& final_path, kind k = kind::output);
  ~atomic_output_file();
  atomic_output_file(const atomic_output_file&) = delete;
  atomic_output_file& operator=(const atomic_output_file&) = delete;

  // False when the file could not be created (e.g. the directory is not
  // writable, no descriptor is left); error() then says why.
  bool is_open() const { return file_.is_open(); }
  // The text. A flush of an output writes nothing before commit(): the
  // file is only used once complete. A log's flushes reach the file.
  std::ostream& stream() { return file_.stream(); }
  // The file itself: its descriptor, and a failure met while producing the
  // text (output_file::fail).
  output_file& file() { return file_; }
  // Whether the text goes straight into the final name (a log on a
  // non-regular file): nothing is renamed then.
  bool in_place() const { return in_place_; }

  // Flushes, syncs and closes the file, leaving it to be renamed. False on
  // any write, sync or close failure; error() gives the system's reason for
  // the failure that happened first.
  [[nodiscard]] bool finish();
  // finish(), then renames into place. False on any failure (the temporary
  // file is then removed).
  [[nodiscard]] bool commit();
  // Closes and removes the temporary file without touching the final name.
  void discard();

  const std::string& error() const { return error_; }
  const std::string& final_path() const { return final_path_; }

  // Puts a finished log, then a finished output, in place (either may be
  // null), with every signal blocked from before the first rename and under
  // a lock on the directory, so that two runs writing the same names at
  // once leave the log and the output of one of them. When `stay_blocked`,
  // the signals stay blocked: the run has succeeded once the files are in
  // place, and nothing may end it by a signal after that. False when a
  // rename failed (that file's error() says why, and its temporary file is
  // removed; the output is not put in place when the log could not be),
  // the signals then unblocked.
  [[nodiscard]] static bool commit_together(atomic_output_file* log, atomic_output_file* output,
                              bool stay_blocked);

 private:
  bool rename_into_place();

  std::string final_path_;
  std::string temp_path_;
  output_file file_;
  std::string error_;
  kind kind_;
  bool in_place_ = false;
  bool pending_ = false;   // a temporary file exists
  bool finished_ = false;  // closed, whole, waiting to be renamed
  int slot_ = -1;          // where the signal handlers find its name
};

// A name for a temporary file beside `final_path`, for mkstemp: the final
// name, `tag` and six X's when that fits in a file name of the directory,
// else shortened so that the temporary name is no longer than the final
// one: a temporary name then fits wherever the final name does.
std::string temporary_name_pattern(const std::string& final_path, const std::string& tag);

// Installs the handlers that remove temporary files on a signal (once;
// signals the process ignores stay ignored). Done by the first file made;
// a program may call it earlier.
void remove_temporary_files_on_signals();

// Makes a stack for the signal handlers on the calling thread, so that a
// stack overflow still removes the temporary files; undone when the thread
// ends. The thread that made the first file gets one already.
void signal_stack_for_this_thread();

#endif
