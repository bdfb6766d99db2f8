// What a run leaves when it cannot finish: a status that says so, a message
// that names the file and the reason, no temporary file, and the output of
// an earlier run untouched. And what a finished run warns about.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "run_process.h"
#include "scoped_temp_dir.h"

namespace {

const std::string kSmall = ".model s\n.inputs q\n.outputs r\n.names q r\n1 1\n.end\n";

// y = a0 b0 + a1 b1 + ... : the reader orders the inputs by name, all the
// a's before the b's, so the diagram has about 2^(n+1) nodes. A short file
// and log, a long output.
std::string wide_machine(int n) {
  std::string inputs, columns;
  for (const char* letter : {"a", "b"})
    for (int i = 0; i < n; ++i) inputs += std::string(" ") + letter + std::to_string(i);
  std::string text = ".model w\n.inputs" + inputs + "\n.outputs y\n.names" + inputs + " y\n";
  for (int i = 0; i < n; ++i) {
    std::string row(2 * n, '-');
    row[i] = row[n + i] = '1';
    text += row + " 1\n";
  }
  return text + ".end\n";
}

// `count` buffers of its input: a long file and a long log.
std::string many_covers(int count) {
  std::string text = ".model b\n.inputs y\n.outputs z\n";
  for (int k = 0; k < count; ++k) text += ".names y w" + std::to_string(k) + "\n1 1\n";
  return text + ".names y z\n0 1\n.end\n";
}

std::string listing(const std::string& dir) {
  return run_process("/bin/ls", {"-A", dir}).out;
}

// The lines of `err` that begin with `start`, each with its line end.
std::string warning_lines(const std::string& err, const std::string& start) {
  std::string lines;
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = err.find('\n', at);
    const std::size_t next = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, start.size(), start) == 0) lines += err.substr(at, next - at);
    at = next;
  }
  return lines;
}

}  // namespace

// A write that fails, on the log or on the output, fails the run with the
// system's reason. The output is not put in place; a log that could not be
// written whole is not either (the earlier one stays), a whole one is. The
// same whether the second file is read ahead or in turn.
TEST(RunFailures, WriteErrorsFailTheRun) {
  struct Case {
    const char* name;
    std::string a, b;
    bool log_on_full_disk;
    unsigned long long size_limit;  // 0: none
    std::string message;
  };
  const std::vector<Case> cases = {
      {"log on a full disk", kSmall, many_covers(2000), true, 0,
       "cannot write log file a_b.log: No space left on device\n"},
      // The log (about 500 KB) outgrows the limit.
      {"log past the file-size limit", kSmall, many_covers(2000), false, 64 * 1024,
       "cannot write log file a_b.log: File too large\n"},
      // The log (20 KB) fits, the output (400 KB) does not.
      {"output past the file-size limit", wide_machine(12), kSmall, false, 64 * 1024,
       "cannot write output file a_b.blif: File too large\n"},
  };
  for (const auto& c : cases) {
    for (bool pinned : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pinned ? ", one processor" : ""));
      const scoped_temp_dir dir = prepared_run_dir(c.a, c.b);
      if (c.log_on_full_disk) {
        ASSERT_EQ(0, unlink(dir.file("a_b.log").c_str()));
        ASSERT_EQ(0, symlink("/dev/full", dir.file("a_b.log").c_str()));
      }
      process_options options;
      options.cwd = dir.path();
      options.one_processor = pinned;
      if (c.size_limit) {
        options.limits = {{RLIMIT_FSIZE, c.size_limit}};
        options.ignored_signals = {SIGXFSZ};  // writes fail instead
      }
      const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
      EXPECT_EQ(1, r.status);
      EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
      EXPECT_EQ("earlier output", read_file(dir.file("a_b.blif")));
      EXPECT_EQ("a.blif\na_b.blif\na_b.log\nb.blif\n", listing(dir.path()));
      if (!c.log_on_full_disk) {
        const bool log_failed = c.message.find("log") != std::string::npos;
        const std::string log = read_file(dir.file("a_b.log"));
        if (log_failed) EXPECT_EQ("earlier log", log);
        else EXPECT_TRUE(!log.empty() && log != "earlier log");
      }
    }
  }
}

