#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

class output_file::buffer : public std::streambuf {
 public:
  static constexpr std::size_t size = std::size_t(1) << 16;

  buffer() : data_(new char[size]) { setp(data_.get(), data_.get() + size); }

  int fd = -1;
  int error = 0;
  bool flushes = true;
  // Whether the file will be synced when closed: its pages are then sent to
  // the device as they are written (every 8 MiB), so that the sync at the
  // end waits for little more than the last of them.
  bool written_back = false;
  off_t sent_from = 0;  // where the pages not sent yet begin
  off_t written = 0;    // bytes written through this buffer

  void fail(int e) {
    if (!error) error = e ? e : EIO;
  }

  // Writes out what the buffer holds.
  bool drain() {
    const bool ok = write_all(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(data_.get(), data_.get() + size);
    return ok;
  }

  bool close_fd(bool sync = false) {
    if (fd < 0) return error == 0;
    const bool drained = drain();
    // A pipe or a terminal has nothing to sync (EINVAL): not a failure.
    if (sync && drained && error == 0 && ::fsync(fd) != 0 && errno != EINVAL) fail(errno);
    // The descriptor is released even when close reports an error: retrying
    // could close one that another thread has opened since.
    if (::close(fd) != 0 && errno != EINTR) fail(errno);
    fd = -1;
    return drained && error == 0;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    if (!flushes) return error ? -1 : 0;
    return drain() ? 0 : -1;
  }

  // Long texts (the log's copied lines) go straight to the file.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (static_cast<std::size_t>(n) < size) return std::streambuf::xsputn(s, n);
    if (!drain() || !write_all(s, static_cast<std::size_t>(n))) return 0;
    return n;
  }

  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    if (!drain()) return pos_type(off_type(-1));
    const int whence = dir == std::ios_base::beg   ? SEEK_SET
                       : dir == std::ios_base::cur ? SEEK_CUR
                                                   : SEEK_END;
    const off_t at = lseek(fd, static_cast<off_t>(off), whence);
    if (at < 0) {
      fail(errno);
      return pos_type(off_type(-1));
    }
    return pos_type(off_type(at));
  }

  pos_type seekpos(pos_type at, std::ios_base::openmode which) override {
    return seekoff(off_type(at), std::ios_base::beg, which);
  }

 private:
  bool write_all(const char* p, std::size_t n) {
    if (error) return n == 0;
    if (fd < 0 && n) {
      fail(EBADF);
      return false;
    }
    while (n) {
      const ssize_t written = ::write(fd, p, n);
      if (written < 0) {
        if (errno == EINTR) continue;
        fail(errno);
        return false;
      }
      if (written == 0) {  // never for a regular file; do not spin
        fail(EIO);
        return false;
      }
      p += written;
      n -= static_cast<std::size_t>(written);
      this->written += written;
    }
    constexpr off_t write_back_step = off_t(8) << 20;
    if (written_back && this->written - sent_from >= write_back_step) {
      // Starts the device writes and returns; the offsets are those of a
      // file written from its start, as a temporary output or log is.
      sync_file_range(fd, sent_from, this->written - sent_from, SYNC_FILE_RANGE_WRITE);
      sent_from = this->written;
    }
    return true;
  }

  std::unique_ptr<char[]> data_;
};

output_file::output_file(bool flushes) : buffer_(new buffer), stream_(buffer_.get()) {
  buffer_->flushes = flushes;
}

output_file::~output_file() { buffer_->close_fd(); }

bool output_file::open(const std::string& path) {
  (void)close();  // a file left open before is given up
  buffer_->error = 0;
  stream_.clear();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    buffer_->fail(errno);
    stream_.setstate(std::ios::badbit);
    return false;
  }
  buffer_->fd = fd;
  return true;
}

void output_file::attach(int fd, bool synced_at_close) {
  (void)close();  // a file left open before is given up
  buffer_->error = 0;
  stream_.clear();
  buffer_->fd = fd;
  buffer_->written_back = synced_at_close;
  buffer_->sent_from = buffer_->written = 0;
}

bool output_file::is_open() const { return buffer_->fd >= 0; }

bool output_file::close(bool sync) {
  const bool ok = buffer_->close_fd(sync);
  if (!ok) stream_.setstate(std::ios::badbit);
  return ok;
}

int output_file::fd() const { return buffer_->fd; }

int output_file::error() const { return buffer_->error; }

void output_file::fail(int error) {
  buffer_->fail(error);
  stream_.setstate(std::ios::badbit);
}
