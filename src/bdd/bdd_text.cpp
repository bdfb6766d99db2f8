// Text forms of a function: its sum-of-products cover with the caller's
// operators, and its diagram as BLIF `.names` blocks, one two-to-one
// multiplexer per node, named after the nodes' creation numbers.
#include "bddpp.h"
#include "bdd_paths.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A growing character buffer whose appends are inline: the BLIF printer
// makes several per diagram node. It works on storage it is lent, and gives
// it back, grown as it may be, when it goes.
class text_buffer {
 public:
  text_buffer(std::unique_ptr<char[]>& storage, std::size_t& capacity)
      : data_(std::move(storage)), capacity_(capacity), lender_(storage),
        lender_capacity_(capacity) {}
  ~text_buffer() {
    lender_ = std::move(data_);
    lender_capacity_ = capacity_;
  }
  text_buffer(const text_buffer&) = delete;
  text_buffer& operator=(const text_buffer&) = delete;

  void clear() { used_ = 0; }
  std::size_t size() const { return used_; }
  const char* data() const { return data_.get(); }
  void put(const char* text, std::size_t length) {
    if (length > capacity_ - used_) grow(length);
    std::memcpy(data_.get() + used_, text, length);
    used_ += length;
  }
  template <std::size_t N>
  void put(const char (&text)[N]) {
    put(text, N - 1);
  }
  void put(const std::string& text) { put(text.data(), text.size()); }
  void put(char c) {
    if (used_ == capacity_) grow(1);
    data_[used_++] = c;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  std::unique_ptr<char[]>& lender_;
  std::size_t& lender_capacity_;
  void grow(std::size_t length) {
    std::size_t capacity = capacity_ ? capacity_ : 4096;
    while (capacity - used_ < length) capacity *= 2;
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (used_) std::memcpy(bigger.get(), data_.get(), used_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }
};

// The literals of the cube (link, node) as (index, value) pairs in increasing
// index order: value 1 for a positive literal, 0 for a negated one.
void cube_literals(const bddpp_manager& m, int link, const bdd_node* n,
                   std::vector<std::pair<int, int>>& literals) {
  literals.clear();
  walk_cube_path(m.index_of_id, link, n,
                 [&](int index, int value) { literals.emplace_back(index, value); });
}

}  // namespace

std::string bddpp_manager::Print_product_to_String_pref_suff(const char* and_sep,
                                                             const char* not_prefix,
                                                             const char* not_suffix, const bdd& p,
                                                             const char* name_prefix,
                                                             const char* name_suffix) {
  if (Bdd_is_zero_tautologic(p)) return "0";
  if (Bdd_is_one_tautologic(p)) return "1";
  std::string text;
  if (p.node() == nullptr) {
    // Only for the warning the literal conversion gives: no literal to print.
    std::vector<int> all_absent(nb_vars > 0 ? nb_vars : 1, 2);
    Bdd_to_literals(p, all_absent.data());
    return text;
  }
  std::vector<std::pair<int, int>> literals;
  cube_literals(*this, p.link_type(), p.node(), literals);
  bool first = true;
  for (const auto& [index, value] : literals) {
    if (!first) text += and_sep;
    first = false;
    if (value == 0) text += not_prefix;
    text += name_prefix;
    text += Name_of_id(id_of_index[index]);
    text += name_suffix;
    if (value == 0) text += not_suffix;
  }
  return text;
}

std::string bddpp_manager::Print_sop_to_String_pref_suff(const char* or_sep, const char* and_sep,
                                                         const char* not_prefix,
                                                         const char* not_suffix, const bdd& f,
                                                         const char* name_prefix,
                                                         const char* name_suffix, int level) {
  std::list<bdd> cover;
  Bdd_sop(f, cover, level);
  if (cover.empty()) return "0";
  std::string text;
  bool first = true;
  for (const bdd& p : cover) {
    if (!first) text += or_sep;
    first = false;
    text += Print_product_to_String_pref_suff(and_sep, not_prefix, not_suffix, p, name_prefix,
                                              name_suffix);
  }
  return text;
}

void bddpp_manager::Print_sop(const char* or_sep, const char* and_sep, const char* not_prefix,
                              const char* not_suffix, std::ostream& os, const bdd& f, int level) {
  os << Print_sop_to_String_pref_suff(or_sep, and_sep, not_prefix, not_suffix, f, "", "", level);
}

// ---------------------------------------------------------------------------
// The diagram is walked with an explicit stack, so its depth (one level per
// variable) never reaches the call stack.
//
// Line ends. Every line ends with a newline and the stream is flushed, but
// not per line: blocks are gathered in a local buffer and handed to the
// stream in large pieces, and the bytes are the same. A flush only shows in
// the order in which text reaches a device shared with other streams (a
// console next to the diagnostics), so a stream that is not a file is
// flushed once when the call returns. A file stream is left to its own
// buffering: the writers of this system write each file through one stream
// only, and the output file is only renamed into place once it is complete,
// so no reader ever sees a partial buffer; flushing a file once per printed
// function would cost a system call per equation of the network.
void bddpp_manager::Print_node_for_eval_BLIF(const std::string& name_prefix,
                                             const std::string& name_suffix,
                                             const std::string& node_prefix, std::ostream& os,
                                             bdd_node* n) {
  if (n == nullptr || n->mark) return;

  constexpr std::size_t chunk = std::size_t(1) << 16;
  text_buffer out(blif_text_, blif_text_capacity_);

  auto append_signal = [&](const bdd_node* node) {
    out.put(node_prefix);
    out.put('_');
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, node->node_id).ptr;
    out.put(digits, static_cast<std::size_t>(end - digits));
  };
  auto append_input = [&](const bdd_node* node) {
    out.put(name_prefix);
    out.put(Name_of_id(node->var_id));
    out.put(name_suffix);
  };
  auto spill = [&]() {
    if (out.size() >= chunk) {
      os.write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
  };

  using frame = blif_frame;
  std::vector<frame> stack;
  struct lent_stack {
    std::vector<frame>& stack;
    std::vector<frame>& lender;
    lent_stack(std::vector<frame>& borrower, std::vector<frame>& storage)
        : stack(borrower), lender(storage) {
      stack.swap(lender);
      stack.clear();
    }
    ~lent_stack() { stack.swap(lender); }
  } lent(stack, blif_stack_);

  // Marks the node and writes it at once when it has no children to visit;
  // an inner node is pushed to be written after its children.
  auto enter = [&](bdd_node* node) {
    if (node == nullptr || node->mark) return;
    node->mark = 1;
    if (node->var_id < 0) {
      out.put(".names ");
      append_signal(node);
      out.put("\n1\n\n");
      spill();
    } else if (is_variable_node(node)) {
      out.put(".names ");
      append_input(node);
      out.put(' ');
      append_signal(node);
      out.put("\n1 1\n\n");
      spill();
    } else {
      stack.push_back({node, 0});
    }
  };

  enter(n);
  while (!stack.empty()) {
    frame& top = stack.back();
    bdd_node* node = top.node;
    if (top.stage == 0) {
      top.stage = 1;
      enter(node->then_node);  // may grow the stack: `top` is not used after
    } else if (top.stage == 1) {
      top.stage = 2;
      enter(node->else_node);
    } else {
      stack.pop_back();
      out.put(".names ");
      append_input(node);
      out.put(' ');
      append_signal(node->then_node);
      out.put(' ');
      append_signal(node->else_node);
      out.put(' ');
      append_signal(node);
      if (node->else_link == 1) out.put("\n11- 1\n0-1 1\n\n");
      else out.put("\n11- 1\n0-0 1\n\n");
      spill();
    }
  }
  os.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (dynamic_cast<std::filebuf*>(os.rdbuf()) == nullptr) os.flush();
}
