// The one way a parse writes to its log.
#ifndef FSMFUSE_BLIF_BLIF_LOG_SINK_H
#define FSMFUSE_BLIF_BLIF_LOG_SINK_H

#include <cstddef>
#include <cstring>
#include <ostream>

// What a parse writes to its log, in the order it is written: the grammar's
// trace lines and the characters the scanner echoes (also those echoed
// while a line was read ahead, given when the grammar reaches their token)
// all go through it, so their order needs no care elsewhere. It is gathered
// so that the log receives large writes, and goes out at the end of the
// parse and when the process ends in the middle of one.
//
// The buffer is page-aligned: from wherever the heap put it, writing the
// log to a file took a fifth more time in the reader bench.
struct blif_log_sink {
  alignas(4096) char data[1 << 16];
  std::size_t used = 0;
  std::ostream* out = nullptr;  // the log of the parse under way

  void flush() {
    if (used && out) out->write(data, static_cast<std::streamsize>(used));
    used = 0;
  }
  void put(const char* text, std::size_t length) {
    if (length > sizeof data - used) {
      flush();
      if (length > sizeof data) {
        out->write(text, static_cast<std::streamsize>(length));
        return;
      }
    }
    std::memcpy(data + used, text, length);
    used += length;
  }
};

#endif
