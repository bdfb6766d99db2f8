// The options that show a merge before it is trusted: their command-line
// forms, the report of a pair whose names almost meet, the dry run, the run
// without a log, and where a syntax error is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fsmfuse.h"
#include "merge_report.h"
#include "options.h"
#include "run_process.h"
#include "scoped_temp_dir.h"

namespace {

// The trailing slash is part of the value, so a file name can be appended to it directly.
const std::string data = std::string(FSMFUSE_SOURCE_DIR) + "/tests/driver/data/";

// A valid machine with no latch. It stands in wherever a test needs an input that parses, so a
// failure must come from the options or from the other file.
const char* kMachine = ".model m\n.inputs a\n.outputs b\n.names a b\n1 1\n.end\n";

// The program starts with the temporary directory as its working directory. Bare names such as "a"
// therefore resolve there, and the files it writes beside them land there too.
process_result run_in(const scoped_temp_dir& dir, const std::vector<std::string>& args) {
  process_options options;
  options.cwd = dir.path();
  return run_process(FSMFUSE_BINARY, args, options);
}

// -A leaves out "." and ".." but shows other dot files, so a hidden leftover would fail a
// comparison too. Since the output is captured and not a terminal, ls prints one name per line in
// sorted order.
std::string listing(const scoped_temp_dir& dir) {
  return run_process("/bin/ls", {"-A", dir.path()}).out;
}

// The reader's lines for two files read whole.
const std::string kReadTwice =
    "preparsing file ...\nparsing terminated ...\npreparsing file ...\nparsing terminated ...\n";

// Takes names without ".blif", as the command line does. Working on copies keeps the merged file,
// log and picture out of the source tree.
void copy_pair(const scoped_temp_dir& dir, const std::string& a, const std::string& b) {
  write_file(dir.file(a + ".blif"), read_file(data + a + ".blif"));
  write_file(dir.file(b + ".blif"), read_file(data + b + ".blif"));
}

// Compared whole, so a change to near_a, near_b or the report's wording must be made here too. The
// counts can be checked by hand: inputs are 6 + 3, less 2 wired and 2 shared, giving 5; outputs
// are 3 + 5, less 2 wired away and 1 ORed, giving 5; latches are 2 + 1 = 3.
const std::string kNearReport =
    "merge of near_a.blif (inst0) and near_b.blif (inst1) into near_a_near_b.blif\n"
    "machines:\n"
    "  near_a.blif: 6 inputs, 3 outputs, 2 latches, 5 covers, clock \"re clk\", initial values "
    "0: 1, 1: 0, 2 (don't care): 1, 3 (unknown): 0\n"
    "  near_b.blif: 3 inputs, 5 outputs, 1 latches, 7 covers, clock \"re clk\", initial values "
    "0: 0, 1: 0, 2 (don't care): 0, 3 (unknown): 1\n"
    "  result near_a_near_b.blif: 5 inputs, 5 outputs, 3 latches, 13 covers, clock \"re clk\", "
    "initial values 0: 1, 1: 0, 2 (don't care): 1, 3 (unknown): 1\n"
    "wires: 2 (1 into near_a.blif, 1 into near_b.blif)\n"
    "  near_b.n1 -> near_a.n1, read by 1: cover done\n"
    "  near_a.req -> near_b.req, read by 1: latch seen\n"
    "outputs wired away: 2\n"
    "  near_b.n1 becomes inst1_n1\n"
    "  near_a.req becomes inst0_req\n"
    "inputs kept: 5 (2 shared)\n"
    "  Ack: near_a.blif\n"
    "  clk: both (shared)\n"
    "  data1: near_a.blif\n"
    "  data_0: near_a.blif\n"
    "  mode: both (shared)\n"
    "outputs kept: 5 (1 ORed)\n"
    "  done: both (ORed)\n"
    "  t: near_a.blif\n"
    "  ack: near_b.blif\n"
    "  data[0]: near_b.blif\n"
    "  data[1]: near_b.blif\n"
    "ORed outputs: 1\n"
    "  done\n"
    "  warning: 1 output is driven by both near_a.blif and near_b.blif: the result drives the "
    "OR of the two, which is rarely meant\n"
    "near misses: 4\n"
    "  near_a.Ack (input) and near_b.ack (output) differ only in case: not wired\n"
    "  near_a.data1 (input) and near_b.data[1] (output) differ only in the spelling of a bus "
    "index: not wired\n"
    "  near_a.data_0 (input) and near_b.data[0] (output) differ only in the spelling of a bus "
    "index: not wired\n"
    "  near_a.t (output) is an internal signal of near_b.blif (inst1_t): not wired\n"
    "loops: 0\n";

}  // namespace

