#include "run_sequence.h"

#include <errno.h>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "b_automaton.h"
#include "big_stack.h"
#include "diagnostics.h"
#include "fatal.h"
#include "fsmfuse.h"
#include "blif_reader.h"

namespace {

// What a run builds lives until the process ends, but for the two machines
// read, which go as soon as the composite has taken what it needs of them;
// kept here so that it stays reachable (and is not taken for a leak) after
// the work thread.
struct run_models {
  blif_reader* reader = nullptr;
  b_automaton* first = nullptr;
  b_autom_dec* first_declarations = nullptr;  // own the first machine's network
  b_automaton* second = nullptr;
  b_autom_dec* second_declarations = nullptr;
  b_automaton* composite = nullptr;
  blif_reader* ahead_reader = nullptr;  // the second input's, when read ahead
};
run_models models;

void (*free_memory_release)() = nullptr;

// A machine read is released with its declarations, which own its network
// and manager; the machine holds handles into that manager, so it goes first.
void release_read_machine(b_automaton* machine) {
  const bool first = machine == models.first;
  b_automaton*& automaton = first ? models.first : models.second;
  b_autom_dec*& declarations = first ? models.first_declarations : models.second_declarations;
  delete automaton;
  automaton = nullptr;
  delete declarations;
  declarations = nullptr;
  if (free_memory_release) free_memory_release();
}

// The second input, read beside the first on a thread of its own: reading is
// about half of a run, and the two reads share nothing. What that read shows
// (its messages, its log lines, a fatal error) is held back until the first
// read is over, and counts only if the first one succeeds: it then comes out
// as it would have had the second read started there. Files, messages and
// exit statuses are those of reading in turn.
//
// Its log lines wait in a temporary file next to the log (already removed
// from the directory, so nothing is left behind whatever happens), not in
// memory: they are about half the log (100 MB for hyp.blif merged with
// itself), and the read machines are at their largest then.
class read_ahead {
 public:
  // Starts the read when the process may use a second processor and the
  // temporary file and the thread can be made; otherwise nothing happens.
  explicit read_ahead(run_request& request);
  // A read still running is waited for, and what it held back dropped; log
  // lines being appended are waited for.
  ~read_ahead();
  read_ahead(const read_ahead&) = delete;
  read_ahead& operator=(const read_ahead&) = delete;

  // Waits for the read, then writes what it held back where it belongs and
  // ends the run on its fatal error. False when nothing was read ahead, or
  // when what was read cannot serve: the caller then reads the second input
  // itself. The held log lines may still
  // be on their way when it returns; they are all in the log once this
  // object is gone.
  bool finish();

  blif_read_result result;  // what the read gave

 private:
  int read();
  void copy_held_log();
  // Runs `work` on the second thread; until it is joined, a fatal error on
  // the caller's side waits for it (stop_then_exit). False, and nothing
  // runs, when no thread could be made.
  bool start_beside(std::function<int()> work);
  // Waits for that work; rethrows what it threw.
  void join_beside();
  void stop();
  // For reading the second file again: false if its stream cannot go back.
  bool restart_second_input();
  void drop_read();
  // A fatal error on the caller's side ends the run: the read ahead, or the
  // appending of its log lines, must be over before the process ends.
  static void stop_then_exit(int status);

