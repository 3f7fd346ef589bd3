#include "platform/standard_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/mutex.h"

namespace platform {
namespace {

constexpr int kStandardOutput = 1;

// Writes all of [data, data + size) to fd, waiting (not spinning) when the
// descriptor is non-blocking and full.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written >= 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (errno == EAGAIN) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, -1);
    } else if (errno != EINTR) {
      throw std::system_error(errno, std::generic_category(),
                              "standard output");
    }
  }
}

class OutputBuffer {
 public:
  void writeLine(std::string_view line) EXCLUDES(mu_) {
    MutexLock hold(mu_);
    if (used_ + line.size() + 1 > sizeof(data_)) flushLocked();
    if (line.size() + 1 > sizeof(data_)) {
      writeAll(kStandardOutput, line.data(), line.size());
      writeAll(kStandardOutput, "\n", 1);
      return;
    }
    std::memcpy(data_ + used_, line.data(), line.size());
    used_ += line.size();
    data_[used_++] = '\n';
    if (lineBuffered()) flushLocked();
  }

  void flushQuietly() noexcept EXCLUDES(mu_) {
    MutexLock hold(mu_);
    try {
      flushLocked();
    } catch (const std::system_error&) {
      // Nobody is left to tell; the lines are lost with the reader.
    }
  }

 private:
  bool lineBuffered() REQUIRES(mu_) {
    if (mode_ == Mode::kUnknown) {
      mode_ = ::isatty(kStandardOutput) ? Mode::kLine : Mode::kBlock;
    }
    return mode_ == Mode::kLine;
  }

  void flushLocked() REQUIRES(mu_) {
    std::size_t pending = used_;
    used_ = 0;  // a refused buffer is dropped, never offered twice
    writeAll(kStandardOutput, data_, pending);
  }

  enum class Mode { kUnknown, kLine, kBlock };

  Mutex mu_;
  Mode mode_ GUARDED_BY(mu_) = Mode::kUnknown;
  std::size_t used_ GUARDED_BY(mu_) = 0;
  char data_[8192] GUARDED_BY(mu_);
};

// Never destroyed: philosopher threads may still write while the process
// ends.
OutputBuffer& output() {
  static OutputBuffer* buffer = new OutputBuffer;
  return *buffer;
}

}  // namespace

void writeLine(std::string_view line) { output().writeLine(line); }

void flushOutputAtExit() noexcept { output().flushQuietly(); }

}  // namespace platform
