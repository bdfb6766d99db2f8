// A text that almost every object leaves empty: one pointer while it is
// empty, the string on the heap otherwise. Reads as a std::string.
#ifndef FSMFUSE_UTIL_OPTIONAL_TEXT_H
#define FSMFUSE_UTIL_OPTIONAL_TEXT_H

#include <memory>
#include <ostream>
#include <string>
#include <utility>

class optional_text {
 public:
  optional_text() = default;
  optional_text(std::string text) { *this = std::move(text); }
  optional_text(const char* text) { *this = std::string(text); }
  optional_text(const optional_text& other) { *this = other.str(); }
  optional_text(optional_text&&) noexcept = default;
  optional_text& operator=(const optional_text& other) {
    if (this != &other) *this = other.str();
    return *this;
  }
  optional_text& operator=(optional_text&&) noexcept = default;
  optional_text& operator=(std::string text) {
    if (text.empty()) text_.reset();
    else text_ = std::make_unique<std::string>(std::move(text));
    return *this;
  }
  optional_text& operator=(const char* text) { return *this = std::string(text); }

  const std::string& str() const {
    static const std::string none;
    return text_ ? *text_ : none;
  }
  operator const std::string&() const { return str(); }
  bool empty() const { return !text_; }

  friend std::ostream& operator<<(std::ostream& os, const optional_text& t) {
    return os << t.str();
  }
  friend bool operator==(const optional_text& a, const optional_text& b) {
    return a.str() == b.str();
  }

 private:
  std::unique_ptr<std::string> text_;
};

#endif
