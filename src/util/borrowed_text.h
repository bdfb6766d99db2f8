// A text that is usually a copy of a string kept elsewhere for longer, such
// as an equation's name, which is its variable's name in the manager: one
// pointer, either to that string (borrowed) or to a string of its own on the
// heap. Reads as a std::string.
//
// A circuit has one equation per signal, so the name's own copy (a 32-byte
// string, and a heap block for a long name) is a sizeable part of the
// model; borrowing costs nothing, since the manager keeps every name where
// it is for as long as it lives.
#ifndef FSMFUSE_UTIL_BORROWED_TEXT_H
#define FSMFUSE_UTIL_BORROWED_TEXT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

class borrowed_text {
 public:
  borrowed_text() = default;
  borrowed_text(std::string text) { own(std::move(text)); }
  borrowed_text(const char* text) { own(std::string(text)); }
  // Refers to `text`, which must outlive every read of this object.
  static borrowed_text borrow(const std::string& text) {
    borrowed_text t;
    t.bits_ = reinterpret_cast<std::uintptr_t>(&text);
    return t;
  }
  // A copy borrows what the original borrows and owns a copy of what it owns.
  borrowed_text(const borrowed_text& other) { copy_from(other); }
  borrowed_text(borrowed_text&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
  borrowed_text& operator=(const borrowed_text& other) {
    if (this != &other) {
      release();
      copy_from(other);
    }
    return *this;
  }
  borrowed_text& operator=(borrowed_text&& other) noexcept {
    if (this != &other) {
      release();
      bits_ = other.bits_;
      other.bits_ = 0;
    }
    return *this;
  }
  borrowed_text& operator=(std::string text) {
    release();
    own(std::move(text));
    return *this;
  }
  borrowed_text& operator=(const char* text) { return *this = std::string(text); }
  ~borrowed_text() { release(); }

  const std::string& str() const {
    static const std::string none;
    return bits_ ? *target() : none;
  }
  operator const std::string&() const { return str(); }
  bool empty() const { return str().empty(); }
  // Whether the text is another object's string rather than a copy.
  bool is_borrowed() const { return bits_ != 0 && (bits_ & owned_bit) == 0; }

  friend std::ostream& operator<<(std::ostream& os, const borrowed_text& t) {
    return os << t.str();
  }
  friend bool operator==(const borrowed_text& a, const borrowed_text& b) {
    return a.str() == b.str();
  }
  friend bool operator!=(const borrowed_text& a, const borrowed_text& b) { return !(a == b); }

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
  void copy_from(const borrowed_text& other) {
    if (other.bits_ & owned_bit) own(*other.target());
    else bits_ = other.bits_;
  }
  void release() {
    if (bits_ & owned_bit) delete target();
    bits_ = 0;
  }
};

#endif