  run_request& request_;
  int fd_ = -1;  // the temporary file, owned by log_buffer_ once made
  int log_fd_ = -1;  // the log, for the kernel to copy into; -1 if not opened
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> log_buffer_;
  std::unique_ptr<std::ostream> log_;
  big_stack_thread thread_;
  fatal_exit_handler previous_handler_ = nullptr;
  std::string messages_;
  bool fatal_ = false;
  int fatal_status_ = 0;
  bool out_of_memory_ = false;  // the read ran out of memory
  static read_ahead* running_;
};

read_ahead* read_ahead::running_ = nullptr;

// The processors this process may run on: a process confined to one (by
// taskset, or a container's CPU set) gains nothing from a second thread.
int usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

read_ahead::read_ahead(run_request& request) : request_(request) {
  if (request.log_name.empty() || usable_processors() < 2 || running_) return;
  std::string path = request.log_name + ".XXXXXX";
  fd_ = mkstemp(path.data());
  if (fd_ < 0) return;
  // The log as the program opened it a moment ago, so that the held lines
  // can be appended by the kernel without passing through this process.
  log_fd_ = open(request.log_name.c_str(), O_WRONLY | O_CLOEXEC);
  unlink(path.c_str());
  log_buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(
      fd_, std::ios::in | std::ios::out | std::ios::binary, std::size_t(1) << 16);
  log_ = std::make_unique<std::ostream>(log_buffer_.get());
  start_beside([this] { return read(); });
}

bool read_ahead::start_beside(std::function<int()> work) {
  previous_handler_ = set_fatal_exit_handler(stop_then_exit);
  running_ = this;
  if (thread_.start(std::move(work))) return true;
  running_ = nullptr;
  set_fatal_exit_handler(previous_handler_);
  return false;
}

void read_ahead::join_beside() {
  running_ = nullptr;
  set_fatal_exit_handler(previous_handler_);
  thread_.join();
}

read_ahead::~read_ahead() {
  stop();
  if (log_fd_ >= 0) close(log_fd_);
}

void read_ahead::stop() {
  if (running_ != this) return;
  try {
    join_beside();
  } catch (...) {
    // Dropped with the rest of what the read held back.
  }
}

void read_ahead::stop_then_exit(int status) {
  if (running_) running_->stop();
  fatal_exit(status);  // as it would have without the read ahead
}

bool read_ahead::finish() {
  if (running_ != this) return false;
  join_beside();  // rethrows what the read threw, a fatal error aside
  log_->flush();
  if ((!*log_ || out_of_memory_) && restart_second_input()) {
    // Not every log line could be kept (the file system is full, or the
    // file would pass a size limit), or memory ran out with both reads
    // under way: the second file is read again, in turn, so that the log
    // and the status are what reading in turn gives.
    drop_read();
    return false;
  }
  if (out_of_memory_) throw std::bad_alloc();
  std::ostream& out = diagnostics();
  out.write(messages_.data(), static_cast<std::streamsize>(messages_.size()));
  out.flush();
  if (fatal_) {
    copy_held_log();  // the process ends: the log holds all up to the error
    fatal_exit(fatal_status_);
  }
  // Nothing else writes to the log from here on, so the held lines are
  // appended while the run goes on. A fatal error before they are all there
  // waits for them: the log is then whole, as when reading in turn.
  const bool beside = start_beside([this] {
    copy_held_log();
    return 0;
  });
  if (!beside) copy_held_log();
  return true;
}

bool read_ahead::restart_second_input() {
  request_.input2.clear();
  return static_cast<bool>(request_.input2.seekg(0));
}

void read_ahead::drop_read() {
  // After a fatal error the machine may be half built; the run ends when
  // the file is read again, so it is left as it is.
  if (!fatal_) {
    delete result.automaton;
    delete result.declarations;
    result = blif_read_result{};
  }
  messages_.clear();
}

void read_ahead::copy_held_log() {
  log_->flush();
  bool whole = static_cast<bool>(*log_);
  off_t at = 0;  // held bytes appended so far
  // The kernel copies between files of one file system (about a third of
  // the time of reading and writing the bytes here: 100 MB of log lines
  // for hyp.blif).
  std::ostream& log = request_.log.stream();
  if (whole && log_fd_ >= 0 && log.flush()) {
    const std::streamoff end = log.tellp();
    if (end >= 0) {
      off_t out = static_cast<off_t>(end);
      for (;;) {
        const ssize_t n = copy_file_range(fd_, &at, log_fd_, &out, std::size_t(1) << 30, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
      }
      log.seekp(static_cast<std::streamoff>(out));
    }
  }
  // The rest, all of it where the kernel cannot copy: through this process.
  // The buffer is not cleared: when the kernel copied everything, the first
  // read finds the end and none of its pages is ever touched.
  // Short of memory, a smaller piece on the stack does the same.
  std::size_t chunk_size = std::size_t(1) << 20;
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[chunk_size]);
  char small[std::size_t(1) << 14];
  char* piece = chunk ? chunk.get() : small;
  if (!chunk) chunk_size = sizeof small;
  int lost = 0;  // why lines were lost
  while (whole) {
    const ssize_t n = pread(fd_, piece, chunk_size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      whole = n == 0;
      if (n < 0) lost = errno;
      break;
    }
    log.write(piece, n);
    at += n;
  }
  // A log that lost lines on the way says so, as a failed write to it would.
  if (!whole) request_.log.fail(lost);
  // Out of the stream's buffer too, as at the end of a read: a fatal error
  // later in the run ends the process without flushing it.
  log.flush();
}

int read_ahead::read() {
  held_diagnostics held;
  fatal_exit_throws throws;
  models.ahead_reader = new blif_reader(log_.get());
  try {
    result = models.ahead_reader->read(request_.input2, request_.input2_name);
    messages_ = held.text();
  } catch (const fatal_exit_exception& e) {
    fatal_ = true;
    fatal_status_ = e.status;
    messages_ = held.text();
  } catch (const std::bad_alloc&) {
    out_of_memory_ = true;
  }
  return 0;
}

}  // namespace

