// The preparser's word scan: every signal name of a model, sorted into the
// five groups the declarations are built from.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <string_view>
#include <vector>

#include "blif_directives.h"
#include "open_addressing.h"
#include "parse_blif.h"
#include "parse_blif.tab.hpp"

namespace {

// What a byte is to the word scan, found in one table rather than by a
// chain of comparisons: the scan looks at every byte of the file.
enum char_kind : unsigned char { word_char, blank_char, line_end_char, comment_char };

struct char_kinds {
  unsigned char kind[256];
  constexpr char_kinds() : kind() {
    for (unsigned char c : {' ', '\t', '\r', '\v', '\f'}) kind[c] = blank_char;
    kind[static_cast<unsigned char>('\n')] = line_end_char;
    kind[static_cast<unsigned char>('#')] = comment_char;
  }
};
constexpr char_kinds kinds;

inline char_kind kind_of(char c) {
  return static_cast<char_kind>(kinds.kind[static_cast<unsigned char>(c)]);
}

// Where the word whose characters go on at `p` ends: the first blank,
// line end or "#" from `p` on, or `end`. Eight bytes are looked at a time:
// a byte below 0x21 or a "#" among them is found by integer arithmetic (the
// lowest byte it marks is the first such byte), and a byte below 0x21 that
// is no blank (a control character) is part of the word.
inline const char* word_end(const char* p, const char* end) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t below_0x21 = (w - ones * 0x21) & ~w;
    const std::uint64_t hash_sign = w ^ (ones * '#');
    const std::uint64_t marked = (below_0x21 | ((hash_sign - ones) & ~hash_sign)) & highs;
    if (marked == 0) {
      p += 8;
      continue;
    }
    p += __builtin_ctzll(marked) / 8;
    if (kind_of(*p) != word_char) return p;
    ++p;
  }
#endif
  while (p < end && kind_of(*p) == word_char) ++p;
  return p;
}

// Words of a whole file held in memory, read the way formatted string
// extraction reads them, except that "#" starts a comment running to the end
// of its line, as in the scanner: comment text never becomes a signal. As in
// the scanner, a backslash that ends a word continues its line (it is no part
// of the word, and a word made of it alone is no word), and a line that a
// timing or attribute directive starts is skipped whole.
class word_reader {
 public:
  word_reader(const char* begin, const char* end) : p_(begin), end_(end) {}

  // Set once the end of the text has been reached by a read.
  bool at_end() const { return at_end_ && !pending_; }

  // Whether the last word read starts a line (no continued line end comes
  // between it and the line end before it), and its line.
  bool line_start() const { return line_start_; }
  int line() const { return line_; }
  // The last word as the file spells it: with the backslash that ends it
  // and continues its line, which the word itself goes without.
  std::string_view spelled() const { return spelled_; }
  bool continued() const { return spelled_.size() != last_.size(); }
  // The last word is a lone backslash right after another one: the first
  // of two continues the line, and the second has always been read as a
  // word besides.
  bool second_backslash() const { return second_backslash_; }
  // The first line skipped, and its directive; 0 when none was.
  int skipped_line() const { return skipped_line_; }
  std::string_view skipped_directive() const { return skipped_directive_; }

  // The next word into `word`; false, with `word` unchanged, when only
  // blanks and comments remain.
  bool read(std::string_view& word) {
    if (pending_) {
      pending_ = false;
      word = pending_word_;
      line_start_ = pending_line_start_;
      line_ = pending_line_;
      last_ = spelled_ = pending_word_;
      second_backslash_ = false;
      return true;
    }
    for (;;) {
      std::string_view next;
      if (!scan(next)) return false;
      if (skipping_) {
        if (!line_start_) continue;
        skipping_ = false;
      }
      if (line_start_ && next.size() > 1 && next[0] == '.' && blif_is_skipped_directive(next)) {
        if (skipped_line_ == 0) {
          skipped_line_ = line_;
          skipped_directive_ = next;
        }
        skipping_ = true;
        continue;
      }
      word = next;
      return true;
    }
  }

