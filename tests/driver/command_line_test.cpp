// The command line as a user meets it: arguments, texts, warnings, files.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <string>
#include <vector>

#include "fsmfuse.h"
#include "run_sequence.h"
#include "run_process.h"
#include "scoped_temp_dir.h"

namespace {

const std::string kUsage =
    "missing input filename in parameter !\n\nsyntax :\n\n"
    "       fsmfuse <filename1> <filename2> [-Ox] \n\n   or fsmfuse -v\n\n   or fsmfuse -h";
const std::string kVersion = "fsmfuse : version  0.0.6";
const std::string kHelp =
    "        fsmfuse: merge two blif FSMs\n\n                    version 0.0.6"
    "\n   syntax:\n\n         fsmfuse <filename1> <filename2> [-0x]\n\n"
    "         or fsmfuse -v\n\n         or fsmfuse -h\n\n   options:\n\n"
    "      -h : this help\n\n      -v : version\n\n"
    "      -Ox :boolean optimisation level of generated code\n"
    "          (x=0: no optim., x=2: better)";

const char* kMachine =
    ".model m\n.inputs a\n.outputs b\n.names a b\n1 1\n.end\n";

process_result run_in(const scoped_temp_dir& dir, const std::vector<std::string>& args) {
  process_options options;
  options.cwd = dir.path();
  return run_process(FSMFUSE_BINARY, args, options);
}

std::string progress(const std::string& in1, const std::string& in2, int level) {
  return "parsing of " + in1 + " and " + in2 +
         " with boolean optimisation level: " + std::to_string(level) + "\n";
}

}  // namespace

TEST(MessageTexts, MatchByteForByte) {
  EXPECT_EQ(kUsage, fsmfuse_usage_text());
  EXPECT_EQ(kVersion, fsmfuse_version_text());
  EXPECT_EQ(kHelp, fsmfuse_help_text());
}