void set_free_memory_release(void (*release)()) { free_memory_release = release; }

namespace {

// The label of a signal of the merged machine: the file whose equation
// defines it, "x.blif and y.blif" when both define it (an output both
// drive, their equations ORed), "wire" for an input of one machine that
// copies an output of the other.
std::string signal_source(const run_request& request, int source) {
  switch (source) {
    case 0: return request.input1_name;
    case 1: return request.input2_name;
    case b_automaton::from_wire: return "wire";
    default: return request.input1_name + " and " + request.input2_name;
  }
}

// One warning per combinational loop of the merged machine, on standard
// error. The machine is written all the same: a loop may be meant (a latch
// built from gates), but most tools refuse or mistime it. The warning says
// what closes the loop (the wires between the two machines, an output both
// drive, or nothing new: the loop is already inside one input), then gives
// one cycle of it from its signal written first in the output: each signal
// is followed by one it reads ("<-"), and the last one reads the first,
// repeated at the end.
void report_loops(const run_request& request, const b_automaton& merged) {
  if (!merged.wood) return;
  const std::vector<signal_loop> loops = merged.wood->signal_loops();
  if (loops.empty()) return;
  bddpp_manager* m = merged.wood->manager;
  auto source_of = [&](int v) {
    const std::size_t at = static_cast<std::size_t>(v);
    return at < merged.equation_sources.size() ? merged.equation_sources[at]
                                               : b_automaton::from_several_parts;
  };
  std::ostream& out = diagnostics();
  for (const signal_loop& loop : loops) {
    bool wired = false, one_part = true;
    const int first_source = source_of(loop.cycle.front());
    std::string path;
    for (int v : loop.cycle) {
      const int source = source_of(v);
      wired = wired || source == b_automaton::from_wire;
      one_part = one_part && source == first_source && source >= 0;
      path += m->Name_var_by_index(v) + " (" + signal_source(request, source) + ") <- ";
    }
    path += m->Name_var_by_index(loop.cycle.front());
    out << "warning: combinational loop ";
    if (wired) out << "closed by the wires";
    else if (one_part) out << "already inside " << signal_source(request, first_source);
    else out << "through an output both " << request.input1_name << " and "
             << request.input2_name << " drive";
    out << ": " << path;
    if (loop.size > static_cast<int>(loop.cycle.size()))
      out << " (one cycle of a loop of " << loop.size << " signals)";
    out << '\n';
  }
  out.flush();
}

// What the merge did by name that is worth a look, on standard error: the
// outputs both machines drive (usually names that met by accident), which
// the merged machine ORs, the first ten of them named; and a merge in which
// no signal goes from one machine to the other.
void report_merge(const run_request& request, const merge_overview& overview) {
  const std::vector<std::string>& both = overview.outputs_of_both;
  if (both.empty() && overview.wired) return;
  std::ostream& out = diagnostics();
  const std::string files = request.input1_name + " and " + request.input2_name;
  if (!both.empty()) {
    constexpr std::size_t named = 10;
    out << "warning: " << both.size() << (both.size() == 1 ? " output is" : " outputs are")
        << " driven by both " << files << " and ORed:";
    for (std::size_t k = 0; k < both.size() && k < named; ++k) out << ' ' << both[k];
    if (both.size() > named) out << " ...";
    out << '\n';
  }
  if (!overview.wired)
    out << "warning: no signal is wired between " << files
        << ": no input of one machine bears the name of an output of the other\n";
  out.flush();
}

// Kept from the start of a run and handed back when memory runs out, so
// that the run can still say so and clean up.
constexpr std::size_t memory_reserve_bytes = std::size_t(1) << 20;

}  // namespace

