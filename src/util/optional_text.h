// A text that most objects leave empty, or hold as a copy of a string kept
// elsewhere for longer: one pointer, null while the text is empty, else
// either to that other string (borrowed) or to a string of its own on the
// heap. Reads as a std::string.
//
// A circuit has one equation per signal: an equation's name is almost
// always its variable's name, which the manager keeps where it is for as
// long as it lives, so borrowing it spares a 32-byte string (and a heap
// block for a long name) per equation.
#ifndef FSMFUSE_UTIL_OPTIONAL_TEXT_H
#define FSMFUSE_UTIL_OPTIONAL_TEXT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

class optional_text {
 public:
  optional_text() = default;
  optional_text(std::string text) { own(std::move(text)); }
  optional_text(const char* text) { own(std::string(text)); }
  // Refers to `text`, which must outlive every read of this object.
  static optional_text borrow(const std::string& text) {
    optional_text t;
    t.bits_ = reinterpret_cast<std::uintptr_t>(&text);
    return t;
  }
  // A copy borrows what the original borrows and owns a copy of what it owns.
  optional_text(const optional_text& other) { copy_from(other); }
  optional_text(optional_text&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
  optional_text& operator=(const optional_text& other) {
    if (this != &other) {
      release();
      copy_from(other);
    }
    return *this;
  }
  optional_text& operator=(optional_text&& other) noexcept {
    if (this != &other) {
      release();
      bits_ = other.bits_;
      other.bits_ = 0;
    }
    return *this;
  }
  optional_text& operator=(std::string text) {
    release();
    own(std::move(text));
    return *this;
  }
  optional_text& operator=(const char* text) { return *this = std::string(text); }
  ~optional_text() { release(); }

  const std::string& str() const {
    static const std::string none;
    return bits_ ? *target() : none;
  }
  operator const std::string&() const { return str(); }
  bool empty() const { return str().empty(); }
  // Whether the text is another object's string rather than a copy.
  bool is_borrowed() const { return bits_ != 0 && (bits_ & owned_bit) == 0; }

  friend std::ostream& operator<<(std::ostream& os, const optional_text& t) {
    return os << t.str();
  }
  friend bool operator==(const optional_text& a, const optional_text& b) {
    return a.str() == b.str();
  }
  friend bool operator!=(const optional_text& a, const optional_text& b) { return !(a == b); }

 private:
  // A string's address is aligned, so its lowest bit tells owned from borrowed.
  static constexpr std::uintptr_t owned_bit = 1;
  std::uintptr_t bits_ = 0;  // 0: empty

  const std::string* target() const {
    return reinterpret_cast<const std::string*>(bits_ & ~owned_bit);
  }
  void own(std::string text) {
    if (text.empty()) return;
    bits_ = reinterpret_cast<std::uintptr_t>(new std::string(std::move(text))) | owned_bit;
  }
  void copy_from(const optional_text& other) {
    if (other.bits_ & owned_bit) own(*other.target());
    else bits_ = other.bits_;
  }
  void release() {
    if (bits_ & owned_bit) delete target();
    bits_ = 0;
  }
};

#endif