  // Gives `word` back to the next read.
  void unread(std::string_view word) {
    pending_ = true;
    pending_word_ = word;
    pending_line_start_ = line_start_;
    pending_line_ = line_;
  }

 private:
  // The next word of the text, line ends noted; a skipped line's words are
  // scanned by it too (at_line_start_ tells where the next line starts).
  bool scan(std::string_view& word) {
    for (;;) {
      while (p_ < end_) {
        const char_kind k = kind_of(*p_);
        if (k == word_char) break;
        if (k == line_end_char) {
          ++line_number_;
          if (continued_) crossed_ = true;
          else at_line_start_ = true;
          ++p_;
        } else if (k == blank_char) {
          ++p_;
        } else {  // a comment, up to its line end
          const void* line_end = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
          p_ = line_end ? static_cast<const char*>(line_end) : end_;
        }
      }
      if (p_ == end_) {
        at_end_ = true;
        return false;
      }
      const char* start = p_;
      p_ = word_end(p_ + 1, end_);
      std::size_t length = static_cast<std::size_t>(p_ - start);
      if (p_ == end_) at_end_ = true;
      // A continuation runs over the blank and comment-only lines after it.
      if (crossed_) continued_ = crossed_ = false;
      line_start_ = at_line_start_;
      at_line_start_ = false;
      line_ = line_number_;
      if (length == 1 && *start == '\\') {
        // A lone backslash: the line goes on.
        continued_ = true;
        if (dropped_backslash_) {
          dropped_backslash_ = false;
          second_backslash_ = true;
          word = last_ = spelled_ = std::string_view(start, length);
          return true;
        }
        dropped_backslash_ = true;
        if (at_end_) return false;
        continue;
      }
      dropped_backslash_ = false;
      second_backslash_ = false;
      spelled_ = std::string_view(start, length);
      if (start[length - 1] == '\\' && line_ends_at(p_)) {
        // A backslash that ends the line continues it.
        continued_ = true;
        --length;
      }
      word = last_ = std::string_view(start, length);
      return true;
    }
  }

  // Only blanks, and maybe a comment, between `p` and a line end.
  bool line_ends_at(const char* p) const {
    while (p < end_ && (*p == ' ' || *p == '\t')) ++p;
    if (p < end_ && *p == '#') {
      const void* line_end = std::memchr(p, '\n', static_cast<std::size_t>(end_ - p));
      return line_end != nullptr;
    }
    if (p < end_ && *p == '\r') ++p;
    return p < end_ && *p == '\n';
  }

  const char* p_;
  const char* end_;
  bool at_end_ = false;
  bool at_line_start_ = true;  // the next word starts a line
  bool continued_ = false;     // a backslash continues the current line
  bool crossed_ = false;       // ... and a line end has been met since
  bool line_start_ = false;
  bool skipping_ = false;      // the words read belong to a skipped line
  int line_number_ = 1;
  int line_ = 1;
  bool pending_ = false;
  std::string_view pending_word_;
  bool pending_line_start_ = false;
  int pending_line_ = 0;
  int skipped_line_ = 0;
  std::string_view skipped_directive_;
  std::string_view last_, spelled_;
  bool dropped_backslash_ = false;  // the word before was a lone backslash, dropped
  bool second_backslash_ = false;
};

enum directive { no_directive, d_model, d_inputs, d_outputs, d_names, d_latch, d_end };

directive directive_of(std::string_view word) {
  if (word.empty() || word[0] != '.') return no_directive;
  const blif_directive* d = blif_directive_of(word);
  if (!d || d->kind != blif_directive_kind::read) return no_directive;
  switch (d->token) {
    case TOKEN_model: return d_model;
    case TOKEN_inputs: return d_inputs;
    case TOKEN_outputs: return d_outputs;
    case TOKEN_names: return d_names;
    case TOKEN_latch: return d_latch;
    default: return d_end;
  }
}

}  // namespace

bool blif_is_skipped_directive(std::string_view word) {
  const blif_directive* d = blif_directive_of(word);
  return d && d->kind == blif_directive_kind::skipped;
}

