// Captures what the process writes to its standard error (or standard
// output) while the capture lives: the file descriptor is pointed at a
// temporary file and put back at the end, so that the C streams, the C++
// streams and plain writes to the descriptor are all caught, in order.
#ifndef FSMFUSE_TESTS_OUTPUT_CAPTURE_H
#define FSMFUSE_TESTS_OUTPUT_CAPTURE_H

#include <string>

class output_capture {
 public:
  enum class stream { output = 1, error = 2 };

  explicit output_capture(stream which = stream::error);
  // Puts the descriptor back as it was.
  ~output_capture();
  output_capture(const output_capture&) = delete;
  output_capture& operator=(const output_capture&) = delete;

  // What has been written so far. A child process forked while the capture
  // lives writes to the same file.
  std::string text() const;

 private:
  int fd_;     // the descriptor captured
  int saved_;  // a copy of what it was
  int file_;   // the temporary file, already unlinked
};

// The usual case.
class stderr_capture : public output_capture {
 public:
  stderr_capture() : output_capture(stream::error) {}
};

#endif
