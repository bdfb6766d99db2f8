#include "atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Whether a file is synced to the storage device before it is renamed into
// place: the output and the log then survive a crash of the machine (power
// cut, kernel panic) as they were at the end of the run, not as an empty
// or half-written file under the final name. The pages are sent to the
// device as they are written (output_file), so that the sync waits for
// little more than the last of them: about 6% of the time of the largest
// merges (hyp.blif with itself: 1.65 s instead of 1.55, for 260 MB
// written; a sync at the end alone made it 1.87 s).
constexpr bool sync_before_rename = true;

// Temporary files not yet renamed or removed. Fatal errors end the process
// through exit() from deep inside the engines; the atexit hook then removes
// the outputs and puts the logs in place.
struct pending_file {
  std::string temp, final;
  atomic_output_file::kind kind;
};
std::vector<pending_file>& pending_files() {
  static auto* files = new std::vector<pending_file>;
  return *files;
}

void forget_pending(const std::string& temp) {
  auto& files = pending_files();
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it->temp == temp) {
      files.erase(it);
      return;
    }
}

// The names the signal handlers remove. A handler may only use
// async-signal-safe calls, so it reads fixed copies rather than the list.
constexpr int signal_slots = 4;
struct signal_slot {
  char path[PATH_MAX];
  volatile sig_atomic_t set;
};
signal_slot slots[signal_slots];

void remove_on_signal(int sig) {
  const int saved = errno;
  for (signal_slot& s : slots)
    if (s.set) unlink(s.path);
  // The signal's own default action ends the process, with the status that
  // signal gives. It is blocked while its handler runs: raised here, it is
  // delivered on return (a fault simply happens again), with the handler
  // gone.
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

int take_slot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < signal_slots; ++i) {
    if (slots[i].set) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].set = 1;
    return i;
  }
  return -1;
}

void release_slot(int& slot) {
  if (slot >= 0) slots[slot].set = 0;
  slot = -1;
}

// Every signal whose default action ends the process. SIGKILL and SIGSTOP
// cannot be caught. The sanitizers report the faults themselves (and then
// end the process), so there the faults are left to them.
std::vector<int> ending_signals() {
  std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTRAP, SIGABRT, SIGUSR1,
                           SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
                           SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};
#if defined(SIGSTKFLT)
  list.push_back(SIGSTKFLT);
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) list.push_back(sig);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) list.push_back(sig);
  return list;
}

// The stack the handlers run on, per thread, released when the thread ends.
struct alternate_stack {
  std::vector<char> memory;
  bool made = false;
  void make() {
    if (made) return;
    memory.resize(std::size_t(64) << 10);
    stack_t s{};
    s.ss_sp = memory.data();
    s.ss_size = memory.size();
    made = sigaltstack(&s, nullptr) == 0;
  }
  ~alternate_stack() {
    if (!made) return;
    stack_t s{};
    s.ss_flags = SS_DISABLE;
    sigaltstack(&s, nullptr);
  }
};
thread_local alternate_stack this_thread_stack;

void put_logs_in_place_on_exit() {
  std::vector<pending_file> files;
  files.swap(pending_files());
  for (const pending_file& f : files) {
    if (f.kind == atomic_output_file::kind::log) {
      if (sync_before_rename) {
        const int fd = open(f.temp.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
          fsync(fd);
          close(fd);
        }
      }
      if (std::rename(f.temp.c_str(), f.final.c_str()) == 0) continue;
    }
    std::remove(f.temp.c_str());
  }
}

// The directory of a path ("." when it names none).
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_regular_or_absent(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

}  // namespace

void remove_temporary_files_on_signals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    std::atexit(put_logs_in_place_on_exit);
    this_thread_stack.make();
    for (int sig : ending_signals()) {
      struct sigaction now {}, before {};
      if (sigaction(sig, nullptr, &before) != 0) continue;
      // A signal ignored (nohup, a shell's trap '' SIG) stays ignored, and
      // one that something else handles already keeps its handler.
      if (before.sa_handler != SIG_DFL || (before.sa_flags & SA_SIGINFO)) continue;
      now.sa_handler = remove_on_signal;
      now.sa_flags = SA_RESTART | SA_ONSTACK;
      sigemptyset(&now.sa_mask);
      sigaction(sig, &now, nullptr);
    }
  });
}

