// Text gathered in one large buffer and handed to a stream in large pieces.
//
// The BLIF writers make several small pieces per diagram node (a keyword,
// names, node numbers, rows) and a few per equation; going through a stream
// for each costs a sentry, a virtual call and a copy each time, most of the
// writing time on large machines. A sink formats them by hand into its own
// buffer and writes the buffer to the stream whenever it is full (and when
// it is flushed or goes), so the stream sees a few large writes and the
// bytes are the same.
//
// Whoever writes to the stream directly while a sink on it holds text must
// flush the sink first: the text would otherwise come out of order.
#ifndef FSMFUSE_BDD_TEXT_SINK_H
#define FSMFUSE_BDD_TEXT_SINK_H

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

class text_sink {
 public:
  // Pieces go out once `chunk` bytes are gathered.
  explicit text_sink(std::ostream& os, std::size_t chunk = std::size_t(1) << 18)
      : os_(os), data_(new char[chunk < 64 ? 64 : chunk]), next_(data_.get()),
        end_(data_.get() + (chunk < 64 ? 64 : chunk)) {}
  ~text_sink() { flush(); }
  text_sink(const text_sink&) = delete;
  text_sink& operator=(const text_sink&) = delete;

  // Gives what is gathered to the stream (without flushing the stream).
  void flush() {
    const std::size_t used = static_cast<std::size_t>(next_ - data_.get());
    if (used) os_.write(data_.get(), static_cast<std::streamsize>(used));
    next_ = data_.get();
  }
  std::ostream& stream() { return os_; }

  // Room for `length` more bytes, handing the buffer to the stream first
  // when they would not fit. A writer that knows how long its next pieces
  // are at most asks once and then writes them through the _unchecked puts.
  void reserve(std::size_t length) {
    if (length + overrun > static_cast<std::size_t>(end_ - next_)) make_room(length + overrun);
  }

  void put(const char* text, std::size_t length) {
    reserve(length);
    put_unchecked(text, length);
  }
  template <std::size_t N>
  void put(const char (&text)[N]) {
    put(text, N - 1);
  }
  void put(const std::string& text) { put(text.data(), text.size()); }
  void put(char c) {
    reserve(1);
    *next_++ = c;
  }
  // A number in decimal, as std::to_chars writes it.
  void put_number(long long value) {
    reserve(max_digits);
    put_number_unchecked(value);
  }

  // The same after a reserve() that covers them.
  void put_unchecked(const char* text, std::size_t length) {
    std::memcpy(next_, text, length);
    next_ += length;
  }
  template <std::size_t N>
  void put_unchecked(const char (&text)[N]) {
    // Constant lengths: copied inline.
    std::memcpy(next_, text, N - 1);
    next_ += N - 1;
  }
  void put_unchecked(const std::string& text) { put_unchecked(text.data(), text.size()); }
  void put_unchecked(char c) { *next_++ = c; }
  void put_number_unchecked(long long value) {
    next_ = std::to_chars(next_, next_ + max_digits, value).ptr;
  }

  // The most characters put_number writes (a sign and 19 digits).
  static constexpr std::size_t max_digits = 20;

  // A short text (a node signals' stem) kept padded, so that it is copied
  // as one fixed block of `overrun` bytes, inline; the bytes past its end
  // are overwritten by what follows.
  class short_text {
   public:
    // Fits when the text is shorter than `overrun`; otherwise put_unchecked
    // falls back on an ordinary copy.
    explicit short_text(const std::string& text) : text_(text), size_(text.size()) {
      if (size_ < overrun) std::memcpy(padded_, text.data(), size_);
    }
    std::size_t size() const { return size_; }

   private:
    friend class text_sink;
    const std::string& text_;
    std::size_t size_;
    char padded_[32] = {};
  };
  void put_unchecked(const short_text& text) {
    if (text.size_ < overrun) std::memcpy(next_, text.padded_, overrun);
    else std::memcpy(next_, text.text_.data(), text.size_);
    next_ += text.size_;
  }

 private:
  // Room kept beyond every reserve, for the fixed-size copies of short texts.
  static constexpr std::size_t overrun = 32;
  std::ostream& os_;
  std::unique_ptr<char[]> data_;
  char* next_;  // where the next byte goes
  char* end_;   // the end of the buffer

  void make_room(std::size_t length) {
    flush();
    if (length > static_cast<std::size_t>(end_ - next_)) {
      // A piece longer than the whole buffer (a very long name).
      data_.reset(new char[length]);
      next_ = data_.get();
      end_ = data_.get() + length;
    }
  }
};

#endif