// Options are words beginning with "--" before the two names; the forms
// without them read as they always did (command_line_test).
TEST(MergeOptions, CommandLineForms) {
  // out and err are the complete streams, not fragments, so an extra line on either one fails the
  // case.
  struct option_case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string unknown = " (fsmfuse --help lists the options)\n";
  // Options match as whole words, so "--reports" is not taken for "--report", and of several bad
  // ones the first is named: "--dot" passes, then "--no" is reported and "--y" is not. The rows
  // about names use a missing "--x.blif", because the error text then proves the word was taken as
  // a name. In the dry run with zz missing, no "preparsing" line precedes the error, so the
  // missing second file is found before the first is parsed.
  const std::vector<option_case> cases = {
      {"help", {"--help"}, 0, fsmfuse_options_help_text() + "\n", ""},
      {"help before names", {"--help", "a", "b"}, 0, fsmfuse_options_help_text() + "\n", ""},
      {"version", {"--version"}, 0, fsmfuse_version_text() + "\n", ""},
      {"unknown option", {"--x", "a", "b"}, 1, "", "fsmfuse: unknown option --x" + unknown},
      {"unknown form", {"--report=xml", "a", "b"}, 1, "",
       "fsmfuse: unknown option --report=xml" + unknown},
      {"a prefix is no option", {"--reports", "a", "b"}, 1, "",
       "fsmfuse: unknown option --reports" + unknown},
      {"the first bad one", {"--dot", "--no", "--y", "a", "b"}, 1, "",
       "fsmfuse: unknown option --no" + unknown},
      {"options and no name", {"--report"}, 1, "", fsmfuse_usage_text() + "\n"},
      {"options and one name", {"--dry-run", "a"}, 1, "", fsmfuse_usage_text() + "\n"},
      {"-h after options", {"--dot", "-h"}, 0, fsmfuse_help_text() + "\n", ""},
      {"after the names, still a name", {"a", "--x"}, 1,
       "parsing of a.blif and --x.blif with boolean optimisation level: 0\n",
       "cannot open input file --x.blif: No such file or directory\n"},
      {"a name after --", {"--", "--x", "b"}, 1,
       "parsing of --x.blif and b.blif with boolean optimisation level: 0\n",
       "cannot open input file --x.blif: No such file or directory\n"},
      {"dry run, missing input", {"--dry-run", "a", "zz"}, 1, "",
       "cannot open input file zz.blif: No such file or directory\n"},
      {"the hint repeats the options", {"--no-log", "a.blif", "b"}, 1,
       "parsing of a.blif.blif and b.blif with boolean optimisation level: 0\n",
       "cannot open input file a.blif.blif: No such file or directory\n(a.blif is a file: fsmfuse appends \".blif\" to the "
       "names it is given; the command meant is probably: fsmfuse --no-log a b)\n"},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so files left by one cannot show up in the listing of the
    // next.
    const scoped_temp_dir dir;
    write_file(dir.file("a.blif"), kMachine);
    write_file(dir.file("b.blif"), kMachine);
    const process_result r = run_in(dir, c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
    // None of these runs gets as far as a merge, so neither an output nor a log may appear beside
    // the two inputs.
    EXPECT_EQ("a.blif\nb.blif\n", listing(dir));
  }
}

// Every kind of near miss, an accidental match, an output both drive and
// shared inputs, in the report's text form; a dry run writes nothing, and
// the same report comes with a merge on standard error.
TEST(MergeReport, NearPairReportedInFull) {
  const scoped_temp_dir dir;
  copy_pair(dir, "near_a", "near_b");
  // The optimisation level goes after the names, unlike the "--" options. In a dry run standard
  // output holds the report alone, without the "parsing of ..." line that an ordinary run prints
  // there, and the reader's lines stay on standard error.
  const process_result dry = run_in(dir, {"--dry-run", "near_a", "near_b", "-O2"});
  EXPECT_EQ(0, dry.status);
  EXPECT_EQ(kNearReport, dry.out);
  EXPECT_EQ(kReadTwice, dry.err);
  EXPECT_EQ("near_a.blif\nnear_b.blif\n", listing(dir));

  // A bad level is announced before any file is read, then skipped: the report is the same as with
  // -O2.
  const process_result bad_level = run_in(dir, {"--dry-run", "near_a", "near_b", "-O9"});
  EXPECT_EQ(kNearReport, bad_level.out);
  EXPECT_EQ(" optimisation mode param has not a correct syntax: skipping ...\n" + kReadTwice,
            bad_level.err);

  const process_result plain = run_in(dir, {"near_a", "near_b"});
  // Must be read before the next run, which writes to the same name.
  const std::string merged = read_file(dir.file("near_a_near_b.blif"));
  const process_result reported = run_in(dir, {"--report", "near_a", "near_b"});
  EXPECT_EQ(0, reported.status);
  EXPECT_EQ(plain.out, reported.out);
  // With a real merge the report moves to the end of standard error, so standard output stays
  // identical to that of a run without --report.
  EXPECT_EQ(plain.err + kNearReport, reported.err);
  EXPECT_EQ(merged, read_file(dir.file("near_a_near_b.blif")));
}

// The loop lines of the report are the run's own warnings.
TEST(MergeReport, LoopsAsTheRunPrintsThem) {
  const scoped_temp_dir dir;
  copy_pair(dir, "loop_a", "loop_b");
  const process_result plain = run_in(dir, {"loop_a", "loop_b"});
  // The chain is printed until it returns to its first signal, inst0_x. The text ends in a
  // newline, which the JSON check below has to drop.
  const std::string warning =
      "warning: combinational loop closed by the wires: inst0_x (wire) <- inst1_x (loop_b.blif) "
      "<- inst1_y (wire) <- inst0_y (loop_a.blif) <- inst0_x\n";
  // Fatal on purpose: the later checks compare with this text and mean nothing if the plain run
  // words it differently.
  ASSERT_EQ(kReadTwice + warning, plain.err);
  const process_result dry = run_in(dir, {"--dry-run", "loop_a", "loop_b"});
  EXPECT_EQ(0, dry.status);
  EXPECT_EQ(kReadTwice + warning, dry.err);
  // The leading newline ties "loops: 1" to the start of a line, and the warning follows as an
  // indented line of its own.
  EXPECT_NE(std::string::npos, dry.out.find("\nloops: 1\n  " + warning));
  // In JSON the same warning is one array element, so its final newline is cut off with substr. It
  // contains no quotes or backslashes, so it can be searched for unescaped.
  const process_result json = run_in(dir, {"--dry-run=json", "loop_a", "loop_b"});
  EXPECT_NE(std::string::npos,
            json.out.find("\"loops\": [\n    \"" + warning.substr(0, warning.size() - 1) + "\"\n  ]"));
}

// A dry run that would fail says why with status 1, and writes nothing; a
// refused pair still gets its report.
TEST(MergeReport, DryRunRefusals) {
  // q is an output here and an input of clocked_b, so the pair has a wire to report although the
  // clocks differ. Both .latch lines are the fourth of their file, hence ":4" twice in the
  // message.
  const std::string clocked_a =
      ".model a\n.inputs clk d\n.outputs q\n.latch d q re clk 0\n.end\n";
  const std::string clocked_b =
      ".model b\n.inputs clk2 q\n.outputs r\n.latch q r fe clk2 1\n.end\n";  // r registered
  // out_begins is a prefix of standard output and err_ends a suffix of standard error, because the
  // report and the reader's lines around them are not spelled out here. An empty out_begins marks
  // a case without a report.
  struct refusal_case {
    const char* name;
    std::string a, b;
    std::string out_begins, err_ends;
  };
  const std::vector<refusal_case> cases = {
      {"different clocks", clocked_a, clocked_b,
       "merge of a.blif (inst0) and b.blif (inst1) into a_b.blif\n",
       "cannot merge machines with different clocks: the latches of a.blif:4 are clocked by "
       "\"re clk\", those of b.blif:4 by \"fe clk2\"; both machines must name the same latch "
       "type and clock signal\n"},
      {"syntax error", kMachine, ".model b\n.inputs a\n", "",
       "b.blif:2: syntax error at the end of the file\n"
       "syntax error, unexpected $end, expecting TOKEN_latch or TOKEN_names or TOKEN_end\n"
       "parsing error in file b.blif\n"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    const scoped_temp_dir dir;
    write_file(dir.file("a.blif"), c.a);
    write_file(dir.file("b.blif"), c.b);
    // --dot is added so that the listing below also shows that a refused dry run draws no picture.
    const process_result r = run_in(dir, {"--dry-run", "--dot", "a", "b"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(c.out_begins, r.out.substr(0, c.out_begins.size()));
    if (!c.out_begins.empty()) {
      EXPECT_NE(std::string::npos, r.out.find("  result: refused: cannot merge machines"));
      // r is an output and a latch output: the latch is named as in the file.
      EXPECT_NE(std::string::npos, r.out.find("  a.q -> b.q, read by 1: latch r\n"));
    }
    // Must be fatal: with a shorter text the subtraction below would wrap around and substr would
    // throw.
    ASSERT_GE(r.err.size(), c.err_ends.size());
    EXPECT_EQ(c.err_ends, r.err.substr(r.err.size() - c.err_ends.size()));
    EXPECT_EQ("a.blif\nb.blif\n", listing(dir));
  }
}

// --no-log: the same output, messages and status, and no log; an earlier
// log is left as it was. --dot writes the picture beside the output.
TEST(MergeReport, NoLogAndPicture) {
  const scoped_temp_dir dir;
  copy_pair(dir, "near_a", "near_b");
  const process_result plain = run_in(dir, {"near_a", "near_b"});
  const std::string merged = read_file(dir.file("near_a_near_b.blif"));
  // Planted after the plain run, so that run cannot write its own log over it. If the text
  // survives the next run, --no-log neither truncated the file nor appended to it.
  write_file(dir.file("near_a_near_b.log"), "earlier\n");
  const process_result quiet = run_in(dir, {"--no-log", "--dot", "near_a", "near_b"});
  EXPECT_EQ(plain.status, quiet.status);
  EXPECT_EQ(plain.out, quiet.out);
  EXPECT_EQ(plain.err, quiet.err);
  EXPECT_EQ(merged, read_file(dir.file("near_a_near_b.blif")));
  EXPECT_EQ("earlier\n", read_file(dir.file("near_a_near_b.log")));
  const std::string dot = read_file(dir.file("near_a_near_b.dot"));
  // Position 0 means the file begins with this line, with the graph named after the merged
  // machine.
  EXPECT_EQ(0u, dot.find("digraph \"near_a_near_b\" {"));
  // The same two wires, in the same direction, as in the text report.
  for (const char* wire : {"near_b.n1 -> near_a.n1", "near_a.req -> near_b.req"})
    EXPECT_NE(std::string::npos, dot.find(wire)) << wire;
  EXPECT_NE(std::string::npos, dot.find("data[0..1]"));  // a bus, one port
}

// A syntax error says first where the grammar stopped.
TEST(SyntaxErrorPlace, LineAndWord) {
  // line is the first line of the message without its newline; the test adds that when searching.
  struct place_case {
    const char* name;
    std::string text;
    std::string line;
  };
  const std::vector<place_case> cases = {
      {"truncated after a row", ".model m\n.inputs a\n.outputs b\n.names a b\n1 1\n",
       "b.blif:5: syntax error at the end of the file"},
      {"truncated inside a line", ".model m\n.inputs a\n.outputs b\n.names a b\n1 1",
       "b.blif:5: syntax error at the end of the file"},
      {"a word after .end", ".model m\n.inputs a\n.outputs b\n.names a b\n1 1\n.end junk\n",
       "b.blif:6: syntax error at \"junk\""},
      {"a latch line too short",
       ".model m\n.inputs a\n.outputs b\n.latch a\n.names a b\n1 1\n.end\n",
       "b.blif:5: syntax error at \".names\""},
      {"after blank lines and a comment",
       ".model m\n.inputs a\n.outputs b\n.names a b\n1 1\n\n# c\n\n.inputs c\n.end\n",
       "b.blif:9: syntax error at \".inputs\""},
      {"an empty file", "", "b.blif:1: syntax error at the end of the file"},
      {"a continued line", ".model m\n.inputs a\n.outputs b\n.names a b\n1 1\n.end \\\nmore\n",
       "b.blif:7: syntax error at \"more\""},
  };
  for (const place_case& c : cases) {
    SCOPED_TRACE(c.name);
    const scoped_temp_dir dir;
    write_file(dir.file("a.blif"), kMachine);
    write_file(dir.file("b.blif"), c.text);
    const process_result r = run_in(dir, {"a", "b"});
    EXPECT_EQ(1, r.status);
    // One search string spans both messages, so the place must come directly before the parser's
    // own line.
    const std::size_t at = r.err.find(c.line + "\nsyntax error, unexpected ");
    EXPECT_NE(std::string::npos, at) << r.err;
    // Searching from at requires this line to come after the place. If the place was not found, at
    // is npos and this search fails as well, without throwing.
    EXPECT_NE(std::string::npos, r.err.find("\nparsing error in file b.blif\n", at));
  }
}

TEST(NearMissKey, SpellingsOfABusIndexMeet) {
  // Within a group the key ignores letter case, the kind of bracket, a single underscore before
  // the index and leading zeros: "d[00]" meets "d0".
  const std::vector<std::vector<std::string>> same = {
      {"d[0]", "d<0>", "d(0)", "d_0", "d0", "D[0]", "d[00]"},
      {"Ack", "ack", "ACK"},
      {"data[12]", "data_12", "DATA12"},
  };
  // Comparing with the first name is enough, since equality carries over to the rest of the group.
  for (const auto& names : same)
    for (const std::string& n : names) EXPECT_EQ(near_miss_key(names[0]), near_miss_key(n)) << n;
  // What the key must keep: the index and its presence, the base name, and a second underscore.
  // "d_0" and "d__0" stay apart because one underscore at most counts as the separator.
  const std::vector<std::pair<std::string, std::string>> apart = {
      {"d[0]", "d[1]"}, {"d0", "e0"}, {"d_0", "d__0"}, {"x", "y"}, {"0", "_0"}, {"d[0]", "d"}};
  for (const auto& p : apart)
    EXPECT_NE(near_miss_key(p.first), near_miss_key(p.second)) << p.first << " " << p.second;
}
