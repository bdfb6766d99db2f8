#include "read_ahead.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <new>
#include <thread>
#include <vector>

#include "atomic_file.h"
#include "diagnostics.h"

// The second file's log lines while it is read ahead: in memory up to a
// bound, the rest in a temporary file beside the log, made when first needed
// and removed from the directory at once, so that nothing is left behind
// whatever happens. A write that fails (a full disk, a file-size limit, no
// memory) fails the stream.
//
// The bound is small: the lines are held while both machines are in memory,
// where every megabyte adds to the run's peak (a log takes 5 to 15 bytes
// for each byte read), and the file costs only the kernel's copy of pages
// that stay in its cache. The memory is taken whole at the first line, so
// that it is never copied while it grows.
class held_log_buffer : public std::streambuf {
 public:
  static constexpr std::size_t memory_bound = std::size_t(1) << 20;

  explicit held_log_buffer(std::string pattern) : pattern_(std::move(pattern)) {
    setp(piece_, piece_ + sizeof piece_);
  }
  ~held_log_buffer() override {
    if (fd_ >= 0) close(fd_);
  }

  // The first lines; the file holds the rest, if any (-1: none).
  std::string& memory() { return memory_; }
  int fd() const { return fd_; }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const bool ok = put(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(piece_, piece_ + sizeof piece_);
    return ok;
  }

  bool put(const char* p, std::size_t n) {
    if (error_) return false;
    if (fd_ < 0) {
      if (memory_.size() + n <= memory_bound) {
        if (memory_.capacity() < memory_bound) memory_.reserve(memory_bound);
        memory_.append(p, n);  // a bad_alloc fails the stream
        return true;
      }
      std::string path = pattern_;
      fd_ = mkostemp(path.data(), O_CLOEXEC);
      if (fd_ < 0) {
        error_ = errno;
        return false;
      }
      unlink(path.c_str());
    }
    while (n) {
      const ssize_t written = ::write(fd_, p, n);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_ = written < 0 ? errno : EIO;
        return false;
      }
      p += written;
      n -= static_cast<std::size_t>(written);
    }
    return true;
  }

  std::string pattern_;
  std::string memory_;
  int fd_ = -1;
  int error_ = 0;
  char piece_[std::size_t(1) << 16];
};


read_ahead* read_ahead::running_ = nullptr;

// The processors this process may run on: a process confined to one (by
// taskset, or a container's CPU set) gains nothing from a second thread.
static int usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

read_ahead::read_ahead(run_request& request, blif_reader*& reader)
    : request_(request), reader_(reader) {
  if (usable_processors() < 2 || running_) return;
  // Under a limit on the address space, two machines read at once may not
  // fit where one after the other do: the first read would then fail.
  rlimit memory;
  if (getrlimit(RLIMIT_AS, &memory) == 0 && memory.rlim_cur != RLIM_INFINITY) return;
  if (request.log_name.empty()) {
    // A run without a log reads ahead all the same, keeping no log line.
    if (request.trace_level != 0) return;
    log_ = std::make_unique<std::ostream>(&no_log_);
    start_beside([this] { return read(); });
    return;
  }
  struct stat log_info;
  const int log_fd = request.log.file().fd();
  if (log_fd < 0 || fstat(log_fd, &log_info) != 0 || !S_ISREG(log_info.st_mode)) return;
  // The held lines are appended by the kernel without passing through this
  // process where it can.
  log_fd_ = log_fd;
  log_buffer_ =
      std::make_unique<held_log_buffer>(temporary_name_pattern(request.log.final_path(), "."));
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

read_ahead::~read_ahead() { stop(); }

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
  if (!log_buffer_) return;  // nothing was kept
  log_->flush();
  bool whole = static_cast<bool>(*log_);
  int lost = whole ? 0 : log_buffer_->error();  // why lines were lost
  std::ostream& log = request_.log.stream();
  std::string& memory = log_buffer_->memory();
  if (whole) log.write(memory.data(), static_cast<std::streamsize>(memory.size()));
  std::string().swap(memory);
  const int fd = log_buffer_->fd();
  off_t at = 0;  // bytes of the file appended so far
  // The rest goes through this process, each piece cut out of the
  // temporary file before it is written to the log, so that the two never
  // take more room on the disk than the log alone will: the output is
  // written meanwhile, and a disk with room for both when reading in turn
  // has room for them here. Short of memory, a smaller piece on the stack
  // does the same.
  std::size_t chunk_size = std::size_t(1) << 20;
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[chunk_size]);
  char small[std::size_t(1) << 14];
  char* piece = chunk ? chunk.get() : small;
  if (!chunk) chunk_size = sizeof small;
  // The next piece of the file into `piece`: its length; 0 at the file's
  // end, and after a failed read, which leaves the log not whole.
  auto next_piece = [&]() -> ssize_t {
    for (;;) {
      const ssize_t n = pread(fd, piece, chunk_size, at);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      whole = false;
      lost = errno;
      return 0;
    }
  };
  bool cut_out = true;  // the file system can cut pieces out of a file
  while (whole && fd >= 0 && log && cut_out) {
    const ssize_t n = next_piece();
    if (n == 0) break;
    if (fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, n) != 0) {
      cut_out = false;  // then the kernel copies, below
      break;
    }
    log.write(piece, n);
    at += n;
  }
  // Where nothing can be cut out, the room is taken anyway: the kernel
  // copies between files of one file system (about a third of the time of
  // reading and writing the bytes here: 100 MB of log lines for hyp.blif),
  // and what it cannot copy goes through this process.
  if (whole && fd >= 0 && !cut_out && log_fd_ >= 0 && log.flush()) {
    const std::streamoff end = log.tellp();
    if (end >= 0) {
      off_t out = static_cast<off_t>(end);
      for (;;) {
        const ssize_t n = copy_file_range(fd, &at, log_fd_, &out, std::size_t(1) << 30, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
      }
      log.seekp(static_cast<std::streamoff>(out));
    }
  }
  while (whole && fd >= 0 && !cut_out && log) {
    const ssize_t n = next_piece();
    if (n == 0) break;
    log.write(piece, n);
    at += n;
  }
  // A log that lost lines on the way says so, as a failed write to it would.
  if (!whole) request_.log.file().fail(lost);
  // Out of the stream's buffer too, as at the end of a read: a fatal error
  // later in the run ends the process without flushing it.
  log.flush();
}

int read_ahead::read() {
  held_diagnostics held;
  fatal_exit_throws throws;
  reader_ = new blif_reader(log_.get());
  try {
    result = reader_->read_stream(request_.input2, request_.input2_name, request_.trace_level);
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