struct BoxCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// Help and version go to standard output, usage to standard error, when no
// display is available; nothing is created in the working directory.
TEST(CommandLine, BoxesWithoutDisplay) {
  const std::vector<BoxCase> cases = {
      {"no argument", {}, 1, "", kUsage + "\n"},
      {"one argument", {"a"}, 1, "", kUsage + "\n"},
      {"help", {"-h"}, 0, kHelp + "\n", ""},
      {"help ignores the rest", {"-h", "a", "b", "c", "d"}, 0, kHelp + "\n", ""},
      {"version", {"-v"}, 0, kVersion + "\n", ""},
      {"version ignores the rest", {"-v", "x"}, 0, kVersion + "\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const scoped_temp_dir dir;
    process_result r = run_in(dir, c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("", run_process("/bin/ls", {"-A", dir.path()}).out);
  }
}

TEST(CommandLine, EmptyDisplayVariableMeansNoDisplay) {
  process_options options;
  options.set_env["DISPLAY"] = "";
  process_result r = run_process(FSMFUSE_BINARY, {"-v"}, options);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(kVersion + "\n", r.out);
}

TEST(CommandLine, UnreachableDisplayFallsBackToTerminal) {
  process_options options;
  options.set_env["DISPLAY"] = ":987";  // no server there
  process_result r = run_process(FSMFUSE_BINARY, {"-h"}, options);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(kHelp + "\n", r.out);
}

struct LevelCase {
  std::vector<std::string> args;
  int level;
  std::string warning;
};

TEST(CommandLine, LevelAndWarnings) {
  const std::string syntax = " optimisation mode param has not a correct syntax: skipping ...\n";
  const std::string too_many = " too many parameters ! skipping ...\n";
  const std::vector<LevelCase> cases = {
      {{"a", "b"}, 0, ""},
      {{"a", "b", "-O0"}, 0, ""},
      {{"a", "b", "-O1"}, 1, ""},
      {{"a", "b", "-O2"}, 2, ""},
      {{"a", "b", "-O3"}, 3, ""},
      {{"a", "b", "-O4"}, 0, syntax},
      {{"a", "b", "-o1"}, 0, syntax},
      {{"a", "b", "-O2 "}, 0, syntax},
      {{"a", "b", "-O3", "x"}, 0, too_many},
      {{"a", "b", "x", "y", "z"}, 0, too_many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : "two arguments");
    const scoped_temp_dir dir;
    write_file(dir.file("a.blif"), kMachine);
    write_file(dir.file("b.blif"), kMachine);
    process_result r = run_in(dir, c.args);
    EXPECT_EQ(c.warning + progress("a.blif", "b.blif", c.level), r.out);
  }
}

// Names are used exactly as typed: no extension is stripped or looked for.
TEST(CommandLine, DerivedFileNames) {
  struct NameCase {
    std::vector<std::string> args;
    std::string in1, in2, output, log;
  };
  const std::vector<NameCase> cases = {
      {{"a", "b"}, "a.blif", "b.blif", "a_b.blif", "a_b.log"},
      {{"a.blif", "b"}, "a.blif.blif", "b.blif", "a.blif_b.blif", "a.blif_b.log"},
      {{"a", "-h"}, "a.blif", "-h.blif", "a_-h.blif", "a_-h.log"},
      {{"my machine", "r%s%d"}, "my machine.blif", "r%s%d.blif", "my machine_r%s%d.blif",
       "my machine_r%s%d.log"},
      {{"\xc3\xa9t\xc3\xa9", "q\"'"}, "\xc3\xa9t\xc3\xa9.blif", "q\"'.blif",
       "\xc3\xa9t\xc3\xa9_q\"'.blif", "\xc3\xa9t\xc3\xa9_q\"'.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in1);
    const scoped_temp_dir dir;
    write_file(dir.file(c.in1), kMachine);
    write_file(dir.file(c.in2), kMachine);
    process_result r = run_in(dir, c.args);
    EXPECT_EQ(progress(c.in1, c.in2, 0), r.out);
    EXPECT_TRUE(file_exists(dir.file(c.output)));
    EXPECT_TRUE(file_exists(dir.file(c.log)));
  }
}

// A missing input is reported (the name shown literally, "%" included), the
// run fails, and files of an earlier run are left exactly as they were.
TEST(CommandLine, MissingInputLeavesEarlierFilesAlone) {
  struct MissingCase {
    std::vector<std::string> args;
    std::vector<std::string> present;
    std::string missing;
    std::string output, log;
  };
  const std::vector<MissingCase> cases = {
      {{"a", "b"}, {"a.blif"}, "b.blif", "a_b.blif", "a_b.log"},
      {{"a", "b"}, {"b.blif"}, "a.blif", "a_b.blif", "a_b.log"},
      {{"a", "b"}, {}, "a.blif", "a_b.blif", "a_b.log"},
      {{"50%d", "b"}, {"b.blif"}, "50%d.blif", "50%d_b.blif", "50%d_b.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    const scoped_temp_dir dir;
    for (const auto& name : c.present) write_file(dir.file(name), kMachine);
    write_file(dir.file(c.output), "earlier output");
    write_file(dir.file(c.log), "earlier log");
    process_result r = run_in(dir, c.args);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(progress(c.args[0] + ".blif", c.args[1] + ".blif", 0), r.out);
    EXPECT_EQ("cannot open input file " + c.missing + ": No such file or directory\n", r.err);
    EXPECT_EQ("earlier output", read_file(dir.file(c.output)));
    EXPECT_EQ("earlier log", read_file(dir.file(c.log)));
  }
}

// The names typed are used as they are; when one is a file already, the
// message says that ".blif" is appended and which command was meant.
TEST(CommandLine, TypedExtensionIsPointedOut) {
  const std::string missing = ": No such file or directory\n";
  struct typed_case {
    std::vector<std::string> args;
    std::vector<std::string> present;
    std::string err;
  };
  const std::string appends = " is a file: fsmfuse appends \".blif\" to the names it is given";
  const std::vector<typed_case> cases = {
      {{"a.blif", "b.blif"}, {"a.blif", "b.blif"},
       "cannot open input file a.blif.blif" + missing + "(a.blif" + appends +
           "; the command meant is probably: fsmfuse a b)\n"},
      {{"a", "b.blif", "-O2"}, {"a.blif", "b.blif"},
       "cannot open input file b.blif.blif" + missing + "(b.blif" + appends +
           "; the command meant is probably: fsmfuse a b -O2)\n"},
      {{"notes.txt", "b"}, {"notes.txt", "b.blif"},
       "cannot open input file notes.txt.blif" + missing + "(notes.txt" + appends + ")\n"},
      {{"a.blif", "b"}, {"b.blif"}, "cannot open input file a.blif.blif" + missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const scoped_temp_dir dir;
    for (const auto& name : c.present) write_file(dir.file(name), kMachine);
    process_result r = run_in(dir, c.args);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(c.err, r.err);
  }
}

TEST(CommandLine, DirectoryAsInputIsReported) {
  const scoped_temp_dir dir;
  write_file(dir.file("a.blif"), kMachine);
  run_process("/bin/mkdir", {dir.file("b.blif")});
  process_result r = run_in(dir, {"a", "b"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("cannot open input file b.blif: Is a directory\n", r.err);
  EXPECT_FALSE(file_exists(dir.file("a_b.blif")));
  EXPECT_FALSE(file_exists(dir.file("a_b.log")));
}

// The run hands freed memory back once after each machine read is released
// (both, before the composite is written), and the result is unchanged.
TEST(RunSequence, FreedMemoryIsHandedBackAfterEachMachineRead) {
  static int calls = 0;
  calls = 0;
  set_free_memory_release([] { ++calls; });
  const std::string data = std::string(FSMFUSE_SOURCE_DIR) + "/tests/automaton/data/";
  const scoped_temp_dir dir;
  std::ifstream input1(data + "f1.blif"), input2(data + "f2.blif");
  atomic_output_file output(dir.file("f1_f2.blif"));
  atomic_output_file log(dir.file("f1_f2.log"), atomic_output_file::kind::log);
  ASSERT_TRUE(log.is_open());
  run_request request{input1, input2, output, log, data + "f1.blif", data + "f2.blif", 0, "f1_f2"};
  EXPECT_EQ(0, run_sequence(request));
  set_free_memory_release(nullptr);
  EXPECT_EQ(2, calls);
  EXPECT_EQ(read_file(data + "f1_f2.blif"), read_file(dir.file("f1_f2.blif")));
}

namespace {

// The processors this test may use, and the first of them alone; false when
// there is only one (nothing is then read ahead).
bool usable_and_first(cpu_set_t& all, cpu_set_t& one) {
  if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2) return false;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  return true;
}

struct merge_outcome {
  process_result run;
  std::string log;
  std::string output;  // empty when no output was written
};

// Merges the texts `a` and `b` in a fresh directory; confined to the
// processors `only` when given, and to `all` again afterwards.
merge_outcome merge_texts(const std::string& a, const std::string& b, const cpu_set_t* only,
                          const cpu_set_t& all) {
  const scoped_temp_dir dir;
  write_file(dir.file("a.blif"), a);
  write_file(dir.file("b.blif"), b);
  merge_outcome m;
  if (only) {
    EXPECT_EQ(0, sched_setaffinity(0, sizeof *only, only));
  }
  m.run = run_in(dir, {"a", "b"});
  if (only) {
    EXPECT_EQ(0, sched_setaffinity(0, sizeof all, &all));
  }
  if (file_exists(dir.file("a_b.log"))) m.log = read_file(dir.file("a_b.log"));
  if (file_exists(dir.file("a_b.blif"))) m.output = read_file(dir.file("a_b.blif"));
  return m;
}

void expect_same(const merge_outcome& pinned, const merge_outcome& free) {
  EXPECT_EQ(pinned.run.status, free.run.status);
  EXPECT_EQ(pinned.run.out, free.run.out);
  EXPECT_EQ(pinned.run.err, free.run.err);
  // Compared whole, reported by size: the texts are long.
  EXPECT_TRUE(pinned.log == free.log) << pinned.log.size() << " against " << free.log.size();
  EXPECT_TRUE(pinned.output == free.output)
      << pinned.output.size() << " against " << free.output.size();
}

}  // namespace

// The second input is read beside the first when the process may use a
// second processor. Whatever either file holds, the run must be the one of
// reading the files in turn, as a run confined to one processor does: the
// same status, texts, log and output.
TEST(RunSequence, ReadingAheadChangesNothingSeen) {
  cpu_set_t all, one;
  if (!usable_and_first(all, one)) GTEST_SKIP() << "one processor: nothing is read ahead";

  const std::string first =
      ".model a\n.inputs x\n.outputs y\n.latch n s 0\n.names x s n\n11 1\n"
      ".names s y\n1 1\n.end\n";
  const std::string second = ".model b\n.inputs y\n.outputs z\n.names y z\n0 1\n.end\n";
  // Rejected by the grammar (the reader returns), by the reader's own
  // checks, refused by the preparser (the reader returns), and by the
  // preparser (the run ends at once).
  const std::string syntax = ".model b\n.inputs y\n.outputs z\n.latch y\n.names y z\n0 1\n.end\n";
  const std::string twice = ".model b\n.inputs y\n.outputs z\n.names y z\n1 1\n.names y z\n0 1\n.end\n";
  const std::string refused = ".model b\n.inputs y\n.outputs z\n.names y z\n1 1\n.exdc\n.end\n";
  const std::string clash = ".model b\n.inputs y\n.outputs y\n.end\n";
  // Lines that only the scanner echoes into the log, and enough rows for
  // the trace to fill its buffer several times and to pass what the held
  // lines may take of memory (2 MB of log), so that the rest waits in a file.
  std::string large = ".model b\n.inputs y\n.outputs z\n";
  for (int k = 0; k < 6000; ++k)
    large += ".names y w" + std::to_string(k) + "\n1 1 %~\n";
  large += ".names y z\n0 1\n.end\n";

  struct Case {
    const char* name;
    std::string a, b;
    int status;
    std::string err_has;
  };
  const std::vector<Case> cases = {
      {"both read", first, second, 0, "parsing terminated ...\npreparsing file ..."},
      {"second large", first, large, 0, ""},
      {"first does not parse", syntax, second, 1, "parsing error in file a.blif"},
      {"second does not parse", first, syntax, 1, "parsing error in file b.blif"},
      {"second rejected", first, twice, 1, "b.blif:6: a second cover defines \"z\""},
      {"second refused", first, refused, 1, "b.blif:6: .exdc starts"},
      {"first refused, second rejected", refused, twice, 1, "a.blif:6: .exdc starts"},
      {"second ends the run", first, clash, 1, "not exclusive"},
      {"first ends the run", clash, second, 1, "not exclusive"},
      {"first fails, second ends the run", syntax, clash, 1, "parsing error in file a.blif"},
      {"first ends the run, second large", clash, large, 1, "not exclusive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const merge_outcome free = merge_texts(c.a, c.b, nullptr, all);
    const merge_outcome pinned = merge_texts(c.a, c.b, &one, all);
    EXPECT_EQ(c.status, free.run.status);
    EXPECT_NE(std::string::npos, free.run.err.find(c.err_has)) << free.run.err;
    expect_same(pinned, free);
  }
}

// Files may not grow past a limit (here a process limit; a full file system
// acts alike). The held log lines of the second file then do not all fit in
// the log, which must fail as reading in turn fails it. The log is not
// whole, so the run fails and leaves neither an output nor a log.
TEST(RunSequence, ReadingAheadWhenTheLogCannotGrow) {
  cpu_set_t all, one;
  if (!usable_and_first(all, one)) GTEST_SKIP() << "one processor: nothing is read ahead";
  // The second file's trace is about 1 MB, the merged machine about 100 KB.
  const std::string first = ".model a\n.inputs x\n.outputs y\n.names x y\n1 1\n.end\n";
  std::string second = ".model b\n.inputs y\n.outputs z\n";
  for (int k = 0; k < 3000; ++k) second += ".names y w" + std::to_string(k) + "\n1 1\n";
  second += ".names y z\n0 1\n.end\n";
  const rlim_t limit = 400 * 1024;

  rlimit old_limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
  rlimit small = old_limit;
  small.rlim_cur = limit;
  // Writes past the limit fail instead of ending the process.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  const merge_outcome free = merge_texts(first, second, nullptr, all);
  const merge_outcome pinned = merge_texts(first, second, &one, all);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old_limit));
  signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(pinned.log.empty());
  EXPECT_EQ(1, pinned.run.status);
  EXPECT_NE(std::string::npos, pinned.run.err.find("cannot write log file a_b.log: File too large\n"))
      << pinned.run.err;
  EXPECT_TRUE(pinned.output.empty());
  expect_same(pinned, free);
}