long blif_plain_latch_value(const std::vector<std::string_view>& rest) {
  if (rest.size() < 2) return -1;
  long value = -1;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "0" || rest[i] == "1") {
      if (value >= 0) return -1;
      value = static_cast<long>(i);
    } else if (!blif_is_echoed_word(rest[i])) {
      return -1;
    }
  }
  return value;
}

bool blif_is_echoed_word(std::string_view word) {
  for (char c : word) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@' ||
        c == '0' || c == '1' || c == '-' || c == '\\')
      return false;
  }
  return !word.empty();
}

namespace {

// Where the word scan stands in the model: the directive last met decides.
enum scan_state {
  before_model,  // no .model yet
  model_header,  // the .model line
  input_list,    // .inputs lines
  output_list,   // .outputs lines
  model_body,    // a .names line and its rows, or after a latch line
  latch_line,    // a .latch line
  after_model,   // .end met
};

// A directive that starts a line and that no merge can take: hierarchy,
// library cells, other latch kinds, external don't cares, state tables,
// clock declarations, and a second model (once the scan is past
// before_model, one has started).
bool is_refused(std::string_view word, scan_state state) {
  if (word.empty() || word[0] != '.') return false;
  const blif_directive* d = blif_directive_of(word);
  if (!d) return false;
  return d->kind == blif_directive_kind::refused ||
         (d->token == TOKEN_model && state != before_model);
}

// The whole stream; false when it failed before its end.
bool read_whole(std::istream& in, std::string& text) {
  // When the stream can tell its size, one allocation and one read; asked
  // of the buffer, so that the stream's state is not touched.
  std::streambuf* buffer_of = in.rdbuf();
  if (buffer_of && in.good()) {
    const auto here = buffer_of->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here != std::streampos(-1)) {
      const auto end = buffer_of->pubseekoff(0, std::ios::end, std::ios::in);
      buffer_of->pubseekpos(here, std::ios::in);
      if (end != std::streampos(-1) && end > here) {
        text.resize(static_cast<std::size_t>(end - here));
        in.read(&text[0], static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
      }
    }
  }
  // Whatever is left, up to the end of the stream.
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer), in.gcount() > 0) text.append(buffer, in.gcount());
  return in.eof() && !in.bad();
}

// What the scan found out about one name.
enum : unsigned char {
  is_input = 1,
  is_output = 2,
  is_latch_input = 4,
  is_latch_output = 8,
  in_cover = 16,  // met in a cover block, not as a cover row
};

struct name_info {
  unsigned char flags = 0;
  std::uint32_t cover_number = no_cover_number;
  static constexpr std::uint32_t no_cover_number = ~std::uint32_t(0);
};

// Bytes [from, from + 8) of `name` as a big-endian integer, zeros past its
// end: integers compare as the bytes do, unsigned, as std::string does.
std::uint64_t prefix_key(std::string_view name, std::size_t from) {
  unsigned char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (name.size() > from)
    std::memcpy(bytes, name.data() + from, std::min<std::size_t>(8, name.size() - from));
  std::uint64_t key = 0;
  for (unsigned char b : bytes) key = (key << 8) | b;
  return key;
}

// A name with its first 16 bytes as two integers: where those differ they
// order the names as a byte comparison would (a missing byte reads as zero,
// below any byte a longer name has there, and a zero byte there ties and
// goes on to the whole names).
struct keyed_name {
  std::uint64_t head, next;
  std::string_view name;
};

bool keyed_less(const keyed_name& a, const keyed_name& b) {
  if (a.head != b.head) return a.head < b.head;
  if (a.next != b.next) return a.next < b.next;
  return a.name < b.name;
}

