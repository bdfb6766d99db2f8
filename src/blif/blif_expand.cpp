/*
 * Flattens a BLIF text that uses .subckt or .conn, turning instances and connections into .names
 * and .latch lines of one top model. The text is split into logical lines, the models are indexed,
 * a top model is chosen, and its hierarchy is walked with an explicit stack that writes the new
 * lines. The result is the file's own lines at their old numbers, replaced ones left empty, then
 * the generated lines, each paired with the file line it came from. The top model's names must be
 * reserved before new ones are made, and the caller's text must outlive the work, since words are
 * views into it.
 */
#include "blif_expand.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "blif_actions.h"
#include "blif_cells.h"
#include "blif_messages.h"
#include "parse_blif.h"

// 256 << 20 is 268435456 bytes. The limit is read when an expander is constructed, so a change
// affects later expansions only.
std::size_t flat_text_limit = std::size_t(256) << 20;

void blif_set_flat_text_limit(std::size_t bytes) { flat_text_limit = bytes; }

namespace {

// One line of the text as the reader takes it: comments gone, continued
// lines joined, its words where they lie in the text.
struct logical_line {
  int first = 0;  // its first and last line in the file
  int last = 0;
  // Half-open range: word_end is one past the last word. A logical line is stored only when it has
  // at least one word, so word 0 exists in each of them.
  std::size_t word_begin = 0, word_end = 0;  // into the words of the text
};

struct line_split {
  std::vector<std::string_view> words;
  std::vector<logical_line> lines;
  int line_count = 0;  // lines of the file
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Whether only blanks lie between `p` and the next line end (or the end).
bool ends_line(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
  return p == end || *p == '\n';
}

line_split split_lines(std::string_view text) {
  line_split s;
  const char* p = text.data();
  const char* const end = p + text.size();
  int line = 1;
  bool continued = false;
  logical_line current;
  bool open = false;  // `current` has words
  auto close = [&] {
    if (open) {
      current.word_end = s.words.size();
      s.lines.push_back(current);
    }
    open = false;
  };
  while (p < end) {
    const char c = *p;
    if (c == '\n') {
      ++line;
      ++p;
      // `continued` is cleared only by the next word, so an empty or comment line after a
      // backslash leaves the logical line open.
      if (!continued) close();
      continue;
    }
    if (is_blank(c)) {
      ++p;
      continue;
    }
    if (c == '#') {
      const void* at = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      // Stops at the line end, not past it, so that the newline branch still counts the line and
      // closes it.
      p = at ? static_cast<const char*>(at) : end;
      continue;
    }
    const char* start = p;
    while (p < end && !is_blank(*p) && *p != '\n' && *p != '#') ++p;
    std::size_t length = static_cast<std::size_t>(p - start);
    continued = false;
    // A backslash continues the line only as the last character of a word with nothing but blanks
    // after it; elsewhere it remains part of the word.
    if (start[length - 1] == '\\' && ends_line(p, end)) {
      continued = true;
      --length;
    }
    // A backslash standing alone leaves an empty word. It has set `continued` but must not be
    // stored, because other code reads the first character of a line's first word.
    if (length == 0) continue;
    if (!open) {
      current = logical_line{};
      current.first = line;
      current.word_begin = s.words.size();
      open = true;
    }
    current.last = line;
    s.words.emplace_back(start, length);
  }
  close();
  s.line_count = line;
  return s;
}

enum item_kind { names_item, latch_item, instance_item, conn_item, other_item };

struct model_item {
  model_item(item_kind k, std::size_t l) : kind(k), line(l) {}
  item_kind kind;
  std::size_t line;  // logical line
  std::size_t rows_end = 0;  // names: the rows are the logical lines line + 1 .. rows_end - 1
  std::string_view instance_name;  // instance: from a .cname line
};

struct model_def {
  std::string_view name;
  std::size_t header = 0;  // logical line of .model
  std::size_t end_line = 0;  // logical line of .end, when it has one
  bool has_end = false;
  std::size_t last = 0;  // its last logical line: its .end, or the one before the next model
  std::vector<std::string_view> inputs, outputs;
  std::vector<model_item> items;
  bool instantiated = false;
  int instances = 0;  // instances met in the flattening so far
  bool on_path = false;  // being expanded, for the check of recursion
};

class expander {
 public:
  expander(std::string_view text, const std::string& name, std::ostream& diagnostics)
      : text_(text), name_(name), out_(diagnostics) {
    // The allowance grows with the text: a file of 1 MiB gets 64 MiB on top of the fixed limit.
    // The factor is the one flat_size charges for a cell, so a long flat list of cells raises its
    // own limit along with its estimate.
    limit_ = flat_text_limit + 64 * text.size();
  }