int run_sequence(run_request& request) {
  std::string unparsed;  // the input that did not parse, if any
  std::string refused;   // why the two machines cannot be merged, if so
  std::unique_ptr<char[]> reserve(new char[memory_reserve_bytes]);
  // What the run is doing, for the message when memory runs out.
  const std::string reading1 = "reading " + request.input1_name;
  const std::string reading2 = "reading " + request.input2_name;
  const std::string merging = "merging";
  const std::string writing = "writing " + request.output.final_path();
  const std::string* doing = &reading1;
  bool out_of_memory = false;

  // Reading, merging and writing recurse as deep as the circuits are, so
  // they run on a thread with a large stack; the message box is shown from
  // here, after it.
  try {
    run_on_big_stack([&]() -> int {
      models.reader = new blif_reader(&request.log.stream());

      read_ahead second(request);

      const blif_read_result first = models.reader->read(request.input1, request.input1_name);
      models.first_declarations = first.declarations;
      if (!first.read()) {
        unparsed = request.input1_name;
        return 1;
      }
      models.first = first.automaton;
      // The machine is read: nothing looks its names up any more.
      models.first_declarations->Release_signal_lookup();

      doing = &reading2;
      const blif_read_result read2 = second.finish()
                                         ? second.result
                                         : models.reader->read(request.input2, request.input2_name);
      models.second_declarations = read2.declarations;
      if (!read2.read()) {
        unparsed = request.input2_name;
        return 1;
      }
      models.second = read2.automaton;
      models.second_declarations->Release_signal_lookup();

      // Only the composite is written: the parts' names go once the
      // composite has its own, their equations as they are translated, and
      // each part once the composite is done with it, so that the first
      // one's memory serves the translation of the second.
      refused = merge_refusal(*models.first, *models.second);
      if (!refused.empty()) return 1;
      doing = &merging;
      const merge_overview overview = overview_of_merge(*models.first, *models.second);
      models.composite =
          merge(models.first, models.second, {merge_parts::dropped, release_read_machine});
      report_merge(request, overview);
      report_loops(request, *models.composite);
      doing = &writing;
      models.composite->BLIF_put(request.output.stream(), request.level, request.model_name);
      return 0;
    });
  } catch (const std::bad_alloc&) {
    reserve.reset();
    out_of_memory = true;
  }

  request.input1.close();
  request.input2.close();
  // The log is written in place: after a failure it holds what was written
  // up to there.
  const bool log_whole = request.log.close();
  // A failed run leaves the output as it was; the reasons follow, the first
  // failure first.
  const bool failed = out_of_memory || !unparsed.empty() || !refused.empty() || !log_whole;
  if (failed) request.output.discard();
  if (out_of_memory) {
    const std::string text = "out of memory while " + *doing;
    fl_show_Smessages(text.c_str());
  }
  // A file that does not parse is a failed run: nothing is written and the
  // status says so.
  if (!unparsed.empty()) {
    const std::string text = "parsing error in file " + unparsed;
    fl_show_Smessages(text.c_str());
  }
  if (!refused.empty()) fl_show_Smessages(refused.c_str());
  if (!log_whole) {
    const std::string text =
        "cannot write log file " + request.log_name + ": " + std::strerror(request.log.error());
    fl_show_Smessages(text.c_str());
  }
  if (failed) return 1;
  if (!request.output.commit()) {
    const std::string text =
        "cannot write output file " + request.output.final_path() + ": " + request.output.error();
    fl_show_Smessages(text.c_str());
    return 1;
  }
  return 0;
}