void signal_stack_for_this_thread() { this_thread_stack.make(); }

std::string temporary_name_pattern(const std::string& final_path, const std::string& tag) {
  const std::string dir = directory_of(final_path);
  const std::size_t slash = final_path.rfind('/');
  const std::string base = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
  long name_max = pathconf(dir.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const std::string suffix = tag + "XXXXXX";
  const std::string prefix = final_path.substr(0, final_path.size() - base.size());
  const bool fits = base.size() + suffix.size() <= static_cast<std::size_t>(name_max) &&
                    final_path.size() + suffix.size() < PATH_MAX;
  if (fits) return final_path + suffix;
  // As long as the final name: its end makes room for the suffix.
  const std::size_t kept = base.size() > suffix.size() ? base.size() - suffix.size() : 0;
  return prefix + base.substr(0, kept) + suffix;
}

atomic_output_file::atomic_output_file(const std::string& final_path, kind k)
    : final_path_(final_path), file_(k == kind::log), kind_(k) {
  remove_temporary_files_on_signals();
  if (k == kind::log && !is_regular_or_absent(final_path)) {
    // A FIFO or a device takes the text as it comes; it cannot be renamed
    // over, and a rename would put a regular file in its place.
    in_place_ = true;
    if (!file_.open(final_path)) error_ = std::strerror(file_.error());
    return;
  }
  if (k == kind::log && access(final_path.c_str(), F_OK) == 0 &&
      access(final_path.c_str(), W_OK) != 0) {
    // A log the user may not write is not replaced behind its back.
    error_ = std::strerror(errno);
    return;
  }
  std::string buffer = temporary_name_pattern(final_path, ".tmp");
  // A signal between the creation of the file and its registration would
  // leave it behind.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  int fd = mkostemp(&buffer[0], O_CLOEXEC);
  if (fd < 0) {
    error_ = std::strerror(errno);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return;
  }
  // mkstemp makes the file private; give it the permissions an ordinary
  // create would have given under the current umask.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  temp_path_ = buffer;
  pending_files().push_back({temp_path_, final_path_, kind_});
  slot_ = take_slot(temp_path_);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pending_ = true;
  file_.attach(fd, sync_before_rename);
}

atomic_output_file::~atomic_output_file() { discard(); }

bool atomic_output_file::finish() {
  if (finished_) return true;
  if (!file_.is_open()) {
    if (error_.empty() && file_.error()) error_ = std::strerror(file_.error());
    return false;
  }
  if (!file_.close(sync_before_rename && !in_place_)) {
    error_ = std::strerror(file_.error());
    return false;
  }
  finished_ = pending_;
  return true;
}

bool atomic_output_file::rename_into_place() {
  if (!finished_) return false;
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    error_ = std::strerror(errno);
    discard();
    return false;
  }
  forget_pending(temp_path_);
  release_slot(slot_);
  pending_ = finished_ = false;
  return true;
}

bool atomic_output_file::commit() {
  if (!pending_) return false;
  if (!finish()) {
    discard();
    return false;
  }
  return commit_together(nullptr, this, false);
}

bool atomic_output_file::commit_together(atomic_output_file* log, atomic_output_file* output,
                                         bool stay_blocked) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  // Runs that put the same names in place take turns; a directory that
  // cannot be locked (some network file systems) is used without the lock.
  const atomic_output_file* any = output ? output : log;
  int dir = -1;
  if (any) {
    dir = open(directory_of(any->final_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
      while (flock(dir, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  // The log first: an output never stands beside an older log than its own.
  bool ok = !log || !log->finished_ || log->rename_into_place();
  if (output) {
    if (ok) ok = output->rename_into_place();
    else output->discard();
  }
  // The new names themselves reach the disk with the directory.
  if (dir >= 0 && sync_before_rename && ok) fsync(dir);
  if (dir >= 0) close(dir);  // releases the lock
  if (!stay_blocked || !ok) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ok;
}

void atomic_output_file::discard() {
  (void)file_.close();  // its text is thrown away
  finished_ = false;
  if (pending_) {
    // Removed before the signal handlers forget it.
    std::remove(temp_path_.c_str());
    release_slot(slot_);
    forget_pending(temp_path_);
    pending_ = false;
  }
}
