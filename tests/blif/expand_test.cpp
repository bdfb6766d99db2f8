// Files that synthesis writes by default: hierarchies whose models are in
// the file, .conn lines, cells; made flat before reading, with messages that
// name the file's own lines.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sstream>
#include <string>

#include "blif_expand.h"
#include "blif_reader_support.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Feeds small BLIF texts to blif_expand, directly or through read_blif_memory, and checks the
// outcome at three levels: the flat text line by line, the automaton with its signal names, and
// the messages. Where behaviour counts more than names, machine_run steps the automaton through
// input values and the results are compared with plain arithmetic. Refused texts must give result
// 1 and a message with the line number of the text as it was given, not of the flattened one. The
// state_names helper gathers register names in state order so that one comparison covers both
// names and order.
std::vector<std::string> state_names(const b_automaton& m) {
  std::vector<std::string> names;
  for (int i = 0; i < m.nb_state; ++i) names.push_back(m.nom_state_var(i));
  return names;
}

TEST(BlifExpand, TextWithoutInstancesOrConnectionsIsLeftAlone) {
  std::ostringstream said;
  // The samples are the near misses: a plain model, two models with no instance between them, an
  // empty text, and the word .subckt inside a comment, which must not count as an instance.
  for (const char* text : {".model m\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n",
                           ".model a\n.end\n.model b\n.end\n", "", "# .subckt in a comment\n"}) {
    const blif_expansion x = blif_expand(text, "f.blif", said);
    EXPECT_EQ(x.result, blif_expansion::untouched) << text;
  }
  // The one stream is shared by the whole loop, so this single check shows that none of the four
  // texts drew a message.
  EXPECT_EQ(said.str(), "");
  // Two models and no instance: refused as ever, by the reader.
  blif_read r = read_blif_memory(".model a\n.inputs x\n.outputs y\n.names x y\n1 1\n.end\n"
                                 ".model b\n.end\n");
  EXPECT_EQ(r.result, 1);
  // The second .model is the seventh line of the joined text: six lines for model a, its .end
  // included, come first.
  EXPECT_THAT(r.err, HasSubstr("f.blif:7: .model starts a second model in one file"));
}

// A register model used twice, once inside a second level, beside an
// unused model; the top model is not the first of the file.
const char* const hierarchy =
    "# a counter bit\n"
    ".model bit\n"
    ".inputs clk t\n"
    ".outputs q\n"
    ".latch n q re clk 0\n"
    ".names t q n\n"
    "10 1\n"
    "01 1\n"
    ".end\n"
    ".model pair\n"
    ".inputs clk t\n"
    ".outputs q0 q1\n"
    ".subckt bit clk=clk t=t q=q0\n"
    ".names t q0 t1\n"
    "11 1\n"
    ".subckt bit clk=clk t=t1 q=q1\n"
    ".end\n"
    ".model top\n"
    ".inputs clk en\n"
    ".outputs c0 c1 c2\n"
    ".subckt pair clk=clk t=en q0=c0 q1=c1\n"
    ".cname low\n"
    ".names en c0 c1 t2\n"
    "111 1\n"
    ".subckt bit clk=clk t=t2 q=c2\n"
    ".end\n"
    ".model spare\n"
    ".inputs a\n"
    ".outputs b\n"
    ".conn a b\n"
    ".end\n";