// Sorts by `keyed_less`. The two integers are sorted by radix, a byte at a
// time from the last of `next` to the first of `head`, in one stable
// distribution per byte; a byte that every name has alike (the "new_n" of
// generated names, the zeros past the end of short ones) costs no
// distribution. Names whose first 16 bytes tie are then sorted among
// themselves by comparison.
void sort_keyed(std::vector<keyed_name>& order) {
  const std::size_t n = order.size();
  // Below this a comparison sort is as quick as the counting; the counts
  // are 32 bits.
  constexpr std::size_t radix_from = 512;
  if (n < radix_from || n > UINT32_MAX) {
    std::sort(order.begin(), order.end(), keyed_less);
    return;
  }
  // Byte b of the 16 (0 the last): of `next` below 8, of `head` from 8.
  auto byte_of = [](const keyed_name& k, int b) -> unsigned {
    return static_cast<unsigned>(((b < 8 ? k.next : k.head) >> (8 * (b & 7))) & 0xff);
  };
  std::vector<std::uint32_t> counts(16 * 256, 0);
  for (const keyed_name& k : order)
    for (int b = 0; b < 8; ++b) {
      ++counts[b * 256 + ((k.next >> (8 * b)) & 0xff)];
      ++counts[(b + 8) * 256 + ((k.head >> (8 * b)) & 0xff)];
    }
  std::vector<keyed_name> spare(n);
  keyed_name* from = order.data();
  keyed_name* to = spare.data();
  for (int b = 0; b < 16; ++b) {
    std::uint32_t* count = &counts[b * 256];
    if (count[byte_of(from[0], b)] == n) continue;
    std::uint32_t start = 0;
    for (int digit = 0; digit < 256; ++digit) {
      const std::uint32_t here = count[digit];
      count[digit] = start;
      start += here;
    }
    for (std::size_t i = 0; i < n; ++i) to[count[byte_of(from[i], b)]++] = from[i];
    std::swap(from, to);
  }
  if (from != order.data()) std::copy(from, from + n, order.data());
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && order[j].head == order[i].head && order[j].next == order[i].next) ++j;
    if (j - i > 1) std::sort(order.begin() + i, order.begin() + j, keyed_less);
    i = j;
  }
}

// The names in std::string order. Most comparisons are integer comparisons
// in one array, rather than calls comparing the texts where they lie in the
// file: sorting the 200,000 locals of a large circuit was most of the
// preparser's time.
std::vector<std::string> sorted_strings(const std::vector<std::string_view>& names) {
  std::vector<keyed_name> order;
  order.reserve(names.size());
  for (std::string_view name : names)
    order.push_back({prefix_key(name, 0), prefix_key(name, 8), name});
  sort_keyed(order);
  std::vector<std::string> sorted;
  sorted.reserve(order.size());
  for (const keyed_name& k : order) sorted.emplace_back(k.name);
  return sorted;
}

// Every name of the scan once, with what the scan found out about it. The
// slots of the hash table hold 32 bits of the name's hash and the place of
// its entry; the entries lie in the order the names first appear. A look-up
// thus touches one slot of 8 bytes, and then an entry and a text that a
// recent look-up has mostly brought near: a name of a cover is most often
// met again a few lines further on.
class scan_names {
 public:
  struct entry {
    const char* text;
    std::uint32_t size;
    name_info info;
  };

  explicit scan_names(std::size_t expected) {
    std::size_t slot_count = 64;
    while (slot_count * 3 < expected * 4) slot_count *= 2;
    slots_.assign(slot_count, 0);
    entries_.reserve(expected);
  }

  // The entry of `name`, entered when absent.
  name_info& find_or_enter(std::string_view name) {
    const std::uint32_t hash = name_hash(name);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) break;
      if (static_cast<std::uint32_t>(slot >> 32) != hash) continue;
      entry& e = entries_[static_cast<std::uint32_t>(slot) - 1];
      if (e.size == name.size() && same_name_text(e.text, name.data(), name.size())) return e.info;
    }
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) {
      grow();
      mask = slots_.size() - 1;
    }
    // Entries are numbered in 32 bits: four thousand million names would
    // take a hundred gigabytes of this table alone.
    if (entries_.size() >= UINT32_MAX) throw std::bad_alloc();
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    entries_.push_back({name.data(), static_cast<std::uint32_t>(name.size()), name_info{}});
    slots_[i] = (static_cast<std::uint64_t>(hash) << 32) | entries_.size();
    return entries_.back().info;
  }

  const std::vector<entry>& entries() const { return entries_; }

 private:
  void grow() {
    rehash_slots(
        slots_, slots_.size() * 2, [](std::uint64_t slot) { return slot != 0; },
        [](std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); });
  }

  std::vector<std::uint64_t> slots_;
  std::vector<entry> entries_;
};

