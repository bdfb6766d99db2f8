// A file written through its descriptor, that keeps why writing it failed.
//
// The standard file streams only say that a write failed; errno has long
// been overwritten by the time the caller looks, so a full disk was once
// reported as "No such file or directory". Here the error of the first
// failed write, seek or close is kept, and every later write fails at once.
#ifndef FSMFUSE_UTIL_OUTPUT_FILE_H
#define FSMFUSE_UTIL_OUTPUT_FILE_H

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

class output_file {
 public:
  // Where the text must reach the file at each flush (a log read while the
  // run goes on, or after it is stopped), `flushes` is true. A file that is
  // only used once complete (renamed into place by close) gains nothing from
  // them: with false, only a full buffer and close() write, however often
  // its writers flush (once per line, for some).
  explicit output_file(bool flushes = true);
  // Closes the file; an error then is dropped (call close() to see it).
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Creates or empties `path` (permissions as the umask allows). False when
  // it cannot be opened; error() then holds the reason.
  [[nodiscard]] bool open(const std::string& path);
  // Writes to `fd` from its current offset, and closes it when done. With
  // `synced_at_close` (the file is empty, and close(true) will sync it),
  // its pages are sent to the device while it is written.
  void attach(int fd, bool synced_at_close = false);
  bool is_open() const;

  // Buffered; a write that fails sets the stream's badbit.
  std::ostream& stream() { return stream_; }

  // Flushes and closes; with `sync`, waits first until the text is on the
  // storage device (fsync), so that it survives a crash of the machine.
  // False when any write, seek, the sync or the close itself failed, now or
  // before.
  [[nodiscard]] bool close(bool sync = false);
  // The descriptor written to; -1 when closed.
  int fd() const;
  // The errno of the first failure; 0 when nothing failed.
  int error() const;
  // Records a failure met while producing the text (`error`: its errno, or
  // 0 for EIO): close() then fails with that reason.
  void fail(int error);

 private:
  class buffer;
  std::unique_ptr<buffer> buffer_;
  std::ostream stream_;
};

#endif
