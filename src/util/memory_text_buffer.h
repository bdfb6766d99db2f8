// An input stream buffer over text in memory, read where it lies, without a
// copy: the reader's text for the scanner, the fuzz targets' and the
// benchmarks' inputs.
#ifndef FSMFUSE_UTIL_MEMORY_TEXT_BUFFER_H
#define FSMFUSE_UTIL_MEMORY_TEXT_BUFFER_H

#include <streambuf>
#include <string_view>

class memory_text_buffer : public std::streambuf {
 public:
  memory_text_buffer() = default;
  explicit memory_text_buffer(std::string_view text) { point_at(text); }

  // Reads `text` from its start from here on; the text must outlive the
  // reading.
  void point_at(std::string_view text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

#endif
