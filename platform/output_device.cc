/*
 * Stateless system calls on descriptor 1, without buffering.
 */
#include "platform/output_device.h"

#include <unistd.h>

namespace platform::internal {

bool outputIsTerminal() { return ::isatty(1) == 1; }

// Short writes and EINTR are not retried here.
ssize_t writeOutput(const char* data, std::size_t size) {
  return ::write(1, data, size);
}

}  // namespace platform::internal