// Enters `name` (once) and adds `bit` to the groups it belongs to.
name_info& mark_name(scan_names& names, std::string_view name, unsigned char bit) {
  name_info& info = names.find_or_enter(name);
  info.flags |= bit;
  return info;
}

// Puts a cover name on the tape of cover names the grammar will meet in the
// same order, numbered by first appearance.
// A word that begins as a cover row does (1-0, 11, 0): on a row line it
// names no signal.
bool starts_like_a_row(std::string_view word) {
  return (word[0] >= '0' && word[0] <= '9') || word[0] == '-';
}

void note_cover_word(name_info& info, std::string_view word, blif_signal_groups& groups) {
  if (info.cover_number == name_info::no_cover_number) {
    info.cover_number = static_cast<std::uint32_t>(groups.cover_name_offsets.size());
    groups.cover_name_offsets.push_back(groups.cover_words.size());
  }
  groups.cover_word_numbers.push_back(info.cover_number);
  std::string& tape = groups.cover_words;
  const std::size_t at = tape.size();
  // Room was reserved for the whole text: most often this writes in place.
  tape.resize(at + word.size() + 1);
  std::memcpy(&tape[at], word.data(), word.size());
  tape[at + word.size()] = '\n';
}

// The scan's names sorted into the five groups, and the latch names in
// file order.
void sort_into_groups(const scan_names& names,
                      const std::vector<std::string_view>& states,
                      const std::vector<std::string_view>& next_states,
                      blif_signal_groups& groups) {
  // A cover name is a local unless it is an input or an output (those
  // groups are complete before the first cover) or a latch name: a signal
  // that a cover defines and a latch reads is a next state, whether its
  // latch line comes before or after the cover.
  std::vector<std::string_view> inputs, outputs, latch_inputs, latch_outputs, locals;
  for (const scan_names::entry& e : names.entries()) {
    const std::string_view name(e.text, e.size);
    const unsigned char f = e.info.flags;
    if (f & is_input) inputs.push_back(name);
    if (f & is_output) outputs.push_back(name);
    if (f & is_latch_input) latch_inputs.push_back(name);
    if (f & is_latch_output) latch_outputs.push_back(name);
    if ((f & in_cover) && !(f & (is_input | is_output | is_latch_input | is_latch_output)))
      locals.push_back(name);
  }
  groups.inputs = sorted_strings(inputs);
  groups.outputs = sorted_strings(outputs);
  groups.latch_inputs = sorted_strings(latch_inputs);
  groups.latch_outputs = sorted_strings(latch_outputs);
  groups.locals = sorted_strings(locals);
  groups.states.assign(states.begin(), states.end());
  groups.next_states.assign(next_states.begin(), next_states.end());
}

}  // namespace

bool blif_collect_signals(std::istream& in, blif_signal_groups& groups,
                          std::ostream& diagnostics) {
  std::string text;
  if (!read_whole(in, text)) return false;
  return blif_collect_signals(std::string_view(text), groups, diagnostics);
}