  blif_expansion run();

 private:
  // Gives an empty view past the last word, so callers may ask for an optional word without
  // checking the count first.
  std::string_view word(std::size_t line, std::size_t k) const {
    const logical_line& l = split_.lines[line];
    return l.word_begin + k < l.word_end ? split_.words[l.word_begin + k] : std::string_view();
  }
  std::size_t word_count(std::size_t line) const {
    return split_.lines[line].word_end - split_.lines[line].word_begin;
  }
  int file_line(std::size_t line) const { return split_.lines[line].first; }

  void say(int line, blif_message id, std::initializer_list<std::string_view> args) {
    out_ << name_ << ':' << line << ": " << blif_message_text(id, args) << '\n';
  }
  // The constant false lets a caller report and leave in one statement, `return refuse(...)`.
  bool refuse(int line, blif_message id, std::initializer_list<std::string_view> args) {
    say(line, id, args);
    refused_ = true;
    return false;
  }

  bool parse_models();
  bool flatten(model_def& top);
  std::size_t flat_size(model_def& top);
  std::string fresh(std::string base);
  // `text` must be a single line without its newline: exactly one entry goes to generated_lines_
  // per call, and run() relies on the two staying in step. Past the limit both are left alone.
  void emit(std::string_view text, int line) {
    if (generated_.size() > limit_) return;  // the flattening stops at the next line
    generated_.append(text.data(), text.size());
    generated_.push_back('\n');
    generated_lines_.push_back(line);
  }

