// Text forms of a function: its sum-of-products cover with the caller's
// operators, and its diagram as BLIF `.names` blocks, one two-to-one
// multiplexer per node, named after the nodes' creation numbers.
#include "bddpp.h"
#include "bdd_paths.h"
#include "text_sink.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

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
// not per line: blocks are gathered in a sink (text_sink.h) and handed to
// the stream in large pieces, and the bytes are the same. A flush only shows
// in the order in which text reaches a device shared with other streams (a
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
  {
    text_sink out(os, 4096);
    Put_node_blocks_BLIF(out, name_prefix, name_suffix, node_prefix, n);
  }
  if (dynamic_cast<std::filebuf*>(os.rdbuf()) == nullptr) os.flush();
}

void bddpp_manager::Put_node_blocks_BLIF(text_sink& out, const std::string& name_prefix,
                                         const std::string& name_suffix,
                                         const std::string& node_prefix, bdd_node* n) {
  if (n == nullptr || n->mark) return;

  // The longest a node's signal name can be, and the fixed text of a block.
  const std::size_t signal_room = node_prefix.size() + 1 + text_sink::max_digits;
  const std::size_t affix_room = name_prefix.size() + name_suffix.size();
  const std::string stem = node_prefix + '_';
  const text_sink::short_text signal_stem(stem);
  const bool affixes = affix_room > 0;
  auto put_signal = [&](const bdd_node* node) {
    out.put_unchecked(signal_stem);
    out.put_number_unchecked(node->node_id);
  };
  auto put_input = [&](const std::string& name) {
    if (affixes) out.put_unchecked(name_prefix);
    out.put_unchecked(name);
    if (affixes) out.put_unchecked(name_suffix);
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
      out.reserve(7 + signal_room + 4);
      out.put_unchecked(".names ");
      put_signal(node);
      out.put_unchecked("\n1\n\n");
    } else if (is_variable_node(node)) {
      const std::string& name = Name_of_id(node->var_id);
      out.reserve(7 + affix_room + name.size() + 1 + signal_room + 6);
      out.put_unchecked(".names ");
      put_input(name);
      out.put_unchecked(' ');
      put_signal(node);
      out.put_unchecked("\n1 1\n\n");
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
      const std::string& name = Name_of_id(node->var_id);
      out.reserve(7 + affix_room + name.size() + 3 * (1 + signal_room) + 14);
      out.put_unchecked(".names ");
      put_input(name);
      out.put_unchecked(' ');
      put_signal(node->then_node);
      out.put_unchecked(' ');
      put_signal(node->else_node);
      out.put_unchecked(' ');
      put_signal(node);
      if (node->else_link == 1) out.put_unchecked("\n11- 1\n0-1 1\n\n");
      else out.put_unchecked("\n11- 1\n0-0 1\n\n");
    }
  }
}
