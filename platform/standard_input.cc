/*
 * Reads descriptor 0 a byte at a time, with no buffer of its own. The flag noted at start-up is
 * checked before each line, so a descriptor reused later is not read.
 */
#include "platform/standard_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

constexpr int kStandardInput = 0;

bool& inputClosedAtStart() {
  static bool closed = false;
  return closed;
}

[[noreturn]] void failRead(int error) {
  throw std::system_error(error, std::generic_category(), "standard input");
}

// One byte, or false at end of input.
bool readByte(char& byte) {
  for (;;) {
    ssize_t got = ::read(kStandardInput, &byte, 1);
    if (got == 1) return true;
    if (got == 0) return false;
    if (errno == EAGAIN) {
      // A non-blocking descriptor has nothing yet: wait in poll rather than spin.
      pollfd readable{kStandardInput, POLLIN, 0};
      ::poll(&readable, 1, -1);
    } else if (errno != EINTR) {
      failRead(errno);
    }
  }
}

}  // namespace

void noteWhetherInputIsOpen() {
  inputClosedAtStart() =
      ::fcntl(kStandardInput, F_GETFD) == -1 && errno == EBADF;
}

void readLine() {
  if (inputClosedAtStart()) failRead(EBADF);
  char byte = 0;
  if (!readByte(byte)) throw EndOfInput();
  // End of input also stops the loop, so a cut-off line returns normally.
  while (byte != '\n' && readByte(byte)) {
  }
}

}  // namespace platform
