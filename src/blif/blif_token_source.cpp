// The tokens the grammar reads: the scanner's, except where a line is read
// ahead whole (a latch line, whose form depends on its length; several
// .inputs and .outputs lines, given as one each); and where a syntax error
// stands in the file.
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "blif_directives.h"
#include "diagnostics.h"
#include "parse_blif.tab.hpp"

namespace {

// A token scanned ahead of the grammar, with what the scanner echoed on the
// way to it.
blif_parse_state::token_ahead scan_ahead(blif_parse_state& reader) {
  blif_parse_state::token_ahead t{0, {}, {}, 0, 0};
  struct hold {
    blif_scanner& scanner;
    hold(blif_scanner& holder, std::string& echo) : scanner(holder) { scanner.hold_echo(&echo); }
    ~hold() { scanner.hold_echo(nullptr); }
  } holding(*reader.scanner, t.echo);
  t.token = reader.scanner->yylex();
  if (t.token == TOKEN_ident)
    t.text.assign(reader.scanner->YYText(), static_cast<std::size_t>(reader.scanner->YYLeng()));
  t.line = reader.scanner->lineno();
  t.echoed = reader.scanner->echoed();
  return t;
}

bool is_latch_type(std::string_view word) {
  return word == "fe" || word == "re" || word == "ah" || word == "al" || word == "as";
}

// 0 to 3 for a latch's initial value, else -1.
int latch_initial_value(std::string_view word) {
  return word.size() == 1 && word[0] >= '0' && word[0] <= '3' ? word[0] - '0' : -1;
}

// The token a single word of a line of names stands for outside the forms
// the reader takes apart: what the grammar would have read in it.
int word_token(const std::string& word) {
  if (word == "0") return TOKEN_ZERO;
  if (word == "1") return TOKEN_ONE;
  if (word == "-") return TOKEN_indif;
  return TOKEN_ident;
}

// The words of a latch line after its two names are an initial value 0 or
// 1 and words of characters that no token takes: the line reads as it
// always has, the value to the grammar and those characters echoed where
// they stand. Queues it and returns true; false for any other line.
bool queue_plain_latch(blif_parse_state& reader,
                       std::vector<blif_parse_state::token_ahead>& words,
                       blif_parse_state::token_ahead& after) {
  const std::size_t n = words.size();
  if (n <= 3) return false;
  std::vector<std::string_view> rest;
  for (std::size_t i = 2; i < n; ++i) rest.push_back(words[i].text);
  const long place = blif_plain_latch_value(rest);
  if (place < 0) return false;
  const std::size_t value_at = static_cast<std::size_t>(place) + 2;
  std::deque<blif_parse_state::token_ahead>& ahead = reader.tokens_ahead;
  ahead.push_back(std::move(words[0]));
  ahead.push_back(std::move(words[1]));
  blif_parse_state::token_ahead value = std::move(words[value_at]);
  value.token = value.text == "1" ? TOKEN_ONE : TOKEN_ZERO;
  std::string before;
  for (std::size_t i = 2; i < value_at; ++i) before += words[i].echo + words[i].text;
  value.echo = before + value.echo;
  value.text.clear();
  std::string behind;
  for (std::size_t i = value_at + 1; i < n; ++i) behind += words[i].echo + words[i].text;
  after.echo = behind + after.echo;
  ahead.push_back(std::move(value));
  blif_parse_state::latch_fields fields;
  fields.from_grammar = false;
  fields.initial_value = ahead.back().token == TOKEN_ONE ? 1 : 0;
  reader.latch_line_fields = std::move(fields);
  ahead.push_back(std::move(after));
  return true;
}

// A .latch has just been given to the grammar: reads its line and queues
// what the grammar is to see of it, the latch input and output and an
// initial value of 0 or 1, keeping its clock and its true initial value in
// the reader. A line of no form of a latch is given as it is, for the
// grammar to report.
void read_latch_line(blif_parse_state& reader) {
  const long line_ends = reader.scanner->name_lines_ended();
  std::vector<blif_parse_state::token_ahead> words;
  blif_parse_state::token_ahead after;
  for (;;) {
    blif_parse_state::token_ahead t = scan_ahead(reader);
    if (t.token == TOKEN_ident && reader.scanner->name_lines_ended() == line_ends) {
      words.push_back(std::move(t));
    } else {
      after = std::move(t);
      break;
    }
  }
  const bool whole_line = reader.scanner->name_lines_ended() != line_ends || after.token == 0;
  if (whole_line && queue_plain_latch(reader, words, after)) return;
  const std::size_t n = words.size();
  blif_parse_state::latch_fields fields;
  fields.from_grammar = false;
  bool read = whole_line;
  if (!whole_line) {
  } else if (n == 2) {
    // An initial value alone on the next line is the grammar's.
    if (after.token == TOKEN_ZERO || after.token == TOKEN_ONE) read = false;
    else fields.initial_value = 3;
  } else if (n == 3) {
    fields.initial_value = latch_initial_value(words[2].text);
    read = fields.initial_value >= 0;
  } else if (n == 4 || n == 5) {
    fields.type = words[2].text;
    fields.control = words[3].text;
    fields.initial_value = n == 5 ? latch_initial_value(words[4].text) : 3;
    read = is_latch_type(fields.type) && fields.initial_value >= 0;
  } else {
    read = false;
  }

  std::deque<blif_parse_state::token_ahead>& ahead = reader.tokens_ahead;
  if (read) {
    ahead.push_back(std::move(words[0]));
    ahead.push_back(std::move(words[1]));
    blif_parse_state::token_ahead value{fields.initial_value == 1 ? TOKEN_ONE : TOKEN_ZERO,
                                         {}, {}, 0, 0};
    for (std::size_t i = 2; i < n; ++i) value.echo += words[i].echo;
    value.line = n > 2 ? words[n - 1].line : ahead.back().line;
    value.echoed = n > 2 ? words[n - 1].echoed : ahead.back().echoed;
    ahead.push_back(std::move(value));
    reader.latch_line_fields = std::move(fields);
  } else {
    for (blif_parse_state::token_ahead& word : words) {
      word.token = word_token(word.text);
      ahead.push_back(std::move(word));
    }
    reader.latch_line_fields = blif_parse_state::latch_fields{};
  }
  ahead.push_back(std::move(after));
}

// The first .inputs or .outputs line of a file that has several: reads all
// of them and queues one .inputs line with every input and one .outputs
// line with every output, each in file order.
void gather_header_lines(blif_parse_state& reader, int first) {
  std::vector<blif_parse_state::token_ahead> names[2];
  bool seen[2] = {false, false};
  int list = first == TOKEN_inputs ? 0 : 1;
  seen[list] = true;
  std::string echo;
  blif_parse_state::token_ahead after;
  for (;;) {
    blif_parse_state::token_ahead t = scan_ahead(reader);
    echo += t.echo;
    if (t.token == TOKEN_inputs || t.token == TOKEN_outputs) {
      list = t.token == TOKEN_inputs ? 0 : 1;
      seen[list] = true;
    } else if (t.token == TOKEN_ident) {
      t.echo.clear();
      names[list].push_back(std::move(t));
    } else {
      after = std::move(t);
      break;
    }
  }
  std::deque<blif_parse_state::token_ahead>& ahead = reader.tokens_ahead;
  for (int l = 0; l < 2; ++l) {
    if (!seen[l]) continue;
    ahead.push_back({l == 0 ? TOKEN_inputs : TOKEN_outputs, {}, {}, after.line, after.echoed});
    for (blif_parse_state::token_ahead& name : names[l]) ahead.push_back(std::move(name));
  }
  after.echo = std::move(echo);
  ahead.push_back(std::move(after));
}

}  // namespace

