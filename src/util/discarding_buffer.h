// An output stream buffer that takes every character and keeps none: the
// log of a run that writes none, or text that is made only to be timed.
#ifndef FSMFUSE_UTIL_DISCARDING_BUFFER_H
#define FSMFUSE_UTIL_DISCARDING_BUFFER_H

#include <streambuf>

class discarding_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

#endif