TEST(BlifExpand, HierarchyIsFlattenedWithInstanceNames) {
  blif_read r = read_blif_memory(hierarchy);
  ASSERT_EQ(r.result, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("f.blif:27: warning: model \"spare\" is instantiated by no model"
                               " and is not read: the machine is the top model \"top\""));
  const b_automaton& m = *r.automaton;
  // Ports take the outer signal, other signals the instance's name.
  // (A latch output that is an output too is read as a register of its own.)
  EXPECT_THAT(state_names(m), ::testing::ElementsAre("c0@state", "c1@state", "c2@state"));
  std::ostringstream written;
  m.BLIF_put(written, 0, "m");
  // The .cname line after the pair instance names it "low", and that becomes the prefix of its
  // inner signal t1. The bit instances have no .cname and get the model's name and a number
  // instead.
  EXPECT_THAT(written.str(), HasSubstr("low.t1"));
  EXPECT_THAT(written.str(), HasSubstr("low.bit.1.n"));
  EXPECT_THAT(written.str(), HasSubstr("low.bit.2.n"));
  // The number does not start again at each level: the two bits inside "low" are 1 and 2, so the
  // one placed directly in top is 3.
  EXPECT_THAT(written.str(), HasSubstr("bit.3.n"));
  // A three-bit counter that counts while en is 1.
  machine_run run(m, {{"c0@state", 0}, {"c1@state", 0}, {"c2@state", 0}});
  for (int k = 1; k <= 9; ++k) {
    run.cycle({{"clk", 0}, {"en", k != 5}});
    // The count after cycle k is k, less one from cycle 5 on, because en is 0 in that cycle alone.
    // So cycles 4 and 5 both give 4, cycle 8 gives 7, and cycle 9 gives 8 % 8 = 0, which also
    // checks the wrap.
    const int expected = (k - (k >= 5)) % 8;
    EXPECT_EQ(run.reg("c0@state") + 2 * run.reg("c1@state") + 4 * run.reg("c2@state"), expected)
        << k;
  }
}

TEST(BlifExpand, TopLinesKeepTheirNumbersAndMadeLinesNameTheirSource) {
  // The flat text: the top model's own lines where they were.
  std::ostringstream said;
  const blif_expansion x = blif_expand(hierarchy, "f.blif", said);
  ASSERT_EQ(x.result, blif_expansion::expanded);
  std::istringstream lines(x.text);
  std::string line;
  // k is the line number counted from 1, so that it can be compared with the numbers messages use.
  for (int k = 1; std::getline(lines, line); ++k) {
    if (k == 23) {
      EXPECT_EQ(line, ".names en c0 c1 t2");
    }
    // These lines are blanked, not removed; removing one would shift the lines below it and their
    // numbers. They are the .model line of bit (2), top's .subckt and .cname lines (21, 22, 25),
    // top's .end (26) and the .conn inside the unused model (30).
    if (k == 2 || k == 21 || k == 22 || k == 25 || k == 26 || k == 30) {
      EXPECT_EQ(line, "") << k;
    }
  }
  // A message about a line made from an instance names the model's line.
  blif_read r = read_blif_memory(
      ".model sub\n.inputs a\n.outputs y\n.names a y\n1 1\n.names a y\n0 1\n.end\n"
      ".model top\n.inputs x\n.outputs z\n.subckt sub a=x y=z\n.end\n");
  EXPECT_EQ(r.result, 1);
  // The line is that of the second .names inside sub, but the signal is "z", because the instance
  // ties sub's port y to z. A maintainer should expect such messages to mix the inner line with
  // the outer name.
  EXPECT_THAT(r.err, HasSubstr("f.blif:6: a second cover defines \"z\""));
  // Two cells driving one signal: the second .subckt line.
  r = read_blif_memory(".model m\n.inputs clk a\n.outputs y\n.subckt $_DFF_P_ C=clk D=a Q=y\n"
                       ".subckt $_DFF_P_ C=clk D=a Q=y\n.end\n");
  EXPECT_EQ(r.result, 1);
  // The message speaks of .latch lines although the file has only .subckt lines: the flip-flop
  // cells reach this check as latches, and the line number still leads back to the second cell.
  EXPECT_THAT(r.err, HasSubstr("f.blif:5: \"y\" is the output of two .latch lines"));
}

TEST(BlifExpand, ConnIsABuffer) {
  blif_read r = read_blif_memory(
      ".model m\n.inputs a b\n.outputs y z\n.subckt $_AND_ A=a B=b Y=w\n.conn w y\n.conn a z\n"
      ".end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  // The register list is empty because the model holds no state. Output y passes through the
  // cell's w and then a .conn, while z is connected straight to an input, so both kinds of source
  // are covered.
  machine_run run(*r.automaton, {});
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) {
      const auto out = run.cycle({{"a", a}, {"b", b}});
      EXPECT_EQ(out.at("y"), a & b);
      EXPECT_EQ(out.at("z"), a);
    }
}

