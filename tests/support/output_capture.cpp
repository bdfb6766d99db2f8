#include "output_capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {
// Whatever the streams still buffer goes where it was meant to go before
// the descriptors change, and what was written under the capture reaches
// the file before it is read.
void flush_all() {
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}
}  // namespace

output_capture::output_capture(stream which) : fd_(static_cast<int>(which)) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/fsmfuse-capture-XXXXXX";
  file_ = mkstemp(&pattern[0]);
  if (file_ < 0) throw std::runtime_error("mkstemp failed");
  unlink(pattern.c_str());
  flush_all();
  saved_ = dup(fd_);
  if (saved_ < 0 || dup2(file_, fd_) < 0) {
    close(file_);
    if (saved_ >= 0) close(saved_);
    throw std::runtime_error("cannot redirect a standard stream");
  }
}

output_capture::~output_capture() {
  flush_all();
  dup2(saved_, fd_);
  close(saved_);
  close(file_);
}

std::string output_capture::text() const {
  flush_all();
  std::string text;
  char buffer[1 << 14];
  for (off_t at = 0;;) {
    const ssize_t n = pread(file_, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}
