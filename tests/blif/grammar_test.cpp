// The grammar: its trace, its syntax errors, the latches and the automaton
// it builds, and the constructs the reader rejects.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "blif_reader_support.h"
#include "fatal.h"
#include "output_capture.h"
#include "run_process.h"
#include "scoped_temp_dir.h"

using ::testing::HasSubstr;

namespace {

// The trace of the model ".model m / .inputs a / .outputs y / .latch y s 0 /
// .names a s y / 11 1 / .end", up to and from the identifiers of its input line.
const std::string small_model_head =
    "6 --> m\n"
    "19 --> nom circuit\n"
    "2 --> definition nom declaration\n"
    "6 --> a\n"
    "5 --> creation liste ident\n";
const std::string small_model_tail =
    "3,2 --> definition liste inputs\n"
    "6 --> y\n"
    "5 --> creation liste ident\n"
    "4,2 --> definition liste output\n"
    "7 --> equation booleenne gen seule\n"
    "6 --> y\n"
    "12 --> def var suivante\n"
    "6 --> s\n"
    "13 --> def var actuelle\n"
    "14 --> valeur initiale 0\n"
    "9 --> def equation latch\n"
    "8 --> equation de latch\n"
    "7,2 --> ajout equation gen liste\n"
    "6 --> a\n"
    "5 --> creation liste ident\n"
    "6 --> s\n"
    "5,2 --> ajout ident liste\n"
    "6 --> y\n"
    "5,2 --> ajout ident liste\n"
    "11 --> def declaration bool\n"
    "18,2 --> operateur ``1 logique''\n"
    "17 -->  liste de var a 1 element\n"
    "18,2 --> operateur ``1 logique''\n"
    "17,2 -->  add var liste\n"
    "18,2 --> operateur ``1 logique''\n"
    "17,2 -->  add var liste\n"
    "16 --> produit\n"
    "15 --> premier produit\n"
    "10 --> def equation bool\n"
    "8 --> equation boolenne\n"
    "7,2 --> ajout equation gen liste\n"
    "1 --> definition finale\n";

TEST(BlifGrammar, TraceOfASmallModel) {
  blif_read r = read_blif_text(
      ".model m\n.inputs a\n.outputs y\n.latch y s 0\n.names a s y\n11 1\n.end\n");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.err, "preparsing file ...\nparsing terminated ...\n");
  EXPECT_EQ(r.log, small_model_head + small_model_tail);
  ASSERT_NE(r.automaton, nullptr);
  EXPECT_EQ(r.automaton->nb_state, 1);
  EXPECT_EQ(r.automaton->valeur_initiale_state_var(0), 0);
  EXPECT_EQ(r.automaton->nom_input(0), "a");
}

// Trace lines are gathered before they reach the log; a trace of several
// times the gathering buffer (64 KB), with lines of many lengths, comes out
// whole and in order.
TEST(BlifGrammar, LongTraceComesOutWhole) {
  std::string inputs, traced;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "x" + std::string(static_cast<std::size_t>(i % 97), 'k') +
                             std::to_string(i);
    inputs += " " + name;
    traced += "6 --> " + name + "\n5,2 --> ajout ident liste\n";
  }
  blif_read r = read_blif_text(".model m\n.inputs a" + inputs +
                               "\n.outputs y\n.latch y s 0\n.names a s y\n11 1\n.end\n");
  EXPECT_EQ(r.result, 0);
  ASSERT_GT(r.log.size(), std::size_t(3) << 16);
  EXPECT_EQ(r.log, small_model_head + traced + small_model_tail);
}

TEST(BlifGrammar, TraceOfOtherRulesAndLevel0) {
  const std::string text =
      ".model m\n.latch n s 1\n.names t\n.names s t n\n0 1\n1- 1\n.end\n";
  blif_read r = read_blif_text(text);
  EXPECT_EQ(r.result, 0) << r.err;
  EXPECT_THAT(r.log, HasSubstr("3 --> definition liste inputs vide\n"
                               "4 --> definition liste output vide\n"));
  EXPECT_THAT(r.log, HasSubstr("14,2 --> valeur initiale 1\n"));
  EXPECT_THAT(r.log, HasSubstr("11 --> def declaration bool\n10,2 --> def equation bool restreinte\n"));
  EXPECT_THAT(r.log, HasSubstr("18 --> operateur ``0 logique''\n"));
  EXPECT_THAT(r.log, HasSubstr("18,3 --> indiferent detecte :\n"));
  EXPECT_THAT(r.log, HasSubstr("15,2 --> OR produit\n"));

  blif_read quiet = read_blif_text(text, 0);
  EXPECT_EQ(quiet.result, 0);
  EXPECT_EQ(quiet.log, "");
  EXPECT_EQ(quiet.err, r.err);
}

