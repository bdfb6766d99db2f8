// The whole run: read two files, merge, write; and the runs that fail.
#include <gtest/gtest.h>

#include <string>

#include "run_process.h"
#include "scoped_temp_dir.h"

namespace {

const std::string data = std::string(FSMFUSE_SOURCE_DIR) + "/tests/automaton/data/";

process_result run_in(const std::string& dir, const std::vector<std::string>& args) {
  process_options options;
  options.cwd = dir;
  return run_process(FSMFUSE_BINARY, args, options);
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(RunSequence, MergesTwoFilesIntoTheExpectedFile) {
  const scoped_temp_dir dir;
  write_file(dir.file("f1.blif"), read_file(data + "f1.blif"));
  write_file(dir.file("f2.blif"), read_file(data + "f2.blif"));
  const std::string expected = read_file(data + "f1_f2.blif");

  process_result plain = run_in(dir.path(), {"f1", "f2"});
  ASSERT_EQ(0, plain.status) << plain.err;
  EXPECT_EQ(expected, read_file(dir.file("f1_f2.blif")));
  const std::string log = read_file(dir.file("f1_f2.log"));
  EXPECT_EQ(2, count_of(log, "1 --> definition finale"));

  process_result optimised = run_in(dir.path(), {"f1", "f2", "-O2"});
  ASSERT_EQ(0, optimised.status) << optimised.err;
  EXPECT_NE(std::string::npos,
            optimised.out.find("with boolean optimisation level: 2\n"));
  EXPECT_EQ(expected, read_file(dir.file("f1_f2.blif")));
}

// A file that does not parse: the message names it, the run fails, the
// second file is not read after a bad first one, and no output appears (an
// earlier output stays as it was).
TEST(RunSequence, AFileThatDoesNotParseFailsTheRun) {
  struct failure_case {
    const char* what;
    bool first_bad;
  };
  const std::string broken = ".model bad\n.inputs a\n.outputs y\n.names a y\n1 1\n";  // no .end
  for (const failure_case c : {failure_case{"first file", true}, failure_case{"second file", false}}) {
    SCOPED_TRACE(c.what);
    const scoped_temp_dir dir;
    write_file(dir.file("f1.blif"), c.first_bad ? broken : read_file(data + "f1.blif"));
    write_file(dir.file("f2.blif"), c.first_bad ? read_file(data + "f2.blif") : broken);
    write_file(dir.file("f1_f2.blif"), "earlier result\n");
    process_result r = run_in(dir.path(), {"f1", "f2"});
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos,
              r.err.find(std::string("parsing error in file ") + (c.first_bad ? "f1.blif" : "f2.blif")))
        << r.err;
    EXPECT_EQ("earlier result\n", read_file(dir.file("f1_f2.blif")));
    const std::string log = read_file(dir.file("f1_f2.log"));
    // The first file's trace is complete only when it parsed.
    EXPECT_EQ(c.first_bad ? 0 : 1, count_of(log, "1 --> definition finale"));
    EXPECT_EQ(c.first_bad ? 0 : 1, count_of(r.err, "parsing terminated ..."));
  }
}
