// Merging with deferred comparisons writes the very bytes of merging with
// every comparison node built: random machine pairs, real circuits, and a
// machine whose logic needs a comparison node after its batch numbered it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bddpp.h"
#include "fsmfuse.h"
#include "run_process.h"
#include "scoped_temp_dir.h"

namespace {

// Runs the whole tool on dir/a.blif and dir/b.blif in a child process, with
// comparisons deferred or built; returns the merged file's bytes.
std::string merge(const std::string& dir, bool deferred) {
  std::string out = deferred ? "deferred" : "literal";
  run_process("/bin/mkdir", {"-p", dir + "/" + out});
  run_process("/bin/cp", {dir + "/a.blif", dir + "/b.blif", dir + "/" + out});
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir((dir + "/" + out).c_str()) != 0) _exit(126);
    unsetenv("DISPLAY");
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(125);
    bddpp_manager::Set_deferred_comparisons_default(deferred);
    char arg0[] = "fsmfuse", arg1[] = "a", arg2[] = "b";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    _exit(fsmfuse_main(3, argv));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << " run failed";
  return read_file(dir + "/" + out + "/a_b.blif");
}

void expect_same_bytes(const std::string& a_text, const std::string& b_text) {
  scoped_temp_dir dir;
  write_file(dir.file("a.blif"), a_text);
  write_file(dir.file("b.blif"), b_text);
  std::string literal = merge(dir.path(), false);
  std::string deferred = merge(dir.path(), true);
  ASSERT_FALSE(literal.empty());
  EXPECT_TRUE(literal == deferred) << "merged files differ in " << dir.path();
  // Kept for a look at both results.
  if (literal != deferred) dir.keep();
}

// A random acyclic machine: covers over inputs, latch outputs and earlier
// signals. `names` gives the pool its signals are drawn from, so that two
// machines share inputs, drive outputs of the same name and feed each other.
std::string random_machine(std::mt19937& rng, const std::string& tag,
                           const std::vector<std::string>& inputs,
                           const std::vector<std::string>& outputs, int locals, int latches) {
  std::ostringstream f;
  f << ".model " << tag << "\n.inputs";
  for (const auto& i : inputs) f << ' ' << i;
  f << "\n.outputs";
  for (const auto& o : outputs) f << ' ' << o;
  f << '\n';
  std::vector<std::string> sources = inputs;
  std::vector<std::string> defined;
  for (int l = 0; l < latches; ++l) {
    f << ".latch " << tag << "_n" << l << ' ' << tag << "_q" << l << ' ' << (rng() % 2) << '\n';
    sources.push_back(tag + "_q" + std::to_string(l));
  }
  for (int k = 0; k < locals; ++k) defined.push_back(tag + "_t" + std::to_string(k));
  for (const auto& o : outputs) defined.push_back(o);
  for (int l = 0; l < latches; ++l) defined.push_back(tag + "_n" + std::to_string(l));
  for (const auto& d : defined) {
    int width = 1 + static_cast<int>(rng() % std::min<std::size_t>(4, sources.size()));
    std::vector<std::string> ins;
    for (int w = 0; w < width; ++w) {
      const std::string& s = sources[rng() % sources.size()];
      if (std::find(ins.begin(), ins.end(), s) == ins.end()) ins.push_back(s);
    }
    f << ".names";
    for (const auto& s : ins) f << ' ' << s;
    f << ' ' << d << '\n';
    int rows = 1 + static_cast<int>(rng() % 3);
    const char value = rng() % 4 == 0 ? '0' : '1';
    for (int r = 0; r < rows; ++r) {
      for (std::size_t w = 0; w < ins.size(); ++w) f << "01-"[rng() % 3];
      f << ' ' << value << '\n';
    }
    sources.push_back(d);
  }
  f << ".end\n";
  return f.str();
}

}  // namespace

TEST(DeferredMerge, RandomPairsGiveIdenticalFiles) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // b reads a's outputs o0, o1 and shares inputs i0, i1; both drive o2.
    std::vector<std::string> a_in = {"i0", "i1", "i2"}, a_out = {"o0", "o1", "o2"};
    std::vector<std::string> b_in = {"i0", "i1", "o0", "o1"}, b_out = {"o2", "p0"};
    if (round % 3 == 0) a_in.push_back("p0");  // and a reads one of b's
    int size = 5 + static_cast<int>(rng() % 60);
    std::string a = random_machine(rng, "ma", a_in, a_out, size, 1 + static_cast<int>(rng() % 4));
    std::string b = random_machine(rng, "mb", b_in, b_out, size, static_cast<int>(rng() % 4));
    expect_same_bytes(a, b);
  }
}

// Both machines define x and y by covers, compared early; a later cover of
// the second computes NOT x OR y, whose diagram is a comparison node the
// batch only numbered. It must be built with that number.
TEST(DeferredMerge, LogicThatNeedsAComparisonNode) {
  const std::string a =
      ".model a\n.inputs i j\n.outputs ax by\n"
      ".names i ax\n1 1\n.names j by\n1 1\n.end\n";
  const std::string b =
      ".model b\n.inputs ax by k\n.outputs ax2 by2 zf\n"
      ".names k ax2\n1 1\n.names k by2\n0 1\n"
      ".names ax by zf\n0- 1\n-1 1\n"
      ".names ax2 by2 ax2_or\n0- 1\n-1 1\n"
      ".end\n";
  expect_same_bytes(a, b);
}

TEST(DeferredMerge, RealCircuitsGiveIdenticalFiles) {
  const std::string bench = FSMFUSE_TEST_DATA_DIR;
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"iscas89/s27", "iscas89/s641"},   {"iscas89/s820", "iscas89/s832"},
      {"iscas89/s1196", "iscas89/s1238"}, {"itc99/b03", "itc99/b03"},
      {"mcnc_fsm/planet", "mcnc_fsm/planet1"}, {"itc99/b12", "itc99/b12"},
  };
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(a + " + " + b);
    std::string a_text = read_file(bench + "/" + a + ".blif");
    std::string b_text = read_file(bench + "/" + b + ".blif");
    if (a_text.empty() || b_text.empty()) GTEST_SKIP() << "benchmarks not found";
    expect_same_bytes(a_text, b_text);
  }
}
