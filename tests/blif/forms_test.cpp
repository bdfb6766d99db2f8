// The BLIF that synthesis tools write: names of any characters, every
// .latch form, several .inputs and .outputs lines; and what the reader
// refuses or skips, with its messages and the run's status.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sstream>
#include <string>

#include "blif_reader_support.h"
#include "run_process.h"
#include "scoped_temp_dir.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Reads BLIF texts through read_blif_text and checks the automaton, the trace in the log and the
// error text. Some tests go on to write the machine with BLIF_put and compare the lines or read
// them back, so that reader and writer are held to the same form. Others put two files in a
// temporary directory and run the fsmfuse program there, to check its exit status, its messages
// and whether A_B.blif appears. The helper here gives the written form as a string, with "m" as
// the model name.
std::string written(const b_automaton& machine) {
  std::ostringstream os;
  machine.BLIF_put(os, 0, "m");
  return os.str();
}

// Each name used as the model name, an input, part of a latch output, in a
// cover continued on a second line; then read back from what the writer
// makes of the machine.
TEST(BlifForms, NamesOfAnyCharacters) {
  // Some of these look like other parts of the language: "0" and "-" are also cover symbols, and
  // "$true", "[", "<" or ":" could be cut off by a narrow scanner. Where a name is expected, each
  // must be read as one whole identifier.
  const char* const names[] = {"q[0]", "a.b",  "x-1",   "$abc$12$n5", "3",          "data<2>",
                               "u/v:w", "$true", "-",   "0",          "a\\b", "\xc3\xa9t\xc3\xa9"};
  // The loop variable is a std::string made from each char pointer, which is what lets the text
  // below be joined with +.
  for (const std::string n : names) {
    SCOPED_TRACE(n);
    blif_read r = read_blif_text(".model " + n + "\n.inputs " + n + "\n.outputs y\n.latch d " + n +
                                 "_q 1\n.names " + n + " \\\n " + n + "_q d\n10 1\n.names d y\n1 1\n.end\n");
    ASSERT_EQ(r.result, 0) << r.err;
    EXPECT_THAT(r.log, HasSubstr("6 --> " + n + "\n"));
    ASSERT_EQ(r.automaton->nb_input, 1);
    // The name must come back unchanged, with nothing escaped, shortened or replaced.
    EXPECT_EQ(r.automaton->nom_input(0), n);
    EXPECT_EQ(r.automaton->nom_state_var(0), n + "_q");
    // The cover's columns are the signals named: d = n AND NOT n_q.
    bddpp_manager* m = r.automaton->manager_associe();
    // Index 1 has to be the expression of d, the latch's input; the comparison below would fail on
    // the cover of y.
    Bddexpression* d = r.automaton->wood->Exp_table()[1];
    ASSERT_NE(d, nullptr);
    // The row "10" wants the first name at 1 and the second at 0. Had the continued line swapped
    // or lost a name, the result would be a different function, such as NOT n AND n_q.
    EXPECT_TRUE(d->bdd_exp ==
                m->Bdd_and(m->Bdd_var_by_name(n), m->Bdd_not(m->Bdd_var_by_name(n + "_q"))));

    // Reading the writer's own output shows that these names also survive being written, not only
    // being read.
    blif_read again = read_blif_text(written(*r.automaton));
    ASSERT_EQ(again.result, 0) << again.err;
    EXPECT_EQ(again.automaton->nom_input(0), n);
    EXPECT_EQ(again.automaton->nom_state_var(0), n + "_q");
  }
}

// One .latch line, what the reader must store for it, and how the writer must give it back. Type
// and control are empty when the line names no clock.
struct latch_case {
  const char* name;
  const char* line;
  // 0 and 1 are real values, 2 is don't care and 3 is unknown; 3 is also what a line without a
  // value gets.
  int initial_value;
  const char* type;
  const char* control;
  // The writer's form has the value spelled out even where the source left it off, so ".latch d q"
  // comes back as ".latch d q 3". Comments and continuations are gone.
  const char* written;
};

// GoogleTest finds this overload by the argument's type and prints the case's name on failure, in
// place of the raw bytes of the struct.
void PrintTo(const latch_case& c, std::ostream* os) { *os << c.name; }

