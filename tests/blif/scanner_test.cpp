// Token sequences of the BLIF scanner and what it echoes into the log.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lex_blif.h"
#include "parse_blif.tab.hpp"

namespace {

std::string token_text(int token, const char* text) {
  switch (token) {
    case TOKEN_NL: return "NL";
    case TOKEN_model: return "model";
    case TOKEN_inputs: return "inputs";
    case TOKEN_outputs: return "outputs";
    case TOKEN_latch: return "latch";
    case TOKEN_names: return "names";
    case TOKEN_end: return "end";
    case TOKEN_ZERO: return "0";
    case TOKEN_ONE: return "1";
    case TOKEN_indif: return "-";
    case TOKEN_ident: return std::string("id:") + text;
    default: return "?" + std::to_string(token);
  }
}

// Tokens of `text` joined by spaces, and the echo stream's content.
struct scan_result {
  std::string tokens;
  std::string echo;
};

std::string scan_tokens(blif_scanner& lexer) {
  std::string tokens;
  for (int token; (token = lexer.yylex()) != 0;) {
    if (!tokens.empty()) tokens += ' ';
    tokens += token_text(token, lexer.YYText());
  }
  return tokens;
}

scan_result scan(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream echo;
  blif_scanner lexer(&in, &echo);
  lexer.start_file();
  scan_result result;
  result.tokens = scan_tokens(lexer);
  result.echo = echo.str();
  return result;
}

struct scanner_case {
  const char* name;
  const char* text;
  const char* tokens;
  const char* echo;
};

void PrintTo(const scanner_case& c, std::ostream* os) { *os << c.name; }

const scanner_case scanner_cases[] = {
    {"small_model",
     ".model m\n.inputs a b\n.outputs y\n.names a b y\n11 1\n0- 1\n.end\n",
     "model id:m inputs id:a id:b outputs id:y names id:a id:b id:y NL 1 1 1 NL 0 - 1 NL end", ""},
    {"empty_lines_in_cover_give_one_line_end",
     ".names a y\n1 1\n\n\n\n0 0\n", "names id:a id:y NL 1 1 NL 0 0 NL", ""},
    {"empty_lines_between_header_lines_give_nothing",
     ".model m\n\n\n.inputs a\n\n.outputs y\n", "model id:m inputs id:a outputs id:y", ""},
    {"continued_names_line",
     ".names a \\\nb y\n11 1\n", "names id:a id:b id:y NL 1 1 1 NL", ""},
    {"comment_line_between_header_lines",
     ".inputs a\n# generated\n.outputs y\n", "inputs id:a outputs id:y", ""},
    {"comment_line_between_cover_rows",
     ".names a y\n1 1\n# note\n0 0\n", "names id:a id:y NL 1 1 NL 0 0 NL", ""},
    // On a line that names signals every blank-separated word is one name,
    // whatever its characters; the reader takes latch lines apart.
    {"names_of_any_characters",
     ".inputs q[0] a.b x-1 $abc$12$n5 3 data<2> u/v:w\n.outputs \xc3\xa9\n",
     "inputs id:q[0] id:a.b id:x-1 id:$abc$12$n5 id:3 id:data<2> id:u/v:w outputs id:\xc3\xa9", ""},
    {"cover_rows_stay_values", ".names q[0] 3 y\n1- 1\n", "names id:q[0] id:3 id:y NL 1 - 1 NL", ""},
    {"latch_line_words", ".latch d q re clk 2\n.end\n", "latch id:d id:q id:re id:clk id:2 end", ""},
    {"directive_word_on_a_line_of_names", ".inputs a .outputs y\n", "inputs id:a outputs id:y", ""},
    // A backslash ending the line continues it; elsewhere it is part of a name.
    {"backslashes_on_a_line_of_names", ".names a\\\nb\\c d\\ y\n11 1\n",
     "names id:a id:b\\c id:d\\ id:y NL 1 1 1 NL", ""},
    {"blanks_other_than_space_are_echoed", ".inputs a\fb\n", "inputs id:a id:b", "\f"},
    // Timing and attribute lines go, continuations and all, only where they
    // start a line.
    {"skipped_lines", ".names a y\n1 1\n.attr x \\\n y 1\n  .area 5\n0 0\n.inputs .wire\n",
     "names id:a id:y NL 1 1 NL 0 0 NL inputs id:.wire", ""},
    {"dot_splits_a_word", "a.b", "id:a id:b", "."},
    {"minus_splits_a_word", "x-1", "id:x - 1", ""},
    {"digit_cannot_start_a_name", "0ab a0", "0 id:ab id:a0", ""},
    {"directives_are_prefixes", ".modelx\n.exdc\n", "model id:x id:exdc NL", "."},
    {"names_use_at_and_underscore", "_a@1 @b", "id:_a@1 id:@b", ""},
    {"other_characters_are_echoed", "a $[3] b", "id:a id:b", "$[3]"},
    // Carriage returns of CRLF line ends still reach the log; the tokens are
    // those of the plain file.
    {"crlf_line_ends",
     ".model m\r\n.inputs a\r\n.names a y\r\n1 1\r\n\r\n0 0\r\n.end\r\n",
     "model id:m inputs id:a names id:a id:y NL 1 1 NL 0 0 NL end", "\r\r\r\r\r\r\r"},
    {"lone_carriage_return_is_echoed", "a\rb", "id:a id:b", "\r"},
    // Bytes above 127 (here UTF-8 text and the two extremes) are echoed,
    // never part of a name, and split the words they sit in.
    {"eight_bit_bytes_are_echoed", "caf\xc3\xa9 x\x80y\xff" "1", "id:caf id:x id:y 1",
     "\xc3\xa9\x80\xff"},
    // A continued header line stays a header line.
    {"continued_inputs_line",
     ".inputs a \\\nb\n.outputs y \\\n z\n.names a y\n1 1\n",
     "inputs id:a id:b outputs id:y id:z names id:a id:y NL 1 1 NL", ""},
    // Lines of blanks read like empty lines.
    {"blank_lines_in_cover",
     ".names a y\n1 1\n   \n\t\n0 0\n", "names id:a id:y NL 1 1 NL 0 0 NL", ""},
    {"blank_line_after_header", ".inputs a\n  \n.outputs y\n", "inputs id:a outputs id:y", ""},
    {"crlf_blank_line_in_cover",
     ".names a y\r\n1 1\r\n \r\n0 0\r\n", "names id:a id:y NL 1 1 NL 0 0 NL", "\r\r\r\r"},
    // A comment after a row ends at the line end, which still ends the row.
    {"comment_after_cover_row",
     ".names a b y\n11 1 # first\n00 1\n", "names id:a id:b id:y NL 1 1 1 NL 0 0 1 NL", ""},
    {"comment_after_names_line",
     ".names a y # the cover\n1 1\n", "names id:a id:y NL 1 1 NL", ""},
    {"comment_text_is_not_echoed", "a # $. \r\n", "id:a", ""},
    // The .model line names one model: words before its name that no token
    // takes a character of are echoed, and what follows the name reads as
    // the ordinary rules read it (a second name is a second identifier, for
    // the grammar to refuse).
    {"model_line_after_its_name", ".model m0 4}6\n.inputs a\n", "model id:m0 inputs id:a", "4}6"},
    {"model_line_before_its_name", "  .model >?86! \"( m\n", "model id:m", ">?86!\"("},
    {"model_line_second_name", ".model m x.y\n", "model id:m id:x id:y", "."},
    {"model_name_of_any_characters", ".model top$1.v\n", "model id:top$1.v", ""},
    {"model_name_alone_is_the_name", ".model 4}6\n", "model id:4}6", ""},
    // Texts that begin a longer form and stop short of it read as the
    // shorter forms they hold: a dot and letters that begin no directive, a
    // line end and the blanks of a line that is not blank, blanks and a dot
    // that no word follows, a backslash that no line end follows.
    {"dot_and_letters_mid_line", "a .mo b .namesx\n", "id:a id:mo id:b names id:x NL", "."},
    {"blanks_and_comment_line_in_cover", ".names a y\n1 1\n  \t# note\n  0 0\n",
     "names id:a id:y NL 1 1 NL 0 0 NL", ""},
    {"blanks_and_lone_dot_at_line_start", " . x\n  .\n", "id:x NL", ".."},
    {"backslash_before_blanks_and_comment", ".names a\\ \\#c\n1 1\n",
     "names id:a\\ id:1 id:1 NL", ""},
    {"backslash_before_carriage_return", ".names a\\\r b y\n", "names id:a\\ id:b id:y NL", "\r"},
    {"model_name_before_blanks", ".model 2 \n", "model id:2", ""},
    {"model_name_with_backslash_then_blank", ".model m\\ x\n", "model id:m\\ id:x", ""},
    {"skipped_line_word_with_backslash_then_blank", ".attr a\\ b\n.inputs c\n", "inputs id:c", ""},
    {"comment_line_at_the_end_without_line_end", ".names a y\n1 1\n\n  #c",
     "names id:a id:y NL 1 1 NL", ""},
};

class ScannerTable : public ::testing::TestWithParam<scanner_case> {};

TEST_P(ScannerTable, TokensAndEcho) {
  const scanner_case& c = GetParam();
  scan_result result = scan(c.text);
  EXPECT_EQ(result.tokens, c.tokens);
  EXPECT_EQ(result.echo, c.echo);
}

// A NUL byte in a word before the model name is echoed with the word; the
// scanner goes on to the name (it once matched nothing there, for ever).
TEST(BlifScanner, NulBeforeTheModelNameIsEchoed) {
  scan_result result = scan(std::string(".model \x01\0\0 m\n", 12));
  EXPECT_EQ(result.tokens, "model id:m");
  EXPECT_EQ(result.echo, std::string("\x01\0\0", 3));
}

TEST(BlifScanner, NulIsEchoed) {
  scan_result result = scan(std::string("a\0b", 3));
  EXPECT_EQ(result.tokens, "id:a id:b");
  EXPECT_EQ(result.echo, std::string(1, '\0'));
}

INSTANTIATE_TEST_SUITE_P(BlifScanner, ScannerTable, ::testing::ValuesIn(scanner_cases),
                         [](const ::testing::TestParamInfo<scanner_case>& info) {
                           return std::string(info.param.name);
                         });

TEST(BlifScanner, NewlineModeFollowsDirectivesAndContinuations) {
  std::istringstream in(".names a y\n.model m\n.inputs a \\\n");
  std::ostringstream echo;
  blif_scanner lexer(&in, &echo);
  lexer.start_file();
  EXPECT_EQ(lexer.yylex(), TOKEN_names);
  EXPECT_EQ(lexer.newline_mode(), 1);
  lexer.yylex();  // a
  lexer.yylex();  // y
  EXPECT_EQ(lexer.yylex(), TOKEN_NL);
  EXPECT_EQ(lexer.yylex(), TOKEN_model);
  EXPECT_EQ(lexer.newline_mode(), 0);
  lexer.yylex();  // m; the line end after it is skipped
  EXPECT_EQ(lexer.yylex(), TOKEN_inputs);
  EXPECT_EQ(lexer.newline_mode(), 0);
  lexer.yylex();  // a
  EXPECT_EQ(lexer.yylex(), 0);
  // A well-formed end leaves the mode at 1; the skipped continued line end
  // went back to the header's mode.
  EXPECT_EQ(lexer.newline_mode(), 0);
}

TEST(BlifScanner, LineNumbersCountEveryLineEnd) {
  std::istringstream in(".model m\n\n# c\n.inputs a \\\n  b\n.names a y\r\n1 1\n");
  std::ostringstream echo;
  blif_scanner lexer(&in, &echo);
  lexer.start_file();
  std::vector<std::pair<int, int>> seen;
  for (int token; (token = lexer.yylex()) != 0;) seen.push_back({token, lexer.lineno()});
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(seen[0], std::make_pair(int(TOKEN_model), 1));
  EXPECT_EQ(seen[2], std::make_pair(int(TOKEN_inputs), 4));
  EXPECT_EQ(seen[4], std::make_pair(int(TOKEN_ident), 5));    // b
  EXPECT_EQ(seen[5], std::make_pair(int(TOKEN_names), 6));
}

// One scanner serves both files of a run.
TEST(BlifScanner, SecondFileStartsFresh) {
  std::ostringstream echo;
  // The first file ends inside a comment and leaves the mode at 1.
  std::istringstream first(".names a y\n1 1\n.end\n# last words");
  blif_scanner lexer(&first, &echo);
  lexer.start_file();
  EXPECT_EQ(scan_tokens(lexer), "names id:a id:y NL 1 1 NL end");
  EXPECT_EQ(lexer.newline_mode(), 1);

  // The second starts with an empty line, on line 1.
  std::istringstream second("\n.model n\n.end\n");
  lexer.yyrestart(&second);
  lexer.start_file();
  EXPECT_EQ(lexer.yylex(), TOKEN_model);
  EXPECT_EQ(lexer.lineno(), 2);
  EXPECT_EQ(scan_tokens(lexer), "id:n end");
}

TEST(BlifScanner, LongIdentifierOutgrowsTheBuffer) {
  std::string name(100000, 'x');
  scan_result result = scan(".names " + name + "\n1\n");
  EXPECT_EQ(result.tokens, "names id:" + name + " NL 1 NL");
}

}  // namespace