bool blif_collect_signals(std::string_view text, blif_signal_groups& groups,
                          std::ostream& diagnostics) {
  word_reader words(text.data(), text.data() + text.size());

  // Every name once, with the groups it belongs to; the groups are sorted
  // once at the end rather than kept as trees.
  // Which order the names come out in does not matter: the groups are sorted.
  scan_names names(text.size() / 64);
  std::vector<std::string_view> states, next_states;
  auto mark = [&](std::string_view name, unsigned char bit) -> name_info& {
    return mark_name(names, name, bit);
  };
  groups.cover_words.clear();
  groups.cover_word_numbers.clear();
  groups.cover_name_offsets.clear();
  // At most the whole text; pages that stay unused are never touched.
  groups.cover_words.reserve(text.size());
  groups.cover_word_numbers.reserve(text.size() / 8);

  scan_state state = before_model;
  std::string_view word;
  bool names_line = false;  // the words read are those of a .names line
  int inputs_lines = 0, outputs_lines = 0;
  // Directives that the merge cannot take, at the start of a line: the
  // first one ends the scan.
  auto refuse = [&](std::string_view w) {
    if (!words.line_start() || !is_refused(w, state)) return false;
    groups.refused_directive.assign(w.data(), w.size());
    groups.refused_line = words.line();
    return true;
  };
  // At the end of the text a read that finds no word leaves the last word
  // in place, and it is taken once more in the current state.
  while (!words.at_end() && groups.refused_line == 0) {
    words.read(word);
    if (refuse(word)) break;
    directive d = directive_of(word);
    if (words.line_start() || d != no_directive) names_line = d == d_names;
    switch (state) {
      case before_model:
        if (d == d_model) state = model_header;
        break;
      case model_header:
        if (d == d_inputs) state = input_list, ++inputs_lines;
        else if (d == d_outputs) state = output_list, ++outputs_lines;
        else if (d == d_names) state = model_body;
        else if (d == d_latch) state = latch_line;
        else if (d == d_end) state = after_model;
        break;
      case input_list:
      case output_list:
        // Several .inputs and .outputs lines: their names in order, as if
        // on one line each.
        if (d == d_inputs) {
          if (state == output_list) groups.header_lines_merged = true;
          state = input_list, ++inputs_lines;
        } else if (d == d_outputs) {
          state = output_list, ++outputs_lines;
        } else if (d == d_names) state = model_body;
        else if (d == d_latch) state = latch_line;
        else if (d == d_end) state = after_model;
        else mark(words.spelled(), state == input_list ? is_input : is_output);
        break;
      case model_body:
        if (d == d_names) break;
        if (d == d_latch) state = latch_line;
        else if (d == d_end) state = after_model;
        else if (words.second_backslash()) {
          mark(word, in_cover);
        } else if (names_line) {
          // A name of a .names line: kept on the tape of cover names the
          // grammar will meet in the same order.
          note_cover_word(mark(word, in_cover), word, groups);
          // A name that a backslash continues has always been a local as
          // spelled too, besides the name the grammar reads.
          if (words.continued() && !starts_like_a_row(word)) mark(words.spelled(), in_cover);
        } else if (!starts_like_a_row(words.spelled())) {
          // On a row line, a word that is not a cover row such as 1-0 (its
          // characters echoed around the values) has always been a local.
          mark(words.spelled(), in_cover);
        }
        break;
      case latch_line:
        if (d == d_names) {
          state = model_body;
        } else if (d == d_end) {
          state = after_model;
        } else {
          // A latch line: input and output, then its type, clock and
          // initial value, which name no new signal. Input and output are
          // taken wherever they are; when the line holds both, its other
          // words are those up to its end, otherwise the one word after them.
          mark(word, is_latch_input);
          next_states.push_back(word);
          const bool input_on_line = !words.line_start();
          words.read(word);
          if (refuse(word)) break;
          mark(word, is_latch_output);
          states.push_back(word);
          if (input_on_line && !words.line_start()) {
            // Words of characters that no token takes, after an initial
            // value 0 or 1 and such words: the line reads as it always
            // has, and what followed its third word was a cover's.
            std::vector<std::string_view> rest;
            while (words.read(word)) {
              if (words.line_start()) {
                words.unread(word);
                break;
              }
              rest.push_back(word);
            }
            if (blif_plain_latch_value(rest) >= 0)
              for (std::size_t i = 1; i < rest.size(); ++i)
                if (!starts_like_a_row(rest[i])) mark(rest[i], in_cover);
          } else {
            words.read(word);
          }
          state = model_body;
        }
        break;
      case after_model:
        diagnostics << "preparsing file ..." << '\n';
        break;
    }
  }
  if (inputs_lines > 1 || outputs_lines > 1) groups.header_lines_merged = true;
  groups.skipped_line = words.skipped_line();
  groups.skipped_directive.assign(words.skipped_directive().data(),
                                  words.skipped_directive().size());

  sort_into_groups(names, states, next_states, groups);
  return true;
}