const latch_case latch_cases[] = {
    {"value_0", ".latch d q 0", 0, "", "", ".latch d q 0"},
    {"value_1", ".latch d q 1", 1, "", "", ".latch d q 1"},
    {"dont_care", ".latch d q 2", 2, "", "", ".latch d q 2"},
    {"unknown", ".latch d q 3", 3, "", "", ".latch d q 3"},
    {"no_value_is_unknown", ".latch d q", 3, "", "", ".latch d q 3"},
    {"clock_without_value", ".latch d q re clk", 3, "re", "clk", ".latch d q re clk 3"},
    {"falling_edge", ".latch d q fe clk 1", 1, "fe", "clk", ".latch d q fe clk 1"},
    {"active_high", ".latch d q ah clk 0", 0, "ah", "clk", ".latch d q ah clk 0"},
    {"active_low", ".latch d q al clk 2", 2, "al", "clk", ".latch d q al clk 2"},
    {"asynchronous_global_clock", ".latch d q as NIL 3", 3, "as", "NIL", ".latch d q as NIL 3"},
    {"continued_line", ".latch d q \\\n re clk 0", 0, "re", "clk", ".latch d q re clk 0"},
    {"comment_after", ".latch d q re clk 1 # reset 1", 1, "re", "clk", ".latch d q re clk 1"},
};

class LatchTable : public ::testing::TestWithParam<latch_case> {};