TEST(BlifExpand, AsynchronousResetIsSaidOnceWithItsLine) {
  blif_read r = read_blif_memory(
      ".model m\n.inputs clk rn d\n.outputs q p\n.subckt $_DFF_PN0_ C=clk R=rn D=d Q=q\n"
      ".subckt $_DFFSR_PPP_ C=clk S=d R=rn D=d Q=p\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("f.blif:4: warning: the flip-flop \"q\" ($_DFF_PN0_) resets"
                               " asynchronously"));
  EXPECT_THAT(r.err, HasSubstr("async2sync"));
  EXPECT_EQ(r.err.find("warning: the flip-flop"), r.err.rfind("warning: the flip-flop"));
}

// One text that must be refused. The name is only shown by SCOPED_TRACE, so it may hold spaces,
// and the message may be just the beginning of the real one, since it is looked up as a substring.
struct refusal_case {
  const char* name;
  const char* text;
  const char* message;
};

const refusal_case refusals[] = {
    {"model not in the file",
     ".model m\n.inputs a\n.outputs y\n.subckt adder a=a s=y\n.end\n",
     "f.blif:4: the .subckt line instantiates \"adder\", which is neither a model of this file"},
    {"unknown Yosys cell", ".model m\n.inputs a\n.outputs y\n.subckt $_MUX4_ A=a Y=y\n.end\n",
     "f.blif:4: the .subckt line instantiates \"$_MUX4_\""},
    {"latch cell",
     ".model m\n.inputs e d\n.outputs q\n.subckt $_DLATCH_P_ E=e D=d Q=q\n.end\n",
     "f.blif:4: \"$_DLATCH_P_\" is a level-sensitive latch, which a synchronous machine cannot"
     " hold: in Yosys, \"clk2fflogic\""},
    {"recursion",
     ".model top\n.inputs a\n.outputs y\n.subckt b a=a y=y\n.end\n"
     ".model b\n.inputs a\n.outputs y\n.subckt c a=a y=y\n.end\n"
     ".model c\n.inputs a\n.outputs y\n.subckt b a=a y=y\n.end\n",
     "f.blif:14: model \"b\" instantiates itself"},
    {"unknown port",
     ".model top\n.inputs a\n.outputs y\n.subckt s a=a y=y w=a\n.end\n"
     ".model s\n.inputs a\n.outputs y\n.names a y\n1 1\n.end\n",
     "f.blif:4: \"s\" has no pin \"w\" (its pins: a y)"},
    {"cell pin missing", ".model m\n.inputs a\n.outputs y\n.subckt $_AND_ A=a Y=y\n.end\n",
     "f.blif:4: the $_AND_ cell leaves its input B unconnected"},
    {"malformed pin", ".model m\n.inputs a\n.outputs y\n.subckt $_NOT_ A Y=y\n.end\n",
     "f.blif:4: \"A\" on the .subckt line is not PIN=SIGNAL"},
    {"two edges",
     ".model m\n.inputs c d\n.outputs q p\n.subckt $_DFFE_PP_ C=c D=d E=d Q=q\n"
     ".subckt $_DFFE_NP_ C=c D=d E=d Q=p\n.end\n",
     "f.blif:5: the flip-flop \"p\" ($_DFFE_NP_) is clocked by the falling edge of \"c\" but \"q\""
     " (line 4) by the rising edge of \"c\"; a machine runs on one edge of one clock: in Yosys,"
     " \"clk2fflogic\""},
    {"a latch and a cell on two edges",
     ".model m\n.inputs c d\n.outputs q p\n.latch d q fe c 0\n.subckt $_DFF_P_ C=c D=d Q=p\n.end\n",
     "f.blif:5: the flip-flop \"p\" ($_DFF_P_) is clocked by the rising edge of \"c\" but \"q\""
     " (line 4) by the falling edge of \"c\""},
    {"two clocks",
     ".model m\n.inputs c k d\n.outputs q p\n.subckt $_SDFF_PP0_ C=c R=d D=d Q=q\n"
     ".subckt $_SDFF_PP0_ C=k R=d D=d Q=p\n.end\n",
     "f.blif:5: the flip-flop \"p\" ($_SDFF_PP0_) is clocked by the rising edge of \"k\""},
    {"clock not an input",
     ".model m\n.inputs c d\n.outputs q\n.names c d g\n11 1\n.subckt $_DFF_PP0_ C=g R=d D=d Q=q\n"
     ".end\n",
     "f.blif:6: the clock \"g\" of the flip-flop \"q\" ($_DFF_PP0_) is not an input of the model"},
    {"cell library gate in a model",
     ".model top\n.inputs a\n.outputs y\n.subckt s a=a y=y\n.end\n"
     ".model s\n.inputs a\n.outputs y\n.gate inv A=a Y=y\n.end\n",
     "f.blif:9: .gate instantiates a gate of a cell library"},
    {"model twice",
     ".model top\n.inputs a\n.outputs y\n.subckt s a=a y=y\n.end\n"
     ".model s\n.end\n.model s\n.end\n",
     "f.blif:8: a second model \"s\" (the first is on line 6)"},
    {"conn of one name", ".model m\n.inputs a\n.outputs y\n.conn a\n.end\n",
     "f.blif:4: a .conn line names two signals"},
};