// Without SIGXFSZ ignored, passing the limit ends the process by that
// signal: the temporary output goes with it.
TEST(RunFailures, FileSizeSignalLeavesNoTemporaryFile) {
  const scoped_temp_dir dir = prepared_run_dir(wide_machine(12), kSmall);
  process_options options;
  options.cwd = dir.path();
  options.limits = {{RLIMIT_FSIZE, 64 * 1024}, {RLIMIT_CORE, 0}};  // no core file beside
  const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
  EXPECT_EQ(128 + SIGXFSZ, r.status);
  EXPECT_EQ("earlier output", read_file(dir.file("a_b.blif")));
  EXPECT_EQ("earlier log", read_file(dir.file("a_b.log")));
  EXPECT_EQ("a.blif\na_b.blif\na_b.log\nb.blif\n", listing(dir.path()));
}

// Memory runs out (an address-space limit) at some step of the run: the run
// says so and what it was doing, ends with status 1, not an abort, and
// leaves no temporary file.
TEST(RunFailures, MemoryExhaustionIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
  const std::regex message(
      "out of memory while (reading a\\.blif|reading b\\.blif|merging|writing a_b\\.blif)\n");
  // The merge needs about 150 MB; reading it alone, about 60.
  for (unsigned long long megabytes : {64, 128}) {
    SCOPED_TRACE(megabytes);
    const scoped_temp_dir dir = prepared_run_dir(wide_machine(18), kSmall);
    process_options options;
    options.cwd = dir.path();
    options.limits = {{RLIMIT_AS, megabytes << 20}};
    const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(std::regex_search(r.err, message)) << r.err;
    EXPECT_EQ("earlier output", read_file(dir.file("a_b.blif")));
    EXPECT_EQ("a.blif\na_b.blif\na_b.log\nb.blif\n", listing(dir.path()));
  }
}

// A run interrupted while it reads, or while it writes the output (or that
// aborts), ends by that signal and leaves neither a temporary file nor a
// partial output or log: both stay as they were.
TEST(RunFailures, SignalsLeaveNoTemporaryOrPartialOutput) {
  struct Case {
    int signal;
    bool while_writing;  // else while reading
  };
  const std::vector<Case> cases = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false},
                                   {SIGTERM, true}, {SIGABRT, true}};
  const std::string reading = many_covers(400000);
  const std::string writing = wide_machine(17);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.while_writing ? " writing" : " reading"));
    const scoped_temp_dir dir = prepared_run_dir(c.while_writing ? writing : reading, kSmall);
    process_options options;
    options.cwd = dir.path();
    options.limits = {{RLIMIT_CORE, 0}};  // SIGABRT would leave a core file beside
    const started_process child = start_process(FSMFUSE_BINARY, {"a", "b"}, options);
    // The moment: the temporary log (the first file is the long one), or
    // the temporary output, has grown past 64 KB.
    auto grown = [&] {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ignored)) {
        const std::string name = entry.path().filename().string();
        const bool watched =
            name.rfind(c.while_writing ? "a_b.blif.tmp" : "a_b.log.tmp", 0) == 0;
        if (watched && entry.file_size(ignored) > 64 * 1024) return true;
      }
      return false;
    };
    bool reached = false;
    for (int k = 0; k < 20000 && !reached; ++k) {
      reached = grown();
      if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(reached);
    kill(child.pid, c.signal);
    const process_result r = wait_process(child);
    EXPECT_EQ(128 + c.signal, r.status);
    EXPECT_EQ("earlier output", read_file(dir.file("a_b.blif")));
    EXPECT_EQ("earlier log", read_file(dir.file("a_b.log")));
    EXPECT_EQ("a.blif\na_b.blif\na_b.log\nb.blif\n", listing(dir.path()));
  }
}