  std::string_view text_;
  const std::string& name_;
  std::ostream& out_;
  line_split split_;
  // Grows only in parse_models. The top pointer, the frames and flat_size's index arithmetic all
  // rely on the elements staying where they are afterwards.
  std::vector<model_def> models_;
  std::unordered_map<std::string_view, std::size_t> model_index_;
  std::unordered_set<std::string> taken_;  // every signal name given out
  std::string generated_;
  std::vector<int> generated_lines_;
  bool refused_ = false;
  std::size_t limit_ = 0;
  // The first flip-flop cell on a clock, for the check that all share it.
  // Whether a flip-flop or latch on the clock TYPE CTRL is on the clock of
  // those before it; refused, with both, when not.
  bool same_clock(const std::string& type, const std::string& control, const std::string& output,
                  const std::string& what, int line);
  // Set by the first clocked latch or flip-flop met. Later ones are compared by type and net; the
  // output, cell and line are kept only for the message.
  bool clock_seen_ = false;
  std::string clock_type_, clock_net_, clock_output_, clock_what_;
  int clock_line_ = 0;
  bool async_said_ = false;
  std::unordered_set<std::string_view> top_inputs_;
};

bool is_directive(std::string_view w, const char* d) { return w == d; }

// Sorts the logical lines into models and their items in one pass. `current` is the open model,
// null before the first .model and after each .end, and lines met while it is null belong to no
// model.
bool expander::parse_models() {
  model_def* current = nullptr;
  const std::size_t n = split_.lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view d = word(i, 0);
    if (is_directive(d, ".model")) {
      // A model without .end is closed by the next .model and ends on the logical line before it.
      if (current) current->last = i - 1;
      model_def m;
      m.name = word(i, 1);
      m.header = i;
      // The index is taken before the push_back below, so it is the position the new model will
      // get. Indices stay right when the vector moves its elements; pointers do not, which is why
      // `current` is set again after each push.
      const auto [it, fresh_name] = model_index_.emplace(m.name, models_.size());
      if (!fresh_name)
        return refuse(file_line(i), blif_message::model_defined_twice,
                      {m.name, std::to_string(file_line(models_[it->second].header))});
      models_.push_back(std::move(m));
      current = &models_.back();
      continue;
    }
    if (!current) continue;  // before the first model: the reader decides
    if (is_directive(d, ".end")) {
      current->end_line = i;
      current->last = i;
      current->has_end = true;
      current = nullptr;
      continue;
    }
    if (is_directive(d, ".inputs") || is_directive(d, ".outputs")) {
      auto& list = d == ".inputs" ? current->inputs : current->outputs;
      for (std::size_t k = 1; k < word_count(i); ++k) list.push_back(word(i, k));
      continue;
    }
    if (is_directive(d, ".names")) {
      model_item item{names_item, i};
      std::size_t j = i + 1;
      while (j < n && word(j, 0)[0] != '.') ++j;
      item.rows_end = j;
      current->items.push_back(item);
      i = j - 1;
      continue;
    }
    if (is_directive(d, ".latch")) {
      current->items.push_back({latch_item, i});
      continue;
    }
    if (is_directive(d, ".subckt")) {
      model_item item{instance_item, i};
      // Only a .cname directly after the .subckt names the instance. The index is not advanced, so
      // the next round meets the .cname line itself and skips it.
      if (i + 1 < n && word(i + 1, 0) == ".cname" && word_count(i + 1) > 1) {
        item.instance_name = word(i + 1, 1);
      }
      current->items.push_back(item);
      continue;
    }
    if (is_directive(d, ".conn")) {
      if (word_count(i) != 3) return refuse(file_line(i), blif_message::conn_malformed, {});
      current->items.push_back({conn_item, i});
      continue;
    }
    if (d == ".gate" || d == ".mlatch" || d == ".exdc" || d == ".start_kiss" || d == ".clock") {
      out_ << name_ << ':' << file_line(i) << ": " << blif_refusal_text(std::string(d)) << '\n';
      refused_ = true;
      return false;
    }
    // These lines are left out of the items, so instances get no copy of them. In the top model
    // the skipped directives remain in the text, apart from .cname, which run() blanks.
    if (d == ".cname" || blif_is_skipped_directive(d)) continue;
    current->items.push_back({other_item, i});
  }
  if (current) current->last = n - 1;
  // Which models other models instantiate.
  for (const model_def& m : models_)
    for (const model_item& item : m.items)
      if (item.kind == instance_item) {
        // A name not in the index may be a cell and is left for flatten() to judge. A model that
        // instantiates itself is marked too, so it cannot become the top.
        const auto it = model_index_.find(word(item.line, 1));
        if (it != model_index_.end()) models_[it->second].instantiated = true;
      }
  return true;
}

// Where one model's instance stands in the flattening: the names its
// signals take, and the next of its lines to expand.
struct frame {
  model_def* model = nullptr;
  std::string prefix;  // "" for the top model
  std::unordered_map<std::string_view, std::string> names;
  std::size_t next = 0;
};

// Returns `base` when it is free, otherwise the first free one of base$2, base$3 and so on, and
// reserves what it returns. With u1.q taken, the next request for u1.q gives u1.q$2.
std::string expander::fresh(std::string base) {
  if (taken_.insert(base).second) return base;
  for (int k = 2;; ++k) {
    std::string candidate = base + '$' + std::to_string(k);
    if (taken_.insert(candidate).second) return candidate;
  }
}

blif_expansion expander::run() {
  blif_expansion result;
  // Only a text with an instance or a connection is expanded; most texts
  // have neither word anywhere, which one pass over the bytes tells.
  if (text_.find(".subckt") == std::string_view::npos &&
      text_.find(".conn") == std::string_view::npos)
    return result;
  split_ = split_lines(text_);
  // The byte search also finds the words inside comments or longer names, so the first word of
  // each logical line decides whether there is anything to expand.
  bool wanted = false;
  for (std::size_t i = 0; i < split_.lines.size() && !wanted; ++i) {
    const std::string_view d = word(i, 0);
    wanted = d == ".subckt" || d == ".conn";
  }
  if (!wanted) return result;
  // Set ahead of the work so that each early return below reports a refusal, except the one that
  // sets `untouched` for a text without models.
  result.result = blif_expansion::refused;
  if (!parse_models()) return result;
  model_def* top = nullptr;
  // The first model in file order that no .subckt names is the top. Further ones like it only
  // cause a message, and their lines are blanked below.
  for (model_def& m : models_)
    if (!m.instantiated) {
      top = &m;
      break;
    }
  if (!top) {
    // No model at all is the reader's to say; models all instantiated by
    // others are a recursion.
    if (models_.empty()) {
      result.result = blif_expansion::untouched;
      return result;
    }
    say(file_line(models_.front().header), blif_message::no_top_model, {});
    return result;
  }
  for (model_def& m : models_)
    if (&m != top && !m.instantiated)
      say(file_line(m.header), blif_message::model_unused, {m.name, top->name});

  // The top model's own names are taken as they are.
  for (std::string_view w : top->inputs) top_inputs_.insert(w);
  for (std::size_t i = top->header; i <= top->last; ++i) {
    // Instance names are not signals. Reserving them here would make the instance's own prefix
    // come out as u1$2 instead of u1.
    if (word(i, 0) == ".cname") continue;
    for (std::size_t k = 1; k < word_count(i); ++k) {
      const std::string_view w = word(i, k);
      const std::size_t eq = word(i, 0) == ".subckt" ? w.find('=') : std::string_view::npos;
      // For a pin such as D=x only the net x is reserved. Model names, latch types and the like
      // are reserved as well, which costs no more than a needless $2 on some generated name.
      taken_.emplace(eq == std::string_view::npos ? w : w.substr(eq + 1));
    }
  }
  // A hierarchy that doubles with each model is refused before it is made.
  if (flat_size(*top) > limit_) {
    say(file_line(top->header), blif_message::hierarchy_too_large, {std::to_string(limit_ >> 20)});
    return result;
  }
  if (!flatten(*top)) return result;

  // The file's lines: the top model's kept but for its instances and
  // connections, every other model's blank.
  std::vector<char> keep(static_cast<std::size_t>(split_.line_count) + 2, 1);
  auto blank = [&](int from, int to) {
    for (int l = from; l <= to; ++l) keep[static_cast<std::size_t>(l)] = 0;
  };
  for (const model_def& m : models_) {
    if (&m == top) continue;
    blank(split_.lines[m.header].first, split_.lines[m.last].last);
  }
  for (std::size_t i = top->header; i <= top->last; ++i) {
    const std::string_view d = word(i, 0);
    // The .end goes too, because the generated lines must come before it; it is written again
    // after them.
    if (d == ".subckt" || d == ".conn" || d == ".cname" || (top->has_end && i == top->end_line))
      blank(split_.lines[i].first, split_.lines[i].last);
  }
  std::string& out = result.text;
  out.reserve(text_.size() + generated_.size() + 8);
  int line = 1;
  for (std::size_t p = 0; p < text_.size();) {
    const std::size_t nl = text_.find('\n', p);
    const std::size_t stop = nl == std::string_view::npos ? text_.size() : nl;
    if (keep[static_cast<std::size_t>(line)]) out.append(text_.data() + p, stop - p);
    if (nl == std::string_view::npos) break;
    // The newline is kept even for a blanked line, so every line of the file keeps its number in
    // the result.
    out.push_back('\n');
    p = nl + 1;
    ++line;
  }
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
  result.own_lines = static_cast<int>(std::count(out.begin(), out.end(), '\n'));
  out += generated_;
  result.generated_lines = std::move(generated_lines_);
  if (top->has_end) {
    out += ".end\n";
    // The re-emitted .end needs its entry as well, or the list would be one shorter than the lines
    // after own_lines.
    result.generated_lines.push_back(file_line(top->end_line));
  }
  result.result = blif_expansion::expanded;
  return result;
}

namespace {
std::string clock_words(const std::string& type, const std::string& control) {
  if (type == "re") return "the rising edge of \"" + control + "\"";
  if (type == "fe") return "the falling edge of \"" + control + "\"";
  return "\"" + type + " " + control + "\"";
}
}  // namespace

// The first call records its clock and succeeds; each later one must match it in both type and
// net. Callers pass flat net names, so one clock reached through different ports compares equal.
bool expander::same_clock(const std::string& type, const std::string& control,
                          const std::string& output, const std::string& what, int line) {
  if (!clock_seen_) {
    clock_seen_ = true;
    clock_type_ = type;
    clock_net_ = control;
    clock_output_ = output;
    clock_what_ = what;
    clock_line_ = line;
    return true;
  }
  if (type == clock_type_ && control == clock_net_) return true;
  return refuse(line, blif_message::flip_flops_clocked_differently,
                {output, what, clock_words(type, control), clock_output_,
                 std::to_string(clock_line_), clock_words(clock_type_, clock_net_)});
}

// About how many bytes the flat text of `top` takes (at least limit_ + 1
// when it passes limit_): its own lines, and those of its instances for
// each instance, summed once per model. A recursion counts as nothing here;
// the flattening says where it is.
std::size_t expander::flat_size(model_def& top) {
  // A depth-first walk that adds a model's size to its parent when the model is done. Names are
  // counted without the prefixes they will get, so this is only an estimate, and flatten() checks
  // the real size as it goes.
  std::vector<std::size_t> size(models_.size(), 0);
  std::vector<char> state(models_.size(), 0);  // 0 new, 1 on the path, 2 done
  std::vector<std::pair<std::size_t, std::size_t>> path;  // model, next item
  const std::size_t cap = limit_ + 1;
  // Saturating sum: with cap 101, adding 50 to 60 gives 101, because 60 > 101 - 50. Without it, a
  // hierarchy that doubles per level could wrap around and look small. The subtraction is
  // unsigned, so n must not exceed cap.
  auto add = [&](std::size_t& to, std::size_t n) { to = to > cap - n ? cap : to + n; };
  auto line_bytes = [&](std::size_t i) {
    std::size_t n = 1;
    for (std::size_t k = 0; k < word_count(i); ++k) n += word(i, k).size() + 1;
    return n;
  };
  const std::size_t top_index = static_cast<std::size_t>(&top - models_.data());
  path.emplace_back(top_index, 0);
  state[top_index] = 1;
  while (!path.empty()) {
    auto& [m, next] = path.back();
    model_def& model = models_[m];
    if (next == model.items.size()) {
      state[m] = 2;
      const std::size_t done = size[m];
      path.pop_back();
      if (!path.empty()) add(size[path.back().first], done);
      continue;
    }
    const model_item& item = model.items[next++];
    if (item.kind == names_item) {
      for (std::size_t r = item.line; r < item.rows_end; ++r) add(size[m], line_bytes(r));
    } else if (item.kind != instance_item) {
      // Twice the line leaves room for a connection's two lines: ".conn a b" counts 11, doubled
      // 22, and becomes ".names a b" and "1 1", 15 bytes with their newlines.
      add(size[m], 2 * line_bytes(item.line));
    } else {
      const auto it = model_index_.find(word(item.line, 1));
      if (it == model_index_.end()) {
        add(size[m], 64 * line_bytes(item.line));  // a cell: a cover of up to 64 rows
      } else if (state[it->second] == 2) {
        // A finished model is counted again for each further instance without being walked again,
        // so the work stays small even when the size is huge.
        add(size[m], size[it->second]);
      } else if (state[it->second] == 0) {
        state[it->second] = 1;
        path.emplace_back(it->second, 0);  // `m` and `next` are not used past here
      }
    }
  }
  return size[top_index];
}

// Walks the instances depth first, one frame per open instance, and takes one item of the
// innermost frame per round. Top-level .names and .latch lines stay where they are in the file;
// everything else is emitted.
bool expander::flatten(model_def& top) {
  std::vector<frame> stack;
  stack.emplace_back();
  stack.back().model = &top;
  top.on_path = true;
  // Maps a signal of a frame's model to its flat name. Top-level names stay as they are; ports
  // were bound to the parent's nets when the frame was made; any other name gets a fresh prefixed
  // one on first use and keeps it. A port left unconnected is treated like an inner signal.
  auto name_in = [&](frame& f, std::string_view inner) -> std::string {
    if (f.prefix.empty()) return std::string(inner);
    const auto it = f.names.find(inner);
    if (it != f.names.end()) return it->second;
    std::string outer = fresh(f.prefix + std::string(inner));
    f.names.emplace(inner, outer);
    return outer;
  };
  std::string line_text;
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.next == f.model->items.size()) {
      // Off the path again, so that the same model may be instantiated elsewhere; only nesting
      // inside itself is a recursion.
      f.model->on_path = false;
      stack.pop_back();
      continue;
    }
    if (generated_.size() > limit_)
      return refuse(file_line(top.header), blif_message::hierarchy_too_large,
                    {std::to_string(limit_ >> 20)});
    // `next` moves on before the item is handled, so when a child frame is popped the parent
    // resumes after the instance.
    const model_item item = f.model->items[f.next++];
    const std::size_t i = item.line;
    const int at = file_line(i);
    const bool top_level = stack.size() == 1;
    switch (item.kind) {
      case names_item:
      case latch_item:
      case other_item: {
        if (item.kind == latch_item && word_count(i) >= 5 && word(i, 4) != "NIL" &&
            !same_clock(std::string(word(i, 3)), name_in(f, word(i, 4)), name_in(f, word(i, 2)),
                        ".latch", at))
          return false;
        // Must come after the clock check, which has to see the top model's latches too.
        if (top_level) break;  // in place in the text
        line_text.assign(word(i, 0));
        const std::size_t count = word_count(i);
        for (std::size_t k = 1; k < count; ++k) {
          const std::string_view w = word(i, k);
          line_text += ' ';
          // A latch's type, its clock NIL and its initial value are no
          // signals.
          const bool signal =
              item.kind == names_item ||
              (item.kind == latch_item && (k <= 2 || (k == 4 && count >= 5 && w != "NIL")));
          // In ".latch d q re clk 0", the words d, q and clk are renamed, while re and 0 are
          // copied.
          line_text += signal ? name_in(f, w) : std::string(w);
        }
        emit(line_text, at);
        if (item.kind == names_item)
          for (std::size_t r = i + 1; r < item.rows_end; ++r) {
            line_text.clear();
            for (std::size_t k = 0; k < word_count(r); ++k) {
              if (k) line_text += ' ';
              line_text += word(r, k);
            }
            emit(line_text, file_line(r));
          }
        break;
      }
      case conn_item:
        // The row "1 1" makes the second net follow the first, a buffer.
        emit(".names " + name_in(f, word(i, 1)) + ' ' + name_in(f, word(i, 2)), at);
        emit("1 1", at);
        break;
      case instance_item: {
        const std::string_view model_name = word(i, 1);
        // An equals sign in this place means that a pin stands where the model's name belongs.
        if (model_name.empty() || model_name.find('=') != std::string_view::npos)
          return refuse(at, blif_message::instance_without_model, {});
        // The pins as connected, checked before anything is made of them.
        std::vector<std::pair<std::string_view, std::string>> pins;
        for (std::size_t k = 2; k < word_count(i); ++k) {
          const std::string_view w = word(i, k);
          const std::size_t eq = w.find('=');
          if (eq == std::string_view::npos || eq == 0 || eq + 1 == w.size())
            return refuse(at, blif_message::instance_pin_malformed, {w});
          const std::string_view pin = w.substr(0, eq);
          for (const auto& p : pins)
            if (p.first == pin) return refuse(at, blif_message::instance_pin_twice, {pin});
          // The net is resolved in the instantiating frame: D=x inside prefix "u1." is bound to
          // the flat name of x there, for instance u1.x.
          pins.emplace_back(pin, name_in(f, w.substr(eq + 1)));
        }
        // Models of the file are looked up before cells, so a model with a cell's name is used in
        // its place.
        const auto model_at = model_index_.find(model_name);
        if (model_at != model_index_.end()) {
          model_def& m = models_[model_at->second];
          if (m.on_path)
            return refuse(at, blif_message::model_instantiates_itself, {m.name});
          auto is_port = [&](std::string_view pin) {
            return std::find(m.inputs.begin(), m.inputs.end(), pin) != m.inputs.end() ||
                   std::find(m.outputs.begin(), m.outputs.end(), pin) != m.outputs.end();
          };
          for (const auto& p : pins)
            if (!is_port(p.first)) {
              std::string ports;
              for (const auto* list : {&m.inputs, &m.outputs})
                for (std::string_view port : *list)
                  ports += (ports.empty() ? "" : " ") + std::string(port);
              return refuse(at, blif_message::instance_pin_unknown, {p.first, m.name, ports});
            }
          // Counts every instance in the whole flattening, named or not, so the second instance of
          // a model ff, if it has no .cname, is called ff.2 and its signals start with "ff.2.".
          ++m.instances;
          std::string instance = item.instance_name.empty()
                                     ? std::string(m.name) + '.' + std::to_string(m.instances)
                                     : std::string(item.instance_name);
          frame child;
          child.model = &m;
          // A prefix no signal given out so far starts with keeps every
          // name of the instance its own; the next inner names are checked
          // one by one as they come.
          child.prefix = fresh(f.prefix + instance) + '.';
          for (auto& p : pins) child.names.emplace(p.first, std::move(p.second));
          m.on_path = true;
          stack.push_back(std::move(child));  // `f` is not used past here
          break;
        }
        const blif_cell* cell = blif_cell_named(model_name);
        if (!cell) {
          if (blif_is_latch_cell(model_name))
            return refuse(at, blif_message::instance_latch_cell, {model_name});
          return refuse(at, blif_message::instance_unknown_model, {model_name});
        }
        std::unordered_map<std::string_view, std::string> nets;
        for (auto& p : pins) {
          if (cell->input_index(p.first) < 0 && p.first != cell->output) {
            std::string list;
            for (const std::string& in : cell->inputs) list += in + ' ';
            list += cell->output;
            return refuse(at, blif_message::instance_pin_unknown, {p.first, cell->name, list});
          }
          nets.emplace(p.first, std::move(p.second));
        }
        for (const std::string& in : cell->inputs)
          if (!nets.count(in))
            return refuse(at, blif_message::instance_pin_missing, {cell->name, in});
        const auto q = nets.find(cell->output);
        // All inputs must be connected, but the output may be left open; such a cell emits
        // nothing, and a flip-flop among them does not take part in the clock check.
        if (q == nets.end()) break;  // drives nothing
        // The cell's inputs as signals, each once, and which one each pin reads.
        std::vector<std::string> signals;
        std::vector<std::size_t> pin_signal;
        // Returns the column of a net, adding it on first sight. Two pins on the same net share a
        // column: A=x and B=x give the one signal x and pin_signal {0, 0}, so no name is listed
        // twice and no row contradicts itself.
        auto signal_of = [&](const std::string& net) {
          for (std::size_t s = 0; s < signals.size(); ++s)
            if (signals[s] == net) return s;
          signals.push_back(net);
          return signals.size() - 1;
        };
        const std::string& output = q->second;
        if (!cell->flip_flop) {
          for (const std::string& in : cell->inputs) pin_signal.push_back(signal_of(nets[in]));
          std::string names = ".names";
          for (const std::string& s : signals) names += ' ' + s;
          emit(names + ' ' + output, at);
          std::vector<bool> levels(cell->inputs.size());
          // Bit s of k is the level of signal s, and only assignments with output 1 become rows.
          // For a cell that yields A and B on two nets, k = 3 alone passes and gives "11 1". When
          // none passes, the .names line stands without rows, which BLIF reads as constant 0.
          for (unsigned k = 0; k < (1u << signals.size()); ++k) {
            for (std::size_t p = 0; p < levels.size(); ++p) levels[p] = (k >> pin_signal[p]) & 1u;
            if (!cell->output_value(levels, false)) continue;
            std::string row;
            for (std::size_t s = 0; s < signals.size(); ++s) row += ((k >> s) & 1u) ? '1' : '0';
            emit(row + " 1", at);
          }
          break;
        }
        // A flip-flop. Its clock first: one edge of one input for all.
        std::string clock;
        if (cell->clock) {
          clock = nets["C"];
          if (!same_clock(std::string(cell->clock == 'P' ? "re" : "fe"), clock, output, cell->name,
                          at))
            return false;
          // The clock has its flat name by now, so it must be an input of the top model itself,
          // though it may arrive through any number of ports. A clock made by logic inside the
          // design is refused.
          if (!top_inputs_.count(clock))
            return refuse(at, blif_message::flip_flop_clock_not_an_input,
                          {clock, output, cell->name});
        }
        if (cell->asynchronous() && !async_said_) {
          async_said_ = true;
          const bool load = cell->async_load.present();
          say(at, blif_message::asynchronous_flip_flop,
              {output, cell->name,
               load ? "loads" : (cell->async_set.present() ? "sets and resets" : "resets"),
               load ? "load" : (cell->async_set.present() ? "set or reset" : "reset")});
        }
        // With asynchronous controls the latch cannot drive the output directly: for output q it
        // holds q$reg, and a cover computes q from that and the controls.
        const std::string held = cell->asynchronous() ? fresh(output + "$reg") : output;
        // The clock gets no column, marked by -1, because the .latch line carries it; the covers
        // read its level as 0.
        for (const std::string& in : cell->inputs)
          pin_signal.push_back(in == "C" ? std::size_t(-1) : signal_of(nets[in]));
        // Added after the inputs, and shared with one of them when the flip-flop reads its own
        // held value. Both covers below use the same columns.
        const std::size_t held_signal = signal_of(held);
        std::vector<bool> levels(cell->inputs.size());
        // The cover of `value` over the signals, when it is not D itself.
        auto cover = [&](bool (blif_cell::*value)(const std::vector<bool>&, bool) const,
                         const std::string& target) {
          std::vector<unsigned> on;
          for (unsigned k = 0; k < (1u << signals.size()); ++k) {
            for (std::size_t p = 0; p < levels.size(); ++p)
              levels[p] = pin_signal[p] != std::size_t(-1) && ((k >> pin_signal[p]) & 1u);
            if ((cell->*value)(levels, (k >> held_signal) & 1u)) on.push_back(k);
          }
          std::string names = ".names";
          for (const std::string& s : signals) names += ' ' + s;
          emit(names + ' ' + target, at);
          for (unsigned k : on) {
            std::string row;
            for (std::size_t s = 0; s < signals.size(); ++s) row += ((k >> s) & 1u) ? '1' : '0';
            emit(row + " 1", at);
          }
        };
        const bool plain = !cell->enable.present() && !cell->sync_reset.present() &&
                           !cell->asynchronous();
        std::string next = nets["D"];
        // Without enable, reset or asynchronous controls the next state is D's net itself, and the
        // latch can read it with no cover between.
        if (!plain) {
          next = fresh(output + "$next");
          cover(&blif_cell::next_state, next);
        }
        std::string latch = ".latch " + next + ' ' + held + ' ';
        if (cell->clock) latch += std::string(cell->clock == 'P' ? "re " : "fe ") + clock + ' ';
        // The closing 3 is BLIF's initial value for "unknown". A flip-flop without a clock gives
        // just ".latch next held 3".
        emit(latch + '3', at);
        if (cell->asynchronous()) cover(&blif_cell::output_value, output);
        break;
      }
    }
  }
  return true;
}

}  // namespace

// The expander lives only for this call and keeps views and references to all three arguments; the
// text it returns is a copy of its own.
blif_expansion blif_expand(std::string_view text, const std::string& name,
                           std::ostream& diagnostics) {
  return expander(text, name, diagnostics).run();
}
