// What a run promises whatever ends it: any signal that ends the process,
// a signal at the very end, two runs on the same names at once, limits on
// memory and descriptors, a log that is a FIFO, long names, and a loop of
// the merge that ends the run. Each run is a child process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_process.h"
#include "scoped_temp_dir.h"

namespace {

const std::string kSmall = ".model s\n.inputs q\n.outputs r\n.names q r\n1 1\n.end\n";

// `count` buffers of its input: a long file and a long log.
std::string many_covers(int count) {
  std::string text = ".model b\n.inputs y\n.outputs z\n";
  for (int k = 0; k < count; ++k) text += ".names y w" + std::to_string(k) + "\n1 1\n";
  return text + ".names y z\n0 1\n.end\n";
}

// y = a0 b0 + a1 b1 + ...: about 2^(n+1) nodes, a short file, much memory.
std::string wide_machine(int n) {
  std::string inputs, text;
  for (const char* letter : {"a", "b"})
    for (int i = 0; i < n; ++i) inputs += std::string(" ") + letter + std::to_string(i);
  text = ".model w\n.inputs" + inputs + "\n.outputs y\n.names" + inputs + " y\n";
  for (int i = 0; i < n; ++i) {
    std::string row(2 * n, '-');
    row[i] = row[n + i] = '1';
    text += row + " 1\n";
  }
  return text + ".end\n";
}

std::string listing(const std::string& dir) { return run_process("/bin/ls", {"-A", dir}).out; }

const char kPrepared[] = "a.blif\na_b.blif\na_b.log\nb.blif\n";

void expect_earlier_files(const scoped_temp_dir& dir) {
  EXPECT_EQ("earlier output", read_file(dir.file("a_b.blif")));
  EXPECT_EQ("earlier log", read_file(dir.file("a_b.log")));
  EXPECT_EQ(kPrepared, listing(dir.path()));
}

// Runs fsmfuse in `cwd` with only descriptors 0, 1 and 2 open: standard
// input from /dev/null, standard output to /dev/null, standard error into
// `err_fd` (a file, or a pipe). `setup` runs in the child before the program.
int run_bare(const std::string& cwd, const std::vector<std::string>& args, int err_fd,
             const std::function<void()>& setup = [] {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    unsetenv("DISPLAY");
    const int null_in = open("/dev/null", O_RDONLY);
    const int null_out = open("/dev/null", O_WRONLY);
    dup2(null_in, 0);
    dup2(null_out, 1);
    dup2(err_fd, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    setup();
    std::vector<char*> argv{const_cast<char*>(FSMFUSE_BINARY)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(FSMFUSE_BINARY, argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// Waits until a file of `dir` whose name starts with `prefix` has grown past
// 64 KB; false if none does in 40 s.
bool wait_for_growth(const std::string& dir, const std::string& prefix) {
  for (int k = 0; k < 20000; ++k) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && entry.file_size(ignored) > 64 * 1024) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace

// Every signal whose default action ends a process ends the run with the
// status it gives, and leaves the output and the log as they were, with no
// temporary file beside them: those a process gets from a terminal, a
// timer, a limit, or a crash.
TEST(RunPromises, EverySignalThatEndsTheRunLeavesTheEarlierFiles) {
  std::vector<int> signals = {SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,      SIGPIPE,
                              SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN + 3, SIGSYS};
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizers report a fault themselves.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signals.push_back(sig);
#endif
  const std::string reading = many_covers(400000);
  for (int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    const scoped_temp_dir dir = prepared_run_dir(reading, kSmall);
    process_options options;
    options.cwd = dir.path();
    options.limits = {{RLIMIT_CORE, 0}};
    const started_process child = start_process(FSMFUSE_BINARY, {"a", "b"}, options);
    ASSERT_TRUE(wait_for_growth(dir.path(), "a_b.log.tmp"));
    kill(child.pid, sig);
    EXPECT_EQ(128 + sig, wait_process(child).status);
    expect_earlier_files(dir);
  }
}

// A reader of standard error that goes away (fsmfuse a b 2>&1 | head -1):
// the next message ends the run by SIGPIPE, which cleans up like any other.
TEST(RunPromises, StandardErrorClosedByItsReader) {
  const scoped_temp_dir dir = prepared_run_dir(many_covers(2000), kSmall);
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  close(pipe_fds[0]);
  const int status = run_bare(dir.path(), {"a", "b"}, pipe_fds[1]);
  close(pipe_fds[1]);
  EXPECT_EQ(128 + SIGPIPE, status);
  expect_earlier_files(dir);
}

// A signal at any moment of a run, up to its very end: either the run ended
// by it and left the earlier files, or it had put both new files in place
// already, and then its status is 0.
TEST(RunPromises, ASignalNearTheEndAgreesWithTheFiles) {
  const std::string a = many_covers(300);
  // The time of one run sets where the signals fall.
  const scoped_temp_dir probe = prepared_run_dir(a, kSmall);
  process_options options;
  options.cwd = probe.path();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, run_process(FSMFUSE_BINARY, {"a", "b"}, options).status);
  const auto run_time = std::chrono::steady_clock::now() - start;
  const std::string new_output = read_file(probe.file("a_b.blif"));
  const std::string new_log = read_file(probe.file("a_b.log"));
  int ended = 0, finished = 0;
  for (int k = 0; k < 60; ++k) {
    SCOPED_TRACE(k);
    const scoped_temp_dir dir = prepared_run_dir(a, kSmall);
    options.cwd = dir.path();
    const started_process child = start_process(FSMFUSE_BINARY, {"a", "b"}, options);
    std::this_thread::sleep_for(run_time * (k % 30 + 5) / 30);
    kill(child.pid, SIGTERM);
    const int status = wait_process(child).status;
    if (status == 128 + SIGTERM) {
      ++ended;
      expect_earlier_files(dir);
    } else {
      ++finished;
      EXPECT_EQ(0, status);
      EXPECT_EQ(new_output, read_file(dir.file("a_b.blif")));
      EXPECT_EQ(new_log, read_file(dir.file("a_b.log")));
      EXPECT_EQ(kPrepared, listing(dir.path()));
    }
  }
  std::cout << ended << " runs ended by the signal, " << finished << " finished\n";
}

// Two runs that write the same names at once: the output and the log are
// whole and both of one run, never a mix, and no temporary file stays. The
// runs read different second files, x/b.blif and z/b.blif, and write
// a_x/b.blif and a_z/b.blif, the same file: a_z is a link to a_x.
TEST(RunPromises, TwoRunsOnTheSameNamesAtOnce) {
  const std::string a = many_covers(4000);
  auto arranged = [&] {
    scoped_temp_dir dir;
    write_file(dir.file("a.blif"), a);
    for (const char* sub : {"x", "z", "a_x"}) mkdir(dir.file(sub).c_str(), 0755);
    write_file(dir.file("x/b.blif"), ".model b\n.inputs y\n.outputs z\n.names y z\n0 1\n.end\n");
    write_file(dir.file("z/b.blif"), many_covers(3000));
    EXPECT_EQ(0, symlink("a_x", dir.file("a_z").c_str()));
    return dir;
  };
  struct files {
    std::string output, log;
    bool operator==(const files& o) const { return output == o.output && log == o.log; }
  };
  auto files_of = [](const scoped_temp_dir& dir) {
    return files{read_file(dir.file("a_x/b.blif")), read_file(dir.file("a_x/b.log"))};
  };
  process_options options;
  std::vector<files> alone;
  for (const char* second : {"x/b", "z/b"}) {
    const scoped_temp_dir dir = arranged();
    options.cwd = dir.path();
    ASSERT_EQ(0, run_process(FSMFUSE_BINARY, {"a", second}, options).status);
    alone.push_back(files_of(dir));
  }
  ASSERT_NE(alone[0].output, alone[1].output);
  ASSERT_NE(alone[0].log, alone[1].log);
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE(k);
    const scoped_temp_dir dir = arranged();
    options.cwd = dir.path();
    const started_process one = start_process(FSMFUSE_BINARY, {"a", "x/b"}, options);
    const started_process other = start_process(FSMFUSE_BINARY, {"a", "z/b"}, options);
    EXPECT_EQ(0, wait_process(one).status);
    EXPECT_EQ(0, wait_process(other).status);
    const files left = files_of(dir);
    EXPECT_TRUE(left == alone[0] || left == alone[1])
        << left.output.size() << " " << left.log.size();
    EXPECT_EQ("b.blif\nb.log\n", listing(dir.file("a_x")));
  }
}

// More memory never fails where less succeeds: the stacks reserved under an
// address-space limit leave room for the data (1 GiB each once made a
// merge that needs 150 MB fail under 1.1 and 2.2 GB, and work under 600 MB,
// where no such stack could be made).
TEST(RunPromises, MoreMemoryNeverFailsWhereLessSucceeds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
  for (unsigned long long megabytes : {600, 1100, 1200, 1400, 2200, 2300}) {
    SCOPED_TRACE(megabytes);
    const scoped_temp_dir dir = prepared_run_dir(wide_machine(18), kSmall);
    process_options options;
    options.cwd = dir.path();
    options.limits = {{RLIMIT_AS, megabytes << 20}};
    const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
    EXPECT_EQ(0, r.status) << r.err;
  }
}

// A log that is a FIFO is written into as it comes, the second file's
// lines after the first's whether or not it is read ahead, and the FIFO
// stays a FIFO.
TEST(RunPromises, LogOnAFifo) {
  const std::string a = many_covers(3000), b = many_covers(2000);
  const scoped_temp_dir reference = prepared_run_dir(a, b);
  process_options options;
  options.cwd = reference.path();
  ASSERT_EQ(0, run_process(FSMFUSE_BINARY, {"a", "b"}, options).status);
  const std::string log = read_file(reference.file("a_b.log"));
  for (bool pinned : {false, true}) {
    SCOPED_TRACE(pinned ? "one processor" : "all processors");
    scoped_temp_dir dir;
    write_file(dir.file("a.blif"), a);
    write_file(dir.file("b.blif"), b);
    ASSERT_EQ(0, mkfifo(dir.file("a_b.log").c_str(), 0644));
    std::string received;
    std::thread reader([&] { received = read_file(dir.file("a_b.log")); });
    options.cwd = dir.path();
    options.one_processor = pinned;
    const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
    // A reader still waiting for a writer gets an end of file.
    const int unblock = open(dir.file("a_b.log").c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    reader.join();
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(received == log) << received.size() << " against " << log.size();
    struct stat info;
    ASSERT_EQ(0, lstat(dir.file("a_b.log").c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
}

// A file that cannot be opened or created is named with the system's
// reason, whatever the reason.
TEST(RunPromises, MessagesGiveTheReason) {
  struct Case {
    const char* name;
    std::function<void(const scoped_temp_dir&)> arrange;
    int open_files;  // a descriptor limit; 0: none
    std::string message;
  };
  const std::vector<Case> cases = {
      {"log is a directory",
       [](const scoped_temp_dir& dir) {
         std::remove(dir.file("a_b.log").c_str());
         mkdir(dir.file("a_b.log").c_str(), 0755);
       },
       0, "cannot write log file a_b.log: Is a directory\n"},
      // Standard input, output and error, the two inputs, the temporary
      // output: no descriptor is left for the log.
      {"no descriptor for the log", [](const scoped_temp_dir&) {}, 6,
       "cannot write log file a_b.log: Too many open files\n"},
      {"no descriptor for the second input", [](const scoped_temp_dir&) {}, 4,
       "cannot open input file b.blif: Too many open files\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks need descriptors of their own.
    if (c.open_files) continue;
#endif
    const scoped_temp_dir dir = prepared_run_dir(kSmall, kSmall);
    c.arrange(dir);
    const std::string err_path = dir.path() + ".err";
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(err, 0);
    const int status = run_bare(dir.path(), {"a", "b"}, err, [&] {
      if (c.open_files) {
        rlimit limit{static_cast<rlim_t>(c.open_files), static_cast<rlim_t>(c.open_files)};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
    });
    close(err);
    EXPECT_EQ(1, status);
    EXPECT_EQ(c.message, read_file(err_path));
    std::remove(err_path.c_str());
    EXPECT_EQ("earlier output", read_file(dir.file("a_b.blif")));
  }
}

// The longest names: an output name of 250 characters (the temporary name
// beside it must fit too), and a signal name of several megabytes.
TEST(RunPromises, LongNames) {
  {
    const std::string f1(122, 'a'), f2(122, 'b');
    const scoped_temp_dir dir;
    write_file(dir.file(f1 + ".blif"), kSmall);
    write_file(dir.file(f2 + ".blif"), kSmall);
    process_options options;
    options.cwd = dir.path();
    const process_result r = run_process(FSMFUSE_BINARY, {f1, f2}, options);
    EXPECT_EQ(0, r.status) << r.err;
    const std::string output = f1 + "_" + f2 + ".blif";
    ASSERT_EQ(250u, output.size());
    EXPECT_NE(std::string::npos, read_file(dir.file(output)).find(".end"));
    EXPECT_EQ(f1 + ".blif\n" + f1 + "_" + f2 + ".blif\n" + f1 + "_" + f2 + ".log\n" + f2 +
                  ".blif\n",
              listing(dir.path()));
  }
  {
    const std::string name(std::size_t(6) << 20, 'n');
    const scoped_temp_dir dir = prepared_run_dir(
        ".model w\n.inputs " + name + "\n.outputs y\n.names " + name + " y\n0 1\n.end\n", kSmall);
    process_options options;
    options.cwd = dir.path();
    const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
    EXPECT_EQ(0, r.status) << r.err.substr(0, 300);
    EXPECT_NE(std::string::npos, read_file(dir.file("a_b.blif")).find(".inputs " + name));
  }
}

// A loop through an output both machines drive, closed inside the first
// file: merged in that order the run ends (status 1) with the network's
// report, bounded, and a line naming the loop; in the other order the loop
// is closed only by the second file's covers, a warning.
TEST(RunPromises, FatalLoopIsNamedAndItsReportBounded) {
  // A loop inside a (t and u read each other), which its output o reads;
  // b drives o too. The OR of o meets the loop when a comes first.
  const std::string closing = ".model a\n.inputs j\n.outputs o\n.names t o\n1 1\n"
                              ".names u j t\n11 1\n.names t u\n1 1\n.end\n";
  const std::string other = ".model b\n.inputs i\n.outputs o\n.names i o\n1 1\n.end\n";
  std::string closing_large = closing.substr(0, closing.size() - 5);
  for (int k = 0; k < 20000; ++k) closing_large += ".names j w" + std::to_string(k) + "\n1 1\n";
  closing_large += ".end\n";
  const std::string line =
      "error: combinational loop already inside a.blif: inst0_t (a.blif) <- inst0_u (a.blif) <- "
      "inst0_t\n";
  for (const std::string* first : {&closing, static_cast<const std::string*>(&closing_large)}) {
    SCOPED_TRACE(first->size());
    const scoped_temp_dir dir = prepared_run_dir(*first, other);
    process_options options;
    options.cwd = dir.path();
    const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("ERROR: detected self-dependance about variable : "));
    ASSERT_GE(r.err.size(), line.size());
    EXPECT_EQ(line, r.err.substr(r.err.size() - line.size())) << r.err.substr(0, 300);
    const bool cut = r.err.find(" more bytes of the report left out]\n") != std::string::npos;
    EXPECT_EQ(first == &closing_large, cut);
    EXPECT_LT(r.err.size(), std::size_t(1100000));
    EXPECT_EQ("earlier output", read_file(dir.file("a_b.blif")));
  }
  const scoped_temp_dir dir = prepared_run_dir(other, closing);
  process_options options;
  options.cwd = dir.path();
  const process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos,
            r.err.find("warning: combinational loop already inside b.blif: inst1_t (b.blif) <- "
                       "inst1_u (b.blif) <- inst1_t\n"))
      << r.err;
}