TEST(BlifExpand, WhatIsRefusedSaysWhereAndWhy) {
  for (const refusal_case& c : refusals) {
    SCOPED_TRACE(c.name);
    blif_read r = read_blif_memory(c.text);
    EXPECT_EQ(r.result, 1);
    // A zero here places the refusal in the preparse, before the grammar could give a syntax error
    // of its own.
    EXPECT_EQ(r.preparse_ok, 0);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // The specific message has to stand by itself, without the general one about a failed preparse
    // after it.
    EXPECT_THAT(r.err, Not(HasSubstr("preparsing of blif file failed")));
  }
}

// Models that each instantiate the next twice: the flat machine doubles
// with each, and is refused once it is too large, quickly.
TEST(BlifExpand, HierarchyTooLargeFlatIsRefused) {
  // Both instances are chained through t, so m0 is m1 applied twice. With m40 an inverter, the
  // flat machine would hold 2^40 of them, about 10^12. The test can only finish if the limit stops
  // the work long before the text is complete.
  std::string text =
      ".model m0\n.inputs a\n.outputs y\n.subckt m1 a=a y=t\n.subckt m1 a=t y=y\n.end\n";
  // Writes m1 to m39, where m39 instantiates m40; the leaf is added after the loop, which ends the
  // chain.
  for (int k = 1; k < 40; ++k) {
    const std::string me = "m" + std::to_string(k), next = "m" + std::to_string(k + 1);
    text += ".model " + me + "\n.inputs a\n.outputs y\n.subckt " + next + " a=a y=t\n.subckt " +
            next + " a=t y=y\n.end\n";
  }
  text += ".model m40\n.inputs a\n.outputs y\n.names a y\n0 1\n.end\n";
  blif_read r = read_blif_memory(text);
  EXPECT_EQ(r.result, 1);
  EXPECT_THAT(r.err, HasSubstr("f.blif:1: the hierarchy of this model, made flat, passes 256 MiB"));
}

// Each instance's names are its own even where the file already uses the
// names the rule would give.
TEST(BlifExpand, InstanceNamesStayUnique) {
  // Top already has a signal s.1.w, exactly what the first instance of s would call its inner w.
  // If the two were merged, that signal would have two covers. The first instance even reads the
  // outer s.1.w as its input, so a mix-up would also tie the instance to itself.
  blif_read r = read_blif_memory(
      ".model top\n.inputs a\n.outputs y z\n.names a s.1.w\n1 1\n.subckt s a=s.1.w y=y\n"
      ".subckt s a=a y=z\n.end\n"
      ".model s\n.inputs a\n.outputs y\n.names a w\n0 1\n.names w y\n1 1\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  machine_run run(*r.automaton, {});
  for (int a = 0; a < 2; ++a) {
    const auto out = run.cycle({{"a", a}});
    // s inverts once, in w, and then copies. Output y also passes through the outer copy s.1.w =
    // a, which changes nothing, so both outputs are NOT a.
    EXPECT_EQ(out.at("y"), !a);
    EXPECT_EQ(out.at("z"), !a);
  }
}

}  // namespace