TEST_P(LatchTable, ReadAndWritten) {
  const latch_case& c = GetParam();
  blif_read r = read_blif_text(std::string(".model m\n.inputs a clk\n.outputs y\n") + c.line +
                               "\n.names a q d\n11 1\n.names q y\n1 1\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  EXPECT_EQ(r.automaton->valeur_initiale_state_var(0), c.initial_value);
  EXPECT_EQ(r.automaton->clock.type, c.type);
  EXPECT_EQ(r.automaton->clock.control, c.control);
  // The trace tells 1 apart from the rest: it is logged under rule "14,2", while 0, 2 and 3 are
  // logged under "14".
  EXPECT_THAT(r.log, HasSubstr((c.initial_value == 1 ? "14,2" : "14") +
                               std::string(" --> valeur initiale ") +
                               std::to_string(c.initial_value) + "\n"));
  // The line breaks on both sides make this a match of the whole line, so an extra word at its end
  // would fail the test.
  EXPECT_THAT(written(*r.automaton), HasSubstr(std::string("\n") + c.written + "\n"));
}

INSTANTIATE_TEST_SUITE_P(BlifForms, LatchTable, ::testing::ValuesIn(latch_cases),
                         [](const ::testing::TestParamInfo<latch_case>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants them unique, which is why the table writes "value_0"
                           // and not "value 0".
                           return std::string(info.param.name);
                         });

// As read before: an initial value that starts the next line, a
// directive after it.
TEST(BlifForms, LatchValueOnTheNextLine) {
  // The 1 is taken as the latch's value because .names follows it on the same line. The grammar
  // tests expect a syntax error when the 1 stands alone on its line.
  blif_read r = read_blif_text(".model m\n.inputs a\n.latch d q\n1 .names a q d\n11 1\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  EXPECT_EQ(r.automaton->valeur_initiale_state_var(0), 1);
  // The latch line has no type or control, and the value borrowed from the next line must not be
  // taken for one.
  EXPECT_FALSE(r.automaton->clock.present());
}

// As read before: characters that no token takes, around a latch's
// initial value, are echoed where they stand and the value is the latch's.
TEST(BlifForms, LatchLineWithEchoedCharacters) {
  blif_read r = read_blif_text(".model m\n.inputs a\n.outputs y\n.latch a y %( 1 4}6\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  EXPECT_EQ(r.automaton->valeur_initiale_state_var(0), 1);
  // The order matters: "%(" is echoed after the trace of the latch's output and before that of its
  // value, with no line break between.
  EXPECT_THAT(r.log, HasSubstr("13 --> def var actuelle\n%(14,2 --> valeur initiale 1\n"));
  EXPECT_THAT(r.log, HasSubstr("4}6"));
}

TEST(BlifForms, SeveralHeaderLinesReadAsOneEach) {
  const std::string body = ".names a b y\n11 1\n.names c z\n1 1\n.end\n";
  blif_read tidy = read_blif_text(".model m\n.inputs a b c\n.outputs y z\n" + body);
  ASSERT_EQ(tidy.result, 0) << tidy.err;
  // The first header splits the inputs over two lines, one of them continued; the second puts an
  // .outputs line first and mixes the two kinds.
  for (const std::string header : {".inputs a\n.inputs b \\\n c\n.outputs y\n.outputs z\n",
                                   ".outputs y\n.inputs a b\n.outputs z\n.inputs c\n"}) {
    SCOPED_TRACE(header);
    blif_read r = read_blif_text(".model m\n" + header + body);
    ASSERT_EQ(r.result, 0) << r.err;
    // Equal logs mean that the grammar saw the same words in the same order as with one line of
    // each kind, so the scattered lines were joined before it ran.
    EXPECT_EQ(r.log, tidy.log);
    EXPECT_EQ(r.automaton->nb_input, 3);
    // The outputs keep the order in which the lines name them: y is 0 and z is 1.
    EXPECT_EQ(r.automaton->nom_output(1), "z");
  }
}

TEST(BlifForms, TimingAndAttributeLinesAreSkippedWithOneWarning) {
  // Three directives are to be skipped: .area, .attr with its continuation on the next line, and
  // an indented .delay. If the continuation were not skipped along with its line, "more words"
  // would reach the grammar as stray names.
  blif_read r = read_blif_text(
      ".model m\n.inputs a\n.outputs y\n.area 12\n.names a y\n1 1\n"
      ".attr src \"top.v:3\" \\\n  more words\n  .delay a NONINV 1 1 1 1 1 1\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("f.blif:4: warning: skipped the .area line, and any other timing"
                               " or attribute line"));
  // Equal first and last positions mean one warning for the three lines; it names the first of
  // them.
  EXPECT_EQ(r.err.find("warning"), r.err.rfind("warning"));
  EXPECT_EQ(r.automaton->nb_input, 1);
  // No word from the skipped lines may turn into a signal of the machine.
  EXPECT_EQ(r.automaton->nb_local, 0);
}

// What no merge can take: the file, the line, what the directive is and what
// to do instead, never a parser message; the run ends with status 1.
struct refusal_case {
  const char* name;
  const char* lines;  // after five lines of a machine
  // Counted in the whole file, so the first added line is 6. In "second_model" an .end and an
  // empty line come before it, which gives 8; in "after_a_continued_line" the two halves of .names
  // count as two lines, which gives 9.
  int line;
  const char* message;
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

const char* const flatten_advice =
    "add its .model to the file, or flatten the design to .names and .latch lines (in Yosys,"
    " \"flatten\" before \"write_blif\")";

const refusal_case refusal_cases[] = {
    {"subckt", ".subckt x a=a y=q\n", 6,
     "the .subckt line instantiates \"x\", which is neither a model of this file nor a"
     " gate-level cell of Yosys that fsmfuse reads"},
    {"gate", ".gate AND2 A=a B=clk Y=t\n", 6, ".gate instantiates a gate of a cell library"},
    {"mlatch", ".mlatch DFF D=a Q=q clk 0\n", 6, ".mlatch instantiates a latch of a cell library"},
    {"exdc", ".exdc\n.names a y\n1 1\n", 6, ".exdc starts an external don't-care network"},
    {"conn", ".conn a\n", 6, "a .conn line names two signals"},
    {"second_model", ".end\n\n.model other\n", 8, ".model starts a second model in one file"},
    {"start_kiss", ".start_kiss\n.i 1\n", 6, ".start_kiss starts a state table"},
    {"clock", ".clock clk\n", 6, ".clock declares clocks"},
    {"after_a_continued_line", ".names a \\\nt\n1 1\n.subckt x\n", 9,
     "the .subckt line instantiates \"x\""},
};

class RefusalTable : public ::testing::TestWithParam<refusal_case> {};

TEST_P(RefusalTable, MessageAndStatus) {
  const refusal_case& c = GetParam();
  const std::string machine = ".model m\n.inputs a clk\n.outputs y\n.names a y\n1 1\n";
  const std::string text = machine + c.lines + ".end\n";
  const std::string where = ":" + std::to_string(c.line) + ": ";
  // The case is checked twice: here in the reader, then below through the program, where the same
  // message must carry the real file name.
  blif_read r = read_blif_text(text);
  EXPECT_EQ(r.preparse_ok, 0);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.automaton, nullptr);
  EXPECT_THAT(r.err, HasSubstr("f.blif" + where + c.message));
  EXPECT_THAT(r.err, Not(HasSubstr("syntax error")));
  EXPECT_THAT(r.err, Not(HasSubstr("preparsing of blif file failed")));

  const scoped_temp_dir dir;
  // A.blif is the same machine without the refused lines, so the failure can only come from
  // B.blif.
  write_file(dir.file("A.blif"), machine + ".end\n");
  write_file(dir.file("B.blif"), text);
  process_options options;
  options.cwd = dir.path();
  // The arguments leave off the extension, while the messages and the files on disk have it.
  process_result run = run_process(FSMFUSE_BINARY, {"A", "B"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("B.blif" + where + c.message));
  EXPECT_THAT(run.err, HasSubstr("parsing error in file B.blif\n"));
  // A refused input must not leave a merged file behind, not even a partial one.
  EXPECT_FALSE(file_exists(dir.file("A_B.blif")));
}

INSTANTIATE_TEST_SUITE_P(BlifForms, RefusalTable, ::testing::ValuesIn(refusal_cases),
                         [](const ::testing::TestParamInfo<refusal_case>& info) {
                           return std::string(info.param.name);
                         });

TEST(BlifForms, RefusalOfHierarchySaysHowToFlatten) {
  // The other cases check only the start of the message; this one checks that it also carries the
  // advice.
  blif_read r = read_blif_text(".model m\n.subckt x\n.end\n");
  EXPECT_THAT(r.err, HasSubstr(flatten_advice));
}

// Two machines: on one clock they merge, the clock kept; on two they do not.
TEST(BlifForms, MachinesMergeOnOneClock) {
  // This machine drives x and the next one reads x, so merging them joins the two. The second
  // latch there has neither clock nor value, which lets the cases show what it takes over from the
  // first.
  const std::string clocked =
      ".model m\n.inputs clk a\n.outputs x\n.latch d q re clk 2\n.names a q d\n11 1\n"
      ".names q x\n1 1\n.end\n";
  const std::string plain = ".model n\n.inputs x\n.outputs z\n.latch e r\n.names x e\n1 1\n"
                            ".names r z\n1 1\n.end\n";
  struct pair_case {
    std::string first, second;
    int status;
    std::string expected;  // in the output, or on standard error
  };
  // A latch without a clock takes the other machine's, whichever file comes first: ".latch e r" is
  // written as "re clk 3", where 3 stands for the missing value. Inner names get inst0_ or inst1_
  // by the order of the files. The failing cases differ in edge, in clock signal, or have the
  // clock as an output of the other machine, and the messages quote the .latch line of each file
  // involved.
  const pair_case cases[] = {
      {clocked, plain, 0,
       ".inputs a clk\n.outputs z\n.latch inst0_d inst0_q re clk 2\n.latch inst1_e inst1_r re clk 3\n"},
      {plain, clocked, 0, ".latch inst0_e inst0_r re clk 3\n.latch inst1_d inst1_q re clk 2\n"},
      {clocked, clocked, 0, ".latch inst1_d inst1_q re clk 2\n"},
      {clocked, ".model n\n.inputs clk\n.latch e r fe clk 1\n.names r e\n0 1\n.end\n", 1,
       "cannot merge machines with different clocks: the latches of A.blif:4 are clocked by \"re"
       " clk\", those of B.blif:3 by \"fe clk\"; both machines must name the same latch type and"
       " clock signal\n"},
      {clocked, ".model n\n.inputs k\n.latch e r re k 1\n.names r e\n0 1\n.end\n", 1,
       "the latches of A.blif:4 are clocked by \"re clk\", those of B.blif:3 by \"re k\""},
      {clocked, ".model n\n.inputs a\n.outputs clk\n.names a clk\n1 1\n.end\n", 1,
       "cannot merge: the clock \"clk\" of the latches of A.blif:4 is an output of the other"
       " machine; a clock must be an input of both\n"},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.expected);
    const scoped_temp_dir dir;
    write_file(dir.file("A.blif"), c.first);
    write_file(dir.file("B.blif"), c.second);
    process_options options;
    options.cwd = dir.path();
    process_result run = run_process(FSMFUSE_BINARY, {"A", "B"}, options);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      const std::string output = read_file(dir.file("A_B.blif"));
      EXPECT_THAT(output, HasSubstr(c.expected));
      // fsmfuse reads back what it wrote, clock and initial values kept.
      blif_read back = read_blif_text(output);
      ASSERT_EQ(back.result, 0) << back.err;
      // The clock is "re clk" in the three cases that merge, so the same two checks serve for
      // them.
      EXPECT_EQ(back.automaton->clock.type, "re");
      EXPECT_EQ(back.automaton->clock.control, "clk");
    } else {
      EXPECT_THAT(run.err, HasSubstr(c.expected));
      // With two clocks there is no machine to write, so the output file must not exist.
      EXPECT_FALSE(file_exists(dir.file("A_B.blif")));
    }
  }
}

}  // namespace