// A combinational loop of the merged machine is warned about, once per
// loop; the output is written and the run succeeds, as a loop may be meant.
TEST(RunWarnings, CombinationalLoopsOfTheMergedMachine) {
  struct Case {
    const char* name;
    std::string a, b;
    std::string warnings;
  };
  const std::vector<Case> cases = {
      {"closed by the wires",
       ".model a\n.inputs b\n.outputs a\n.names b a\n1 1\n.end\n",
       ".model b\n.inputs a\n.outputs b\n.names a b\n0 1\n.end\n",
       "warning: combinational loop closed by the wires: inst0_b (wire) <- inst1_b (b.blif)"
       " <- inst1_a (wire) <- inst0_a (a.blif) <- inst0_b\n"},
      {"already inside one input",
       ".model a\n.inputs i\n.outputs o\n.names i q p\n11 1\n.names p q\n1 1\n"
       ".names p o\n1 1\n.end\n",
       kSmall,
       "warning: combinational loop already inside a.blif: inst0_p (a.blif) <- inst0_q (a.blif)"
       " <- inst0_p\n"},
      // b reads its own o, not the OR of both drivers: no loop.
      {"not through an output both drive",
       ".model a\n.inputs i b\n.outputs o x\n.names x o\n1 1\n.names b x\n1 1\n.end\n",
       ".model b\n.inputs j\n.outputs o b\n.names o b\n1 1\n.names j o\n1 1\n.end\n",
       ""},
      {"two loops, and a larger one",
       ".model a\n.inputs i\n.outputs o\n.names i q p\n11 1\n.names p q\n1 1\n"
       ".names p o\n1 1\n.end\n",
       ".model b\n.inputs j\n.outputs k\n.names u v t\n11 1\n.names t v\n1 1\n"
       ".names t j u\n11 1\n.names t k\n1 1\n.end\n",
       "warning: combinational loop already inside a.blif: inst0_p (a.blif) <- inst0_q (a.blif)"
       " <- inst0_p\n"
       "warning: combinational loop already inside b.blif: inst1_t (b.blif) <- inst1_u (b.blif)"
       " <- inst1_t (one cycle of a loop of 3 signals)\n"},
      {"no loop", kSmall, kSmall, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const scoped_temp_dir dir = prepared_run_dir(c.a, c.b);
    process_options options;
    options.cwd = dir.path();
    const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(c.warnings, warning_lines(r.err, "warning: combinational loop")) << r.err;
    EXPECT_NE(std::string::npos, read_file(dir.file("a_b.blif")).find(".end"));
  }
}

// Outputs both machines drive are ORed, and are named (the first ten); a
// merge without a single wire is pointed out. Neither fails the run.
TEST(RunWarnings, OutputsBothDriveAndMachinesWithoutWires) {
  std::string twelve = ".model m\n.inputs i\n.outputs";
  for (int k = 0; k < 12; ++k) twelve += " o" + std::string(k < 10 ? "0" : "") + std::to_string(k);
  twelve += "\n";
  for (int k = 0; k < 12; ++k)
    twelve += ".names i o" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\n1 1\n";
  twelve += ".end\n";
  const std::string no_wire =
      "warning: no signal is wired between a.blif and b.blif: no input of one machine bears the"
      " name of an output of the other\n";
  struct Case {
    const char* name;
    std::string a, b;
    std::string warnings;
  };
  const std::vector<Case> cases = {
      {"one output both drive, no wire",
       ".model p\n.inputs a\n.outputs y z\n.names a y\n1 1\n.names y z\n0 1\n.end\n",
       ".model q\n.inputs b\n.outputs y\n.names b y\n1 1\n.end\n",
       "warning: 1 output is driven by both a.blif and b.blif and ORed: y\n" + no_wire},
      {"wired, and an output both drive",
       ".model p\n.inputs a\n.outputs y z\n.names a y\n1 1\n.names a z\n0 1\n.end\n",
       ".model q\n.inputs z\n.outputs y\n.names z y\n1 1\n.end\n",
       "warning: 1 output is driven by both a.blif and b.blif and ORed: y\n"},
      {"twelve outputs, ten named", twelve, twelve,
       "warning: 12 outputs are driven by both a.blif and b.blif and ORed: o00 o01 o02 o03 o04"
       " o05 o06 o07 o08 o09 ...\n" + no_wire},
      {"side by side", kSmall, ".model t\n.inputs u\n.outputs v\n.names u v\n1 1\n.end\n",
       no_wire},
      {"wired only", kSmall, ".model t\n.inputs r\n.outputs v\n.names r v\n1 1\n.end\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const scoped_temp_dir dir = prepared_run_dir(c.a, c.b);
    process_options options;
    options.cwd = dir.path();
    const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(c.warnings, warning_lines(r.err, "warning: ")) << r.err;
    EXPECT_NE(std::string::npos, read_file(dir.file("a_b.blif")).find(".end"));
  }
}