// A file text and a piece of the message the reader must give for it.
struct message_case {
  const char* name;
  const char* text;
  const char* message;
};

void PrintTo(const message_case& c, std::ostream* os) { *os << c.name; }

const message_case syntax_cases[] = {
    {"start_of_file", "m\n.model m\n.end\n", "unexpected TOKEN_ident, expecting TOKEN_model"},
    {"after_model", ".model\n.end\n", "unexpected TOKEN_end, expecting TOKEN_ident"},
    {"after_inputs", ".model m\n.inputs\n.outputs y\n.end\n",
     "unexpected TOKEN_outputs, expecting TOKEN_ident"},
    {"after_latch_input", ".model m\n.latch a\n.end\n", "unexpected TOKEN_end, expecting TOKEN_ident"},
    {"inputs_after_a_cover", ".model m\n.outputs y\n.names y\n.inputs a\n.end\n",
     "unexpected TOKEN_inputs, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
    {"missing_end", ".model m\n.inputs a\n", "unexpected $end, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
    // The model is complete, and built, before the error is found.
    {"second_model", ".model m\n.end\n.end\n", "unexpected TOKEN_end, expecting $end"},
    // Latch lines of no BLIF form read as they always did.
    {"latch_value_not_a_value", ".model m\n.latch a b c\n.end\n",
     "unexpected TOKEN_ident, expecting TOKEN_ZERO or TOKEN_ONE"},
    {"latch_type_unknown", ".model m\n.latch a b xx clk 0\n.end\n",
     "unexpected TOKEN_ident, expecting TOKEN_ZERO or TOKEN_ONE"},
    {"latch_value_4", ".model m\n.latch a b re clk 4\n.end\n",
     "unexpected TOKEN_ident, expecting TOKEN_ZERO or TOKEN_ONE"},
    {"latch_with_six_words", ".model m\n.latch a b re clk 0 1\n.end\n",
     "unexpected TOKEN_ident, expecting TOKEN_ZERO or TOKEN_ONE"},
    {"latch_value_alone_on_the_next_line", ".model m\n.latch a b\n1\n.end\n",
     "unexpected TOKEN_NL, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
    {"latch_line_with_a_directive", ".model m\n.latch a b .end\n",
     "unexpected TOKEN_end, expecting TOKEN_ZERO or TOKEN_ONE"},
    {"value_after_latch_value", ".model m\n.latch a b 0 1\n.end\n",
     "unexpected TOKEN_ONE, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
    {"row_without_line_end", ".model m\n.names a y\n1 1 .end\n", "unexpected TOKEN_end, expecting TOKEN_NL"},
    {"other_directive", ".model m\n.foo\n.end\n",
     "unexpected TOKEN_ident, expecting TOKEN_latch or TOKEN_names or TOKEN_end"},
};

class SyntaxTable : public ::testing::TestWithParam<message_case> {};

TEST_P(SyntaxTable, Message) {
  const message_case& c = GetParam();
  blif_read r = read_blif_text(c.text);
  EXPECT_EQ(r.preparse_ok, 1);
  EXPECT_EQ(r.result, 1);
  EXPECT_THAT(r.err, HasSubstr(std::string("syntax error, ") + c.message + "\n"));
  // No machine, even where one was built at an ".end" before the error.
  EXPECT_EQ(r.automaton, nullptr);
  if (std::string(c.name) != "second_model") {
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("parsing terminated")));
  }
}

INSTANTIATE_TEST_SUITE_P(BlifGrammar, SyntaxTable, ::testing::ValuesIn(syntax_cases),
                         [](const ::testing::TestParamInfo<message_case>& info) {
                           return std::string(info.param.name);
                         });

TEST(BlifGrammar, EchoedCharactersInterleaveWithTraceLines) {
  blif_read r = read_blif_text(".model m\n.latch a b 0\n.names b a\n2 1\n.end\n");
  EXPECT_EQ(r.result, 0);
  EXPECT_THAT(r.log, HasSubstr("11 --> def declaration bool\n2"));
  // A latch line is read whole before the grammar is given its first
  // word; what the scanner echoes meanwhile (the carriage return of the
  // line end) still comes where it did, after the latch's trace lines.
  blif_read crlf = read_blif_text(".model m\r\n.latch a b 0\r\n.end\r\n");
  EXPECT_EQ(crlf.result, 0);
  EXPECT_THAT(crlf.log, ::testing::EndsWith("14 --> valeur initiale 0\n9 --> def equation latch\n"
                                           "8 --> equation de latch\n7,2 --> ajout equation gen liste\n"
                                           "\r1 --> definition finale\n\r"));
}

// A fatal error in the middle of a parse (a cover row longer than its
// names): the log then holds every trace line and echoed character written
// before it, in order, whether the process ends or the error is turned into
// an exception.
const char* const fatal_in_cover =
    ".model m\r\n.inputs a\r\n.outputs y\r\n.names a t\r\n1 1\r\n"
    ".names t y\r\n1 1 1\r\n.end\r\n";

// Reads `path` with its log in `log`, as the driver does.
int read_with_log(const std::string& path, std::ostream& log) {
  blif_reader reader(&log);
  std::ifstream in(path, std::ios::binary);
  return reader.read(in, path).status;
}

// A parse cut short by a fatal error leaves the reader's partial model
// behind, whether the process ends (as the program does by design) or the
// error is thrown; the leak checker is told not to count it.
struct untracked_allocations {
  untracked_allocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~untracked_allocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
};

TEST(BlifGrammarDeathTest, LogIsCompleteWhenAParseEndsTheProcess) {
  const scoped_temp_dir dir;
  const std::string path = dir.file("f.blif");
  write_file(path, fatal_in_cover);

  std::ostringstream expected;
  fatal_exit_handler previous =
      set_fatal_exit_handler([](int status) { throw fatal_exit_exception{status}; });
  {
    stderr_capture quiet;
    untracked_allocations partial_model;
    EXPECT_THROW(read_with_log(path, expected), fatal_exit_exception);
  }
  set_fatal_exit_handler(previous);
  const std::string before_the_error = expected.str();
  EXPECT_THAT(before_the_error, ::testing::EndsWith("\r16 --> produit\n15 --> premier produit\n"
                                                    "10 --> def equation bool\n"));
  EXPECT_EQ(std::count(before_the_error.begin(), before_the_error.end(), '\r'), 7);

  const std::string log_path = dir.file("f.log");
  EXPECT_EXIT(
      {
        untracked_allocations partial_model;
        std::ofstream log(log_path, std::ios::binary | std::ios::trunc);
        read_with_log(path, log);
      },
      ::testing::ExitedWithCode(1), "error in blif definition about y variable");
  EXPECT_EQ(read_file(log_path), before_the_error);
}

// A read that fails hands over no machine, and the machine of the read
// before it stays as it was.
TEST(BlifGrammar, FailedParseGivesNoAutomatonAndKeepsThePreviousOne) {
  blif_reader_session session;
  blif_read first = session.read(".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n");
  ASSERT_EQ(first.result, 0);
  blif_read second = session.read(".model n\n.inputs a\n");
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(second.automaton, nullptr);
  EXPECT_NE(second.declarations, nullptr);
  EXPECT_EQ(first.automaton->nb_input, 1);
  EXPECT_EQ(first.automaton->nb_output, 1);
}

TEST(BlifGrammar, TwoFilesOnOneReader) {
  blif_reader_session session;
  // The first file ends inside a comment; the second starts with an empty
  // line. Each reads as it would alone.
  blif_read first = session.read(".model m\n.latch d q 0\n.names q d\n0 1\n.end\n# done");
  ASSERT_EQ(first.result, 0) << first.err;
  blif_read second = session.read("\n.model n\n.latch e r 1\n.names r e\n1 1\n.end\n");
  ASSERT_EQ(second.result, 0) << second.err;
  ASSERT_NE(first.automaton, second.automaton);
  EXPECT_EQ(first.automaton->nom_state_var(0), "q");
  EXPECT_EQ(first.automaton->valeur_initiale_state_var(0), 0);
  EXPECT_EQ(second.automaton->nom_state_var(0), "r");
  EXPECT_EQ(second.automaton->valeur_initiale_state_var(0), 1);
  EXPECT_NE(first.automaton->manager_associe(), second.automaton->manager_associe());
}

TEST(BlifGrammar, InitialValuesFollowStateOrder) {
  blif_read r = read_blif_text(
      ".model m\n.latch a z 1\n.latch b y 0\n.latch c x 1\n"
      ".names z a\n1 1\n.names y b\n1 1\n.names x c\n1 1\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  ASSERT_EQ(r.automaton->nb_state, 3);
  EXPECT_EQ(r.automaton->nom_state_var(0), "z");
  EXPECT_EQ(r.automaton->valeur_initiale_state_var(0), 1);
  EXPECT_EQ(r.automaton->valeur_initiale_state_var(1), 0);
  EXPECT_EQ(r.automaton->valeur_initiale_state_var(2), 1);
}

// A read whose preparse fails, here on a file that cannot be opened, ends
// as a fatal error (thrown, as on the thread that reads ahead): the machine
// and the declarations of the read before it stay as they were, and the
// reader reads on.
TEST(BlifGrammar, FailedPreparseKeepsThePreviousDeclarations) {
  blif_reader_session session;
  blif_read first =
      session.read(".model m\n.inputs a\n.outputs y\n.latch a q 1\n.names q y\n1 1\n.end\n");
  ASSERT_EQ(first.result, 0) << first.err;
  std::string err;
  {
    stderr_capture captured;
    fatal_exit_throws throws;
    std::istringstream tokens(".model n\n.end\n");
    EXPECT_THROW((void)session.reader().read(tokens, "/nonexistent/f.blif"), fatal_exit_exception);
    err = captured.text();
  }
  EXPECT_THAT(err, HasSubstr("preparsing: cannot open /nonexistent/f.blif\n"));
  EXPECT_EQ(first.declarations->nb_input, 1);
  EXPECT_EQ(first.declarations->nb_state, 1);
  EXPECT_EQ(first.automaton->manager_associe(), first.declarations->manager_associe());
  EXPECT_EQ(first.automaton->nom_state_var(0), "q");
  EXPECT_EQ(first.automaton->valeur_initiale_state_var(0), 1);
  blif_read next = session.read(".model n\n.latch e r 0\n.names r e\n1 1\n.end\n");
  ASSERT_EQ(next.result, 0) << next.err;
  EXPECT_EQ(next.automaton->valeur_initiale_state_var(0), 0);
}

using BlifGrammarDeathTest = ::testing::Test;

TEST(BlifGrammarDeathTest, FailedPreparseStopsTheParse) {
  // Inputs and outputs overlap: the preparse reports them and the parse
  // ends the process before reading a token.
  blif_reader_session session;
  EXPECT_EXIT(session.read(".model m\n.inputs a b\n.outputs b a c\n.end\n", 1, "f.blif", false),
              ::testing::ExitedWithCode(1),
              "PARSING ERROR: sets of inputs and outputs are not exclusive !\n"
              " --> Found Signal\\(s\\): \\{a,b\\}\n\n"
              "preparsing of blif file failed ! aborting ...\n");
}

// After a read, the grammar never runs again on what that read's preparse
// found: when the next preparse fails, the parse stops.
TEST(BlifGrammarDeathTest, ParseWithoutNewPreparseStops) {
  blif_reader_session session;
  blif_read r = session.read(".model m\n.end\n");
  ASSERT_EQ(r.result, 0);
  std::istringstream tokens(".model m\n.end\n");
  EXPECT_EXIT((void)session.reader().read(tokens, "/nonexistent/f.blif"), ::testing::ExitedWithCode(1),
              "preparsing of blif file failed ! aborting ...");
}

// Constructs the reader refuses, each named with its file's line.
const message_case rejected_cases[] = {
    {"mixed_on_and_off_set", ".model m\n.inputs a b\n.outputs y\n.names a b y\n11 1\n00 0\n.end\n",
     ":4: the cover of \"y\" mixes off-set rows (output 0) with on-set rows"},
    {"mixed_with_short_row", ".model m\n.inputs a b\n.outputs y\n.names a b y\n11 0\n0\n.end\n",
     ":4: the cover of \"y\" mixes off-set rows"},
    {"two_latches_on_one_signal",
     ".model m\n.inputs a b\n.latch a s 0\n\n.latch b s 1\n.end\n",
     ":5: \"s\" is the output of two .latch lines"},
    {"latch_clocks_differ",
     ".model m\n.inputs a clk c2\n.latch a s re clk 0\n.latch a t fe clk 1\n.end\n",
     ":4: latch \"t\" is clocked by \"fe clk\" but latch \"s\" (line 3) is clocked by \"re clk\";"
     " the latches of a machine share one clock"},
    {"latch_controls_differ",
     ".model m\n.inputs a clk c2\n.latch a s re clk 0\n.latch a t re c2 1\n.end\n",
     ":4: latch \"t\" is clocked by \"re c2\" but latch \"s\" (line 3) is clocked by \"re clk\""},
    {"latch_without_clock_among_clocked",
     ".model m\n.inputs a clk\n.latch a s 0\n.latch a t re clk 1\n.end\n",
     ":4: latch \"t\" is clocked by \"re clk\" but latch \"s\" (line 3) names no clock"},
    {"clock_not_an_input", ".model m\n.inputs a\n.names a g\n1 1\n.latch a s re g 0\n.end\n",
     ":5: the clock \"g\" of latch \"s\" is not an input of the model"},
    {"cover_on_an_input", ".model m\n.inputs a b\n.names b a\n1 1\n.end\n",
     ":3: a cover defines \"a\", an input of the model"},
    {"cover_on_a_latch_output", ".model m\n.inputs a\n.latch a s 0\n.names a s\n1 1\n.end\n",
     ":4: a cover defines \"s\", the output of a latch"},
    {"two_covers_on_one_signal",
     ".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n# again\n.names a y\n0 1\n.end\n",
     ":7: a second cover defines \"y\""},
};

class RejectedTable : public ::testing::TestWithParam<message_case> {};

TEST_P(RejectedTable, ParseFailsWithMessage) {
  const message_case& c = GetParam();
  blif_read r = read_blif_text(c.text);
  EXPECT_EQ(r.preparse_ok, 1) << r.err;
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.automaton, nullptr);
  EXPECT_THAT(r.err, HasSubstr(std::string(c.message)));
  EXPECT_THAT(r.err, HasSubstr("f.blif" + std::string(c.message).substr(0, 3)));
}

INSTANTIATE_TEST_SUITE_P(BlifGrammar, RejectedTable, ::testing::ValuesIn(rejected_cases),
                         [](const ::testing::TestParamInfo<message_case>& info) {
                           return std::string(info.param.name);
                         });

// Files that plain BLIF writers produce and that the reader must read like
// their tidy counterpart: the same trace, carriage returns aside.
struct layout_case {
  const char* name;
  const char* text;
};

void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

const char* const tidy =
    ".model m\n.inputs a b c\n.outputs y z\n.names a b t\n11 1\n00 1\n"
    ".names t c y\n1- 1\n-1 1\n.names a z\n0 1\n.end\n";

const layout_case layout_cases[] = {
    {"crlf", ".model m\r\n.inputs a b c\r\n.outputs y z\r\n.names a b t\r\n11 1\r\n00 1\r\n"
             ".names t c y\r\n1- 1\r\n-1 1\r\n.names a z\r\n0 1\r\n.end\r\n"},
    {"continued_header_lines", ".model m\n.inputs a \\\n b \\\n c\n.outputs y \\\nz\n.names a b t\n11 1\n00 1\n"
                               ".names t c y\n1- 1\n-1 1\n.names a z\n0 1\n.end\n"},
    {"continued_cover_lines", ".model m\n.inputs a b c\n.outputs y z\n.names a \\\nb t\n11 \\\n1\n00 1\n"
                              ".names t c y\n1- 1\n-1 1\n.names a z\n0 1\n.end\n"},
    {"blank_lines", "\n  \n.model m\n\t\n.inputs a b c\n.outputs y z\n.names a b t\n11 1\n  \n00 1\n \t \n"
                    ".names t c y\n1- 1\n-1 1\n\n.names a z\n0 1\n   \n.end\n  \n"},
    {"comments", "# header\n.model m # name\n.inputs a b c # in\n.outputs y z\n.names a b t # and\n11 1 # one\n"
                 "# between rows\n00 1 # two\n.names t c y\n1- 1\n-1 1\n.names a z\n0 1\n.end # done\n"},
};

std::string without_carriage_returns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

class LayoutTable : public ::testing::TestWithParam<layout_case> {};

TEST_P(LayoutTable, ReadsLikeTheTidyFile) {
  blif_read expected = read_blif_text(tidy);
  ASSERT_EQ(expected.result, 0) << expected.err;
  blif_read r = read_blif_text(GetParam().text);
  EXPECT_EQ(r.result, 0) << r.err;
  EXPECT_EQ(without_carriage_returns(r.log), expected.log);
  ASSERT_NE(r.automaton, nullptr);
  EXPECT_EQ(r.automaton->nb_input, 3);
  EXPECT_EQ(r.automaton->nb_output, 2);
  EXPECT_EQ(r.automaton->nb_local, 1);
}

INSTANTIATE_TEST_SUITE_P(BlifGrammar, LayoutTable, ::testing::ValuesIn(layout_cases),
                         [](const ::testing::TestParamInfo<layout_case>& info) {
                           return std::string(info.param.name);
                         });

TEST(BlifGrammar, CrlfCarriageReturnsReachTheLog) {
  blif_read r = read_blif_text(layout_cases[0].text);
  EXPECT_EQ(std::count(r.log.begin(), r.log.end(), '\r'), 12);
}

}  // namespace