namespace {

void note_token(blif_parse_state& reader, int token, int line) {
  reader.previous_token_line = reader.last_token_line;
  reader.last_token = token;
  reader.last_token_line = line;
}

// The line a token just scanned starts on: its text may hold line ends
// (a line end with the empty lines after it, a continued word).
int scanned_token_line(const blif_scanner& scanner) {
  const char* text = scanner.YYText();
  int ends = 0;
  for (int i = 0; i < scanner.YYLeng(); ++i) ends += text[i] == '\n';
  return scanner.lineno() - ends;
}

}  // namespace

int bliflex(BLIFSTYPE* value, blif_parse_state& reader) {
  (void)value;
  int token;
  int line;
  long echoed;
  if (reader.tokens_ahead.empty()) {
    token = reader.scanner->yylex();
    note_token(reader, token, scanned_token_line(*reader.scanner));
    if (token == TOKEN_ident) {
      reader.token_text = reader.scanner->YYText();
      reader.token_length = static_cast<std::size_t>(reader.scanner->YYLeng());
    }
    if (token != TOKEN_names && token != TOKEN_latch && token != TOKEN_inputs &&
        token != TOKEN_outputs)
      return token;
    line = reader.scanner->lineno();
    echoed = reader.scanner->echoed();
  } else {
    blif_parse_state::token_ahead& t = reader.tokens_ahead.front();
    reader.trace.put(t.echo.data(), t.echo.size());
    token = t.token;
    line = t.line;
    echoed = t.echoed;
    note_token(reader, token, token == TOKEN_NL ? t.line - 1 : t.line);
    if (token == TOKEN_ident) {
      reader.ahead_text.swap(t.text);
      reader.token_text = reader.ahead_text.data();
      reader.token_length = reader.ahead_text.size();
    }
    reader.tokens_ahead.pop_front();
  }
  if (token == TOKEN_names) {
    reader.names_line = line;
    reader.names_echo_mark = echoed;
  } else if (token == TOKEN_latch) {
    reader.latch_line = line;
    read_latch_line(reader);
  } else if ((token == TOKEN_inputs || token == TOKEN_outputs) &&
             reader.header_lines_merged && !reader.header_given) {
    reader.header_given = true;
    gather_header_lines(reader, token);
    return bliflex(value, reader);
  }
  return token;
}

void bliferror(blif_parse_state& reader, const char* message) {
  // Where the grammar stopped, in the reader's own form, before the
  // grammar's words.
  if (std::strncmp(message, "syntax error", 12) == 0) {
    std::ostream& out = diagnostics();
    int line = reader.file_line(reader.last_token_line);
    out << reader.file_name << ':';
    switch (reader.last_token) {
      case BLIF_END:
        // A file that ends with a line end ends on the line of that end.
        if (reader.previous_token_line > 0) line = reader.file_line(reader.previous_token_line);
        out << line << ": syntax error at the end of the file";
        break;
      case TOKEN_NL: out << line << ": syntax error at the end of the line"; break;
      default: {
        std::string word;
        switch (reader.last_token) {
          case TOKEN_ZERO: word = "0"; break;
          case TOKEN_ONE: word = "1"; break;
          case TOKEN_indif: word = "-"; break;
          case TOKEN_ident:
            if (reader.token_text) word.assign(reader.token_text, reader.token_length);
            break;
          default:
            for (const blif_directive* d = blif_directives_begin(); d != blif_directives_end(); ++d)
              if (d->kind == blif_directive_kind::read && d->token == reader.last_token)
                word = d->text;
            break;
        }
        out << line << ": syntax error at \"" << word << '"';
      }
    }
    out << '\n';
  }
  diagnostics() << message << '\n';
}
