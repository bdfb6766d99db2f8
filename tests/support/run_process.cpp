/*
 * Runs a program in a forked child and collects its exit status and printed text. Output goes to
 * two files in a fresh temporary directory rather than through pipes, so a child that prints a lot
 * never blocks on an unread pipe. The started_process value carries the pid and that directory
 * from the start to the wait, which reads the files and then deletes them, so each child is waited
 * for once. The remaining functions are file helpers for tests.
 */
#include "run_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// A file that can't be opened reads as "", the same as an empty one.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

scoped_temp_dir prepared_run_dir(const std::string& a, const std::string& b) {
  scoped_temp_dir dir;
  write_file(dir.file("a.blif"), a);
  write_file(dir.file("b.blif"), b);
  write_file(dir.file("a_b.blif"), "earlier output");
  write_file(dir.file("a_b.log"), "earlier log");
  return dir;
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

namespace {
// Where a child's standard output and error are kept until it is waited for.
std::string make_temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/fsmfuse-test-XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern becomes the directory's name.
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
}  // namespace

started_process start_process(const std::string& program, const std::vector<std::string>& args,
                              const process_options& options) {
  started_process child;
  child.dir = make_temp_dir();
  const std::string out_path = child.dir + "/stdout", err_path = child.dir + "/stderr";
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Runs before execv, so a relative program path is resolved against the new directory.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    for (const auto& name : options.unset_env) unsetenv(name.c_str());
    for (const auto& [name, value] : options.set_env) setenv(name.c_str(), value.c_str(), 1);
    // Ignored signals stay ignored across execv, hence the reset; the requested ones come after it
    // so that they win.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    for (int sig : options.ignored_signals) signal(sig, SIG_IGN);
    cpu_set_t cpus;
    if (options.one_processor && sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
      for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &cpus) && kept++ > 0) CPU_CLR(cpu, &cpus);
      if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) _exit(124);
    }
    for (const auto& [resource, value] : options.limits) {
      rlimit limit;
      getrlimit(resource, &limit);
      // The hard limit stays as read; a value above it makes setrlimit fail for an unprivileged
      // child, which exits with 125.
      limit.rlim_cur = static_cast<rlim_t>(value);
      if (setrlimit(resource, &limit) != 0) _exit(125);
    }
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The pending alarm survives execv, so a child overrunning its time gets SIGALRM; 0 seconds
    // sets no alarm.
    alarm(static_cast<unsigned>(options.timeout_seconds));
    execv(program.c_str(), argv.data());
    // Reached only when execv fails.
    _exit(127);
  }
  child.pid = pid;
  return child;
}

process_result wait_process(const started_process& child) {
  int wstatus = 0;
  waitpid(child.pid, &wstatus, 0);
  process_result result;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  const std::string out_path = child.dir + "/stdout", err_path = child.dir + "/stderr";
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  rmdir(child.dir.c_str());
  return result;
}

process_result run_process(const std::string& program, const std::vector<std::string>& args,
                           const process_options& options) {
  return wait_process(start_process(program, args, options));
}
