// The standard output device, as the output layer (standard_output.h) sees
// it: whether it is a terminal, and one write(2) to it.
//
// These two functions are the only way standard_output.cc reaches file
// descriptor 1. They live in an object file of their own, so that a test
// program can link its own definitions in their place and so make the
// device look like a terminal or fail a chosen write; the programs use the
// definitions here.
//
// Threads: any thread, any number at once. writeOutput() blocks as write(2)
// on descriptor 1 does.
#ifndef PLATFORM_OUTPUT_DEVICE_H_
#define PLATFORM_OUTPUT_DEVICE_H_

#include <sys/types.h>

#include <cstddef>

namespace platform::internal {

// Whether standard output is a terminal: isatty(1).
bool outputIsTerminal();

// One write(2) of [data, data + size) to standard output: the number of
// bytes written, or -1 with errno set.
ssize_t writeOutput(const char* data, std::size_t size);

}  // namespace platform::internal

#endif  // PLATFORM_OUTPUT_DEVICE_H_
