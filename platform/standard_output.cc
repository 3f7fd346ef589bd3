#include "platform/standard_output.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/cell.h"
#include "platform/mutex.h"
#include "platform/never_destroyed.h"
#include "platform/output_device.h"

namespace platform {
namespace {

constexpr int kStandardOutput = 1;

// A page: a block shows up on a slow table's pipe sooner than a larger one
// would, and a fast table still writes a hundred lines per system call.
constexpr std::size_t kBlockSize = 4096;

// Writes all of [data, data + size) to standard output, waiting (not
// spinning) when the descriptor is non-blocking and full. Returns 0, or the
// errno of the write that the kernel refused.
int writeAll(const char* data, std::size_t size) noexcept {
  while (size > 0) {
    ssize_t written = internal::writeOutput(data, size);
    if (written >= 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (errno == EAGAIN) {
      pollfd writable{kStandardOutput, POLLOUT, 0};
      ::poll(&writable, 1, -1);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// A refusal of a writer's own block or line, thrown in the writing thread.
void throwIfRefused(int error) {
  if (error != 0) {
    throw std::system_error(error, std::generic_category(), "standard output");
  }
}

struct Block {
  std::size_t used = 0;
  char data[kBlockSize];
};

// Two blocks: writers copy their lines into the filling block under mu_,
// which guards nothing else, while the thread that filled the other block
// hands it to the kernel without holding mu_.
//
// The turn to send is a Cell used as a lock: the thread that fills a block
// takes the turn before it lets go of mu_ and keeps it until its block is
// out, so blocks reach the kernel in the order they were filled. The
// sending block belongs to whoever holds the turn. Taking the turn means
// waiting, under mu_, until the previous block's write(2) is over: so a
// writer waits for another thread's write(2), and every other writer for
// mu_, whenever the kernel is slower to take a block than the writers are
// to fill the next one. That is the price of keeping the blocks in order.
class OutputBuffer {
 public:
  void writeLine(std::string_view line) EXCLUDES(mu_) {
    const bool tooLong = line.size() + 1 > kBlockSize;
    Block* full = nullptr;
    {
      MutexLock hold(mu_);
      if (tooLong || filling_->used + line.size() + 1 > kBlockSize) {
        full = takeTurnAndSwap();
      }
      if (!tooLong) {
        append(line);
        // On a terminal every line goes out at once, so the block was
        // empty before this line and nothing was swapped above.
        if (lineBuffered()) full = takeTurnAndSwap();
      }
      if (full == nullptr) return;
    }
    SendingTurn turn(sendTurn_);
    throwIfRefused(send(*full));
    if (tooLong) {
      throwIfRefused(writeAll(line.data(), line.size()));
      throwIfRefused(writeAll("\n", 1));
    }
  }

  int flush() noexcept EXCLUDES(mu_) {
    Block* last = nullptr;
    {
      MutexLock hold(mu_);
      // Taken even with nothing buffered: a block still on its way out is
      // waited for, so the exit never cuts it short.
      last = takeTurnAndSwap();
    }
    SendingTurn turn(sendTurn_);
    return send(*last);
  }

 private:
  // Gives the turn back however the send ends.
  class SendingTurn {
   public:
    explicit SendingTurn(Cell& turn) : turn_(turn) {}
    ~SendingTurn() { turn_.take(); }
    SendingTurn(const SendingTurn&) = delete;
    SendingTurn& operator=(const SendingTurn&) = delete;

   private:
    Cell& turn_;
  };

  // Waits for the previous block to be out (the turn), then makes the
  // other block the filling one and returns the full one.
  Block* takeTurnAndSwap() REQUIRES(mu_) {
    sendTurn_.put();
    std::swap(filling_, sending_);
    return sending_;
  }

  void append(std::string_view line) REQUIRES(mu_) {
    std::memcpy(filling_->data + filling_->used, line.data(), line.size());
    filling_->used += line.size();
    filling_->data[filling_->used++] = '\n';
  }

  // REQUIRES: the turn. A refused block is dropped, never offered twice.
  // Returns 0, or the errno of the refusal.
  static int send(Block& block) noexcept {
    std::size_t pending = std::exchange(block.used, 0);
    return writeAll(block.data, pending);
  }

  bool lineBuffered() REQUIRES(mu_) {
    if (mode_ == Mode::kUnknown) {
      mode_ = internal::outputIsTerminal() ? Mode::kLine : Mode::kBlock;
    }
    return mode_ == Mode::kLine;
  }

  enum class Mode { kUnknown, kLine, kBlock };

  Mutex mu_;
  Mode mode_ GUARDED_BY(mu_) = Mode::kUnknown;
  Block blocks_[2];
  Block* filling_ GUARDED_BY(mu_) = &blocks_[0];
  Block* sending_ GUARDED_BY(mu_) = &blocks_[1];
  Cell sendTurn_;  // full while a block is on its way out
};

// Built without allocating, since the way out may find memory gone before
// any line was written, and never destroyed: philosopher threads may still
// write while the process ends.
OutputBuffer& output() {
  static NeverDestroyed<OutputBuffer> buffer;
  return buffer.get();
}

}  // namespace

void writeLine(std::string_view line) { output().writeLine(line); }

int flushOutputAtExit() noexcept { return output().flush(); }

}  // namespace platform
