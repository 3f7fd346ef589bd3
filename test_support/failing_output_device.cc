// A standard output device for test programs, linked in place of
// platform/output_device.cc: it fails one chosen write, so a test can make
// a given line of a program's output fail without hoping that a full disk
// strikes at the right moment.
//
// The device says it is a terminal, so the output layer writes every line
// on its own, from the thread that wrote the line: the failure reaches that
// thread. The first write whose data contains the text of the environment
// variable PHILOSOPHERS_FAILING_LINE fails with EIO and writes nothing;
// every other write goes to descriptor 1. Without the variable (or with it
// empty) no write fails. Any thread; exactly one write fails however many
// threads write at once.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/output_device.h"

namespace platform::internal {
namespace {

std::string_view failingText() {
  static const char* const text = std::getenv("PHILOSOPHERS_FAILING_LINE");
  return text == nullptr ? std::string_view() : std::string_view(text);
}

std::atomic<bool> failed{false};

bool failsThisOnce(std::string_view data) {
  const std::string_view text = failingText();
  if (text.empty() || data.find(text) == std::string_view::npos) return false;
  return !failed.exchange(true);
}

}  // namespace

bool outputIsTerminal() { return true; }

ssize_t writeOutput(const char* data, std::size_t size) {
  if (failsThisOnce(std::string_view(data, size))) {
    errno = EIO;
    return -1;
  }
  return ::write(1, data, size);
}

}  // namespace platform::internal
